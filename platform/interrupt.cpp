// Signals acted on by the interpreter's own thread: between statements and between the slices of its waits.
#include <atomic>

#include "contract/host.h"
#include "platform/input.h"

std::atomic<bool> host_signalled{false};

void HostSignalsSlow() {
  if (host_signalled.exchange(false, std::memory_order_relaxed) ) InputWake();
}

void HostInterrupts() {
  HostSignals();
  // Typed keys are read on the way: a Ctrl+C among them ends the run, a Ctrl+S is kept.
  if (InputTerminal()) InputFill(0);
}
