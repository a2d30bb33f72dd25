// DELAY's wait: a sleep to a deadline on the monotonic clock, watching a terminal for Ctrl+C.
#include "platform/sleep.h"

#include <time.h>

#include <cerrno>

#include "platform/host.h"
#include "platform/input.h"

namespace {

constexpr int64_t kBillion = 1000000000;

int64_t Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * kBillion + t.tv_nsec;
}

void SleepUntil(int64_t deadline) {
  timespec d = {static_cast<time_t>(deadline / kBillion), static_cast<long>(deadline % kBillion)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &d, nullptr) == EINTR) {
  }
}

}  // namespace

void DelayNanoseconds(int64_t ns) {
  if (ns <= 0) return;
  int64_t start = Now();
  int64_t deadline = ns > INT64_MAX - start ? INT64_MAX : start + ns;
  for (;;) {
    // Headless input is read only when a key is asked for; a full buffer takes nothing more.
    if (!input.terminal || input.eof || (input.pos == 0 && input.len == sizeof input.buf)) {
      SleepUntil(deadline);
      return;
    }
    int64_t left = deadline - Now();
    if (left <= 0) return;
    if (left < 1000000) {  // finer than the input wait can count
      SleepUntil(deadline);
      return;
    }
    // Waits for typed bytes (or a signal the terminal handles) at most until the deadline.
    size_t kept = input.len - input.pos;
    int ms = left / 1000000 > 1000000 ? 1000000 : static_cast<int>(left / 1000000);
    if (!InputFill(ms)) continue;  // the end of input: the next turn just sleeps
    // Only the bytes just read are new; a Ctrl+C among them ends the run at once.
    for (size_t i = input.pos + kept; i < input.len; ++i) {
      if (input.buf[i] == 3) HostExit(130);
    }
  }
}
