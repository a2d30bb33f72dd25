// DELAY's wait, over the host's sleep and the key input.
#pragma once
#include <cstdint>

// Waits `ns` nanoseconds (host.delay). In a terminal, bytes typed meanwhile go into the
// key input buffer, a Ctrl+C among them ends the run and a Ctrl+S cuts the wait short
// (the debugger opens before the next statement); headless input is not read.
void RunDelay(int64_t ns);
