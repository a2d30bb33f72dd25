// The error report and the debugger that follows it.
#pragma once
#include <string>

struct ReportValues {
  int code = 0;
  int address = 0;          // no location is recorded: always 0
  int device_code = 0;      // most recent device error; none arise on this host
  std::string device_name;
};

extern ReportValues LastReport;
extern ReportValues DeviceError;  // the device values that every report carries

// Prints the report lines for a run-time error and remembers them; the caller then
// enters the debugger.
void ErrorReport(int code);
// Prints the report lines only (used at start-up, where no debugger follows).
void PrintReportLines(const ReportValues& v);
// The debugger prompt; returns when the user continues the script.
void Debugger();
