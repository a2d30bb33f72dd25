// DELAY's wait: a sleep to a deadline on the monotonic clock, watching a terminal's keys.
#include "platform/sleep.h"

#include <poll.h>
#include <time.h>

#include <cerrno>

#include "contract/host.h"
#include "platform/input.h"

namespace {

constexpr int64_t kBillion = 1000000000;

}  // namespace

int64_t MonotonicNs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * kBillion + t.tv_nsec;
}

namespace {

// A signal that ends the run ends it here. Its handler writes the self-pipe before it
// raises the flag, so polling the pipe also sees one that came after the last look at
// the flag (while the statement was read, or its trace line written) and before the sleep.
void SleepUntil(int64_t deadline) {
  int wake = InputWakeFd();
  for (;;) {
    HostSignals();
    int64_t left = deadline - MonotonicNs();
    if (left <= 0) return;
    timespec d = {static_cast<time_t>(left / kBillion), static_cast<long>(left % kBillion)};
    if (wake < 0) {
      d = {static_cast<time_t>(deadline / kBillion), static_cast<long>(deadline % kBillion)};
      if (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &d, nullptr) != EINTR) return;
      continue;
    }
    pollfd p = {wake, POLLIN, 0};
    if (ppoll(&p, 1, &d, nullptr) > 0) InputWake();
  }
}

// Typed keys are read into the key input as they come: a Ctrl+C among them ends the run
// and a Ctrl+S ends the wait, so the debugger opens at once.
void WaitUntil(int64_t deadline) {
  for (;;) {
    // Headless input is read only when a key is asked for; a full buffer takes nothing more.
    if (!InputTakesTyped()) {
      SleepUntil(deadline);
      return;
    }
    if (InputDebugPending()) return;
    int64_t left = deadline - MonotonicNs();
    if (left <= 0) return;
    if (left < 1000000) {  // finer than the input wait can count
      SleepUntil(deadline);
      return;
    }
    int ms = left / 1000000 > 1000000 ? 1000000 : static_cast<int>(left / 1000000);
    InputFill(ms);  // at the end of input the next turn just sleeps
  }
}

}  // namespace

void DelayNanoseconds(int64_t ns) {
  if (ns <= 0) return;
  int64_t start = MonotonicNs();
  int64_t deadline = ns > INT64_MAX - start ? INT64_MAX : start + ns;
  WaitUntil(deadline);
  // Input may have come meanwhile: the next statement boundary looks at it.
  host_attention.store(true, std::memory_order_relaxed);
}
