// The trace: every executed statement, jump and run-time error, written to a file as the run goes.
#pragma once
#include <cstdio>
#include <string_view>

// Starts tracing into `file` (taken over), named `name` in messages.
void TraceOpen(std::FILE* file, const char* name);
// Writes what is buffered and closes the file. A failure of any write ends the run with
// status 5, and one line on standard error names the file and the reason.
void TraceFinish();
extern bool tracing;  // a trace file is open
inline bool Tracing() { return tracing; }
void TraceStatement(long line, std::string_view text);  // the line's number in the script and its text
void TraceJump(std::string_view marker, std::string_view label, long line);  // line 0: not found
void TraceError(int code);
