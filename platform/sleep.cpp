// Sleeping on the monotonic clock, woken by the signal self-pipe.
#include "platform/sleep.h"

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cerrno>

#include "platform/display.h"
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
// also sees one that came after the last look at the flag and before the sleep. While a
// frame waits for the terminal, room for it is written on meanwhile.
void SleepOrSignal(int64_t ns) {
  HostSignals();
  int wake = SignalWakeFd();
  if (ns < 0 && wake < 0 && DisplayWaitFd() < 0) ns = kBillion;  // nothing can wake it: the caller looks again
  if (wake < 0 && DisplayWaitFd() < 0) {
    // Without the self-pipe, to a deadline: an interrupted sleep goes on where it was.
    int64_t deadline = MonotonicNs() + ns;
    timespec d = {static_cast<time_t>(deadline / kBillion), static_cast<long>(deadline % kBillion)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &d, nullptr) == EINTR) HostSignals();
    return;
  }
  int64_t deadline = ns < 0 ? -1 : MonotonicNs() + ns;
  for (;;) {
    pollfd p[2] = {{wake, POLLIN, 0}, {DisplayWaitFd(), POLLOUT, 0}};
    timespec d{};
    if (deadline >= 0) {
      int64_t left = std::max<int64_t>(deadline - MonotonicNs(), 0);
      d = {static_cast<time_t>(left / kBillion), static_cast<long>(left % kBillion)};
    }
    int r = ppoll(p, 2, deadline < 0 ? nullptr : &d, nullptr);
    if (r > 0 && (p[0].revents & POLLIN)) {
      SignalWake();
      return;
    }
    if (r > 0 && p[1].revents) {
      DisplayWritable();
      if (deadline < 0 || MonotonicNs() < deadline) continue;
    }
    return;
  }
}
