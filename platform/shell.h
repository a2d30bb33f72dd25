// The command interpreter for EXEC: the program named by SHELL, run and waited for.
#pragma once
#include <string>

// The value of SHELL with leading blanks skipped; null when the variable is not set.
const char* ShellProgram();

#include "contract/errors.h"
#include "run/command_text.h"

// Runs `shell -c text` (the code page 437 text handed over in UTF-8), or `shell` alone
// for an empty text, with SIGINT and SIGQUIT ignored here until it ends. Without `capture` it runs on the real standard input and output;
// with it, its standard output and error go through one pipe, decoded, to `capture`, and
// its standard input is empty. Returns 0, or the run-time error code that names why the
// program could not be started.
ErrorCode ShellRun(const char* shell, const std::string& text, TextSink capture);
