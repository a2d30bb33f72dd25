// Start-up shared by the program and the web edition: the command line acted on, the outputs checked and opened, the script named, opened and run.
#pragma once
#include <cstdio>
#include <string>

#include "run/args.h"

// What each host does its own way at start-up.
struct Startup {
  void (*end)(int status);  // ends the process before the run has begun (help, version); never returns
  void (*version)();        // the lines of --version
  void (*sound_start)(std::FILE* wav, const char* wav_path);
};

// A usage error: one line naming the problem, nothing on standard output, status 2.
[[noreturn]] void UsageError(const std::string& problem, bool see_help);

// Reads the command line: --help, --version and a usage error end the run here.
Options StartupArgs(int argc, char** argv, const Startup& s);

// Before anything starts: the output files checked, and a script named on the command
// line made the ScriptPath, the outputs checked against it.
void StartupScriptArgument(const Options& opt);

// Asks for the script's name when none was given, opens the outputs and the script, and
// runs it; a script that cannot be opened ends the run with status 1.
[[noreturn]] void StartupRun(const Options& opt, const Startup& s);
