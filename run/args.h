// The command line, shared by the native program and the web edition: the usage text and
// the options read into one Options, with every usage error that needs no file system.
#pragma once
#include <string>
#include <vector>

// What the command line asks for, in the order the arguments say it: the first of
// --help, --version or a usage error ends the reading there.
enum class ArgsAction { kRun, kHelp, kVersion, kUsageError };

struct Options {
  ArgsAction action = ArgsAction::kRun;
  std::string problem;  // kUsageError: the one line naming it, for "rgs: ... (see rgs --help)"
  int columns = 0;  // 0: the default for the display
  bool check = false;  // --check: the scripts are read, not run
  bool lsp = false;  // --lsp: the language server on standard input and output, no script
  bool errors_exit = false;  // --errors=exit: the first error report ends the run (status 4)
  const char* script = nullptr;  // the first script named, or none (it is asked for)
  std::vector<std::string> checked;  // the scripts --check reads
  std::string wav;  // --wav FILE, or empty
  std::string trace;  // --trace FILE, or empty
};

// Reads argv; writes nothing and ends nothing, so that each host acts on the result.
Options ParseArgs(int argc, char** argv);

// The whole of `rgs --help`, ending in a newline.
const char* UsageText();
