// The host of the fuzz build: the exit that throws, a virtual clock instead of sleeping and
// sounding, and the reset of every global object between two runs in one process.
#pragma once
#include <cstdint>
#include <string>

// Thrown by HostExit: the run ended with this status.
struct FuzzExit {
  int status;
};

// Thrown once the statement budget is spent; not a run-time error, so nothing in the
// interpreter catches it.
struct FuzzBudgetSpent {};

// Statements allowed in one run; set by the fuzz target before each run.
extern uint64_t FuzzBudget;

// Virtual time that DELAY and the tone queue have used up in this run, in the tone
// player's units (2048/1193182 s).
extern int64_t FuzzClockUnits;

// Installs the fuzz host and puts every global object back to its start-up state: registers, statement texts, console,
// key input (reading the bytes `keys`), random state, last report, tone queue, script file.
// The script is `script_path`, which the caller has written; no file is open afterwards.
void FuzzReset(const std::string& script_path, const std::string& keys, int columns);
