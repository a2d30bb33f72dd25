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
// A statement: its line's number in the script and its normalised text, whose first word
// is written as the script line `raw` has it (labels are case-sensitive, so a marker line
// shows its label as written); an empty `raw` leaves the text as it is.
void TraceStatement(long line, std::string_view text, std::string_view raw);
void TraceJump(std::string_view marker, std::string_view label, long line);  // line 0: not found
void TraceError(int code);
