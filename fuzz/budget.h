// The statement budget of the fuzz build: a run is cut off after a fixed number of statements.
#pragma once
#include <cstdint>

// Thrown once the budget is spent; not a run-time error, so nothing in the interpreter catches it.
struct FuzzBudgetSpent {};

// Statements allowed in one run; set by the fuzz target before each run.
extern uint64_t FuzzBudget;

// Counts one statement; throws FuzzBudgetSpent when the budget is spent.
void FuzzCountStatement();
