// The slower world of the script_files target: the script in a real folder, read and watched by the program's own file code.
#pragma once
#include "fuzz/host.h"

// Each run's script lives in a new folder (of the same name, which the debugger shows), read with the POSIX host's file services
// and watched by its change watch: stat looks, its ticker thread, and kernel watches once
// the process has run a while. The keys come from an anonymous file, as headless input
// reads one. An edit is made on the folder and then taken in as after a wait of the
// interpreter, so that the next jump surely knows of it; the edits that only memory can
// make (unreported changes, reads in pieces, a FIFO) are left out.
const FuzzWorld& DiskWorld();
