// Time on the POSIX host: the monotonic clock, and a sleep that a signal wakes.
#pragma once
#include <cstdint>

// The monotonic clock, in nanoseconds.
int64_t MonotonicNs();
// Sleeps `ns` nanoseconds (-1: until a signal comes), or until a signal has been acted on
// meanwhile (host.wait); a signal that ends the run ends it here.
void SleepOrSignal(int64_t ns);
