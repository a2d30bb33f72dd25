// Sleeping on the monotonic clock, woken by the signal self-pipe.
#include "platform/sleep.h"

#include <poll.h>
#include <time.h>

#include <cerrno>

#include "platform/signals.h"

namespace {

constexpr int64_t kBillion = 1000000000;

}  // namespace

int64_t MonotonicNs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * kBillion + t.tv_nsec;
}

// A signal's handler writes the self-pipe before it raises the flag, so polling the pipe
// also sees one that came after the last look at the flag and before the sleep.
void SleepOrSignal(int64_t ns) {
  HostSignals();
  int wake = SignalWakeFd();
  if (ns < 0 && wake < 0) ns = kBillion;  // nothing can wake it: the caller looks again
  if (ns < 0) {
    pollfd p = {wake, POLLIN, 0};
    if (ppoll(&p, 1, nullptr, nullptr) > 0) SignalWake();
    return;
  }
  timespec d = {static_cast<time_t>(ns / kBillion), static_cast<long>(ns % kBillion)};
  if (wake < 0) {
    // Without the self-pipe, to a deadline: an interrupted sleep goes on where it was.
    int64_t deadline = MonotonicNs() + ns;
    d = {static_cast<time_t>(deadline / kBillion), static_cast<long>(deadline % kBillion)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &d, nullptr) == EINTR) HostSignals();
    return;
  }
  pollfd p = {wake, POLLIN, 0};
  if (ppoll(&p, 1, &d, nullptr) > 0) SignalWake();
}
