// DELAY's wait for every host: the host's sleep, with a terminal's typed keys kept for later.
#include "run/delay.h"

#include "run/key_input.h"

void RunDelay(int64_t ns) {
  if (ns <= 0) return;
  int64_t start = host.now_ns();
  int64_t deadline = ns > INT64_MAX - start ? INT64_MAX : start + ns;
  for (;;) {
    // A Ctrl+S ends the wait, so the debugger opens at once.
    if (KeyInputDebugPending()) break;
    int64_t left = deadline - host.now_ns();
    if (left <= 0) break;
    // Typed keys are read into the key input as they come (a Ctrl+C among them ends the
    // run); headless input is read only when a key is asked for, and a wait finer than
    // the input's count of milliseconds is slept.
    if (KeyInputTakesTyped() && left >= 1000000) {
      KeyInputFill(left / 1000000 > 1000000 ? 1000000 : static_cast<int>(left / 1000000));
      continue;
    }
    host.wait(left);
    if (KeyInputInterrupts()) break;
  }
  // Input may have come meanwhile: the next statement boundary looks at it.
  host_attention.store(true, std::memory_order_relaxed);
}
