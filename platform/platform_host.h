// The host table of the program, filled from platform/: one table serves a terminal and a
// headless run, whose services tell the two apart by what the standard streams are.
#pragma once
#include "contract/host.h"

// The table with the program's own end of the run, `exit`.
Host PlatformHost(void (*exit)(int status));
