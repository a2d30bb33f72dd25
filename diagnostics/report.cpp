// The error report: message line, "Error!", and the values line in print zones.
#include "diagnostics/report.h"

#include <string>
#include <string_view>

#include "console/console.h"
#include "core/cycle.h"
#include "core/script.h"
#include "core/state.h"
#include "contract/host.h"

ReportValues LastReport;
ReportValues DeviceError;
// Set only around the Debugger call in ErrorReportThenDebugger, after the report is printed, so it
// stays false in a prompt opened any other way.
bool DebuggerAfterReport = false;

namespace {

struct ErrorTextRow {
  int code;
  std::string_view text;
};

// Keep each code to one row: PrintReportLines prints every row that matches, while ErrorText stops
// at the first. The trailing blanks are part of what the screen shows, so they differ from row to
// row on purpose.
constexpr ErrorTextRow kErrorTexts[] = {
    {1, "NEXT without FOR "}, {2, "Syntax error "}, {3, "RETURN without GOSUB "},
    {4, "Out of DATA "}, {5, "Illegal function call "}, {6, "Overflow "},
    {7, "Out of memory "}, {8, "Label not defined "}, {9, "Subscript out of range "},
    {10, "Duplicate definition "}, {11, "Division by zero "}, {12, "Illegal in direct mode "},
    {13, "Type mismatch "}, {14, "Out of string space "}, {16, "String formula too complex"},
    {17, "Cannot continue "}, {18, "Function not defined "}, {19, "No RESUME "},
    {20, "RESUME without error "}, {24, "Device timeout "}, {25, "Device fault "},
    {26, "FOR without NEXT "}, {27, "Out of paper "}, {29, "WHILE without WEND "},
    {30, "WEND without WHILE "}, {33, "Duplicate label "}, {35, "Subprogram not defined "},
    {37, "Argument-count mismatch"}, {38, "Array not defined"}, {40, "Variable required"},
    {50, "FIELD overflow"}, {51, "Internal error"}, {52, "Bad file name or number"},
    {53, "File not found"}, {54, "Bad file mode"}, {55, "File already open"},
    {56, "FIELD statement active"}, {57, "Device I/O error"}, {58, "File already exists"},
    {59, "Bad record length"}, {61, "Disk full"}, {62, "Input past end of file"},
    {63, "Bad record number"}, {64, "Bad file name"}, {67, "Too many files"},
    {68, "Device unavailable"}, {69, "Communication-buffer overflow"},
    {70, "Permission denied"}, {71, "Disk not ready"}, {72, "Disk-media error"},
    {73, "Feature unavailable"}, {74, "Rename across disks"},
    {75, "Path/File access error"}, {76, "Path not found"},
};

// Moves to the next 14-column print zone, or ends the line when that zone would
// reach the last column.
void NextZone() {
  int c = CursorColumn();
  // Columns count from 1, so zones start at 1, 15, 29 and so on. From column 5 this gives (4 / 14
  // + 1) * 14 + 1 = 15; from 15, already a zone start, it gives 29, a whole zone further.
  int next = ((c - 1) / 14 + 1) * 14 + 1;
  // At width 80 a zone starting at 57 ends at 70 and is used; one starting at 71 would end at 84,
  // so the line ends instead.
  if (next + 13 >= con.width) {
    NewLine();
    return;
  }
  for (; c < next; ++c) PutChar(' ');
}

}  // namespace

std::string_view ErrorText(int code) {
  for (const ErrorTextRow& row : kErrorTexts) {
    if (row.code != code) continue;
    std::string_view t = row.text;
    if (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    return t;
  }
  // A code without a row, such as 15, gives an empty view, which callers test before adding ": "
  // and the text.
  return {};
}

void PrintReportLines(const ReportValues& v) {
  // With no matching row the message line is left out and the report starts at "Error!".
  for (const ErrorTextRow& row : kErrorTexts) {
    if (row.code == v.code) {
      PrintText(row.text);
      NewLine();
    }
  }
  PrintText("Error!");
  NewLine();
  PrintNumber(static_cast<float>(v.code));
  NextZone();
  PrintNumber(static_cast<float>(v.address));
  NextZone();
  PrintNumber(static_cast<float>(v.device_code));
  NextZone();
  PrintText(v.device_name);
  NewLine();
}

void ErrorReport(int code) {
  // Starting from a copy of DeviceError brings in the device code and name; only the code and
  // address are then replaced.
  ReportValues v = DeviceError;
  v.code = code;
  v.address = 0;
  // NAME:LINE as an editor takes it: the file the host opened, and the statement's line
  // (for an error in reading the line itself, the last line read).
  long line = StatementLine ? StatementLine : ScriptLine();
  std::string note = ScriptOpenedPath() + ":" + std::to_string(line) + ": error " + std::to_string(code);
  if (std::string_view text = ErrorText(code); !text.empty()) note.append(": ").append(text);
  host.note(note);
  PrintReportLines(v);
  // Kept so that the debugger's E command can print the same values again.
  LastReport = v;
  PreviousStatement = StatementText;
}

void ErrorReportThenExit(int code) {
  ErrorReport(code);
  HostExit(4);
}

// Sends only a host note and leaves the screen and LastReport alone. Code 53 gives "cannot open
// NAME: File not found (error 53)".
void ReportCannotOpen(int code) {
  std::string note = "cannot open " + ScriptFileName();
  if (std::string_view text = ErrorText(code); !text.empty()) note.append(": ").append(text);
  host.note(note + " (error " + std::to_string(code) + ")");
}
