// The command interpreter for EXEC: the program named by SHELL, run and waited for.
#pragma once
#include <string>

// The value of SHELL with leading blanks skipped; null when the variable is not set.
const char* ShellProgram();

// Runs `shell -c text`, or `shell` alone for an empty text, on the real standard input and
// output, with SIGINT and SIGQUIT ignored here until it ends. Returns 0, or the run-time
// error code that names why the program could not be started.
int ShellRun(const char* shell, const std::string& text);
