// DELAY's wait: sleeping on the monotonic clock while typed keys are kept for later.
#pragma once
#include <cstdint>

// Sleeps `ns` nanoseconds. In a terminal, bytes typed meanwhile go into the key input
// buffer, a Ctrl+C among them ends the run and a Ctrl+S cuts the sleep short (the
// debugger opens before the next statement); headless input is not read.
void DelayNanoseconds(int64_t ns);
// The monotonic clock, in nanoseconds.
int64_t MonotonicNs();
