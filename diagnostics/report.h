// The error report and the debugger that follows it.
#pragma once
#include <string>
#include <string_view>

struct ReportValues {
  int code = 0;
  int address = 0;          // no location is recorded: always 0
  int device_code = 0;      // most recent device error; none arise on this host
  std::string device_name;
};

extern ReportValues LastReport;
extern ReportValues DeviceError;  // the device values that every report carries
// The debugger prompt that follows a report is waiting (not one opened by Ctrl+S): the
// end of headless input there ends the run with its own status.
extern bool DebuggerAfterReport;

// Prints the report lines for a run-time error and remembers them; the caller then
// enters the debugger. A headless run also gets one line on standard error naming the
// file, the line and the error.
void ErrorReport(int code);
// At start-up, beside the report lines: the script named by ScriptPath cannot be opened.
void ReportCannotOpen(int code);
// The message line's text for a code, without its trailing blank; empty when it has none.
std::string_view ErrorText(int code);
// Prints the report lines only (used at start-up, where no debugger follows).
void PrintReportLines(const ReportValues& v);
// The debugger prompt; returns when the user continues the script.
void Debugger();
// True while the debugger prompt is open (a host shows that the keys go to it).
extern bool DebuggerOpen;
// A run-time error caught by the statement cycle: its report, then the debugger prompt.
void ErrorReportThenDebugger(int code);
// The same with --errors=exit: the report, then the end of the run with status 4, so that
// keys meant for the script are never taken as the debugger's answers.
[[noreturn]] void ErrorReportThenExit(int code);
