// The host of the interpreter targets: the exit that throws, a virtual clock instead of
// sleeping and sounding, a statement budget, the edits made at statement boundaries, and
// the reset of every global object between two runs in one process.
#pragma once
#include <cstdint>
#include <string>

#include "fuzz/scenario.h"

// Thrown by HostExit: the run ended with this status.
struct FuzzExit {
  int status;
};

// Thrown once the statement budget is spent; not a run-time error, so nothing in the
// interpreter catches it.
struct FuzzBudgetSpent {};

// What a target keeps its own: where the script's file lives, and where the keys come from.
struct FuzzWorld {
  // Before each run, once the shared fuzz host is installed: puts a fresh file holding
  // in.script where ScriptPath (which it sets) names it, sets the key, file and watch
  // services of `host`, and starts the key input on in.keys. `literal`: the run reopens
  // the script for real at every jump.
  void (*start)(const FuzzInput& in, bool literal);
  // Makes one edit to the script's file, as from outside the run, and sees to it that the
  // next jump knows of it.
  void (*edit)(const FuzzEdit& e);
};

// One run: the fuzz host installed with the world's parts, every global object back to its
// start-up state, the script opened (held in memory, or with every reopen a real one when
// `literal`), and the statements run until STOP, the end of the keys, a Ctrl+C or the
// budget. `at_mark`, when given, is called once `mark` statements have run, before the
// next begins. The exit status, or -1 when the budget ran out.
int FuzzRun(const FuzzInput& in, const FuzzWorld& world, bool literal, uint64_t budget, uint64_t mark = 0,
            void (*at_mark)() = nullptr);

// The host's lines for standard error in the run so far ("NAME:LINE: error N" and kin),
// each ended by a line feed.
const std::string& FuzzNotes();

