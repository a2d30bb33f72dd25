// The fast world of the interpreter target: the script's folder and the keys in memory.
#pragma once
#include "fuzz/host.h"

// Files in one folder held in memory, served through the host table's file and watch
// services with the program's rules (the name as typed, then the first in byte order that
// matches without regard to letter case); an open descriptor reads the bytes the file had
// when it was opened, as one that a save by renaming leaves behind does. Every edit is
// reported at once, as a kernel watch reports it, and the held reading is compared with
// what the name names now. The keys are read from memory, as from a regular file. No
// system call, no thread, no waiting.
const FuzzWorld& MemoryWorld();
