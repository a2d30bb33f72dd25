// The check every interpreter target makes of an input: it runs alike whether the script is held in memory or reopened for real at every jump.
#pragma once
#include "fuzz/host.h"

// Runs the input twice in the world, first with the script held in memory and then with
// every reopen a real one, and aborts unless each run keeps the interpreter's invariants
// and both end exactly alike: the same status, screen, cursor, registers and notes. That
// both runs share one process also shows that nothing of a run leaks into the next.
void FuzzBothModes(const FuzzInput& in, const FuzzWorld& world);
