// Signals acted on by the interpreter's own thread: between statements and between the slices of its waits.
#include "platform/signals.h"

std::atomic<bool> host_signalled{false};

namespace {

int wake_fd = -1;             // read end of the signal self-pipe
void (*wake_handler)() = nullptr;

}  // namespace

void SignalSetWake(int fd, void (*on_wake)()) {
  wake_fd = fd;
  wake_handler = on_wake;
}

int SignalWakeFd() { return wake_fd; }

void SignalWake() {
  if (wake_handler) wake_handler();
}

void HostSignalsSlow() {
  if (host_signalled.exchange(false, std::memory_order_relaxed)) SignalWake();
}
