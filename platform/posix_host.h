// The host table of the POSIX program: one table serves a terminal and a headless run,
// whose services tell the two apart by what the standard streams are.
#pragma once
#include "contract/host.h"

// The run's table with the POSIX parts set: key bytes from a descriptor, the terminal or
// the transcript, the monotonic clock, the tone player on the audio device, the shell,
// script files and their change watch, and the process's end (ProcessEnd).
Host PosixHost();

// Ends the process with `status`; 128 + N ends it by signal N, so that a calling shell
// sees it (and a loop stops).
[[noreturn]] void ProcessEnd(int status);
