// Start-up and the statement cycle: read, normalise, dispatch, report errors.
#pragma once
#include <string>

// Leading blanks removed, runs of blanks collapsed, the first word upper-cased.
void Normalise(std::string& text);

// The ScriptPath for a typed name: ".RGS" appended when the name holds no ".".
std::string DefaultExtension(const std::string& name);

// Runs the open script until STOP (which ends the program); never returns.
[[noreturn]] void StatementCycle();
