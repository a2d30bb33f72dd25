// The trace: every executed statement, jump and run-time error, written to a file as the run goes.
#pragma once
#include <string_view>

void TraceOpen(const char* path);  // starts tracing; an unwritable file is a usage error
extern bool tracing;  // a trace file is open
inline bool Tracing() { return tracing; }
void TraceStatement(long line, std::string_view text);  // the line's number in the script and its text
void TraceJump(std::string_view marker, std::string_view label, long line);  // line 0: not found
void TraceError(int code);
