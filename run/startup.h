// Start-up shared by the program and the web edition: the command line acted on, the outputs checked and opened, the script named, opened and run.
#pragma once
#include <cstdio>
#include <string>

#include "run/args.h"

// A usage error: one line naming the problem, nothing on standard output, status 2.
[[noreturn]] void UsageError(const std::string& problem, bool see_help);

// Reads the command line: --help, --version and a usage error end the run here.
Options StartupArgs(int argc, char** argv);

// Before anything starts: the output files checked, and a script named on the command
// line made the ScriptPath, the outputs checked against it.
void StartupScriptArgument(const Options& opt);

// Asks for the script's name when none was given, opens the outputs and the script, and
// runs it; a script that cannot be opened ends the run with status 1.
[[noreturn]] void StartupRun(const Options& opt);
