// The debugger prompt: list registers, show the last statement, repeat the report, continue.
#include <string>

#include "console/console.h"
#include "console/keyboard.h"
#include "core/script_text.h"
#include "core/state.h"
#include "diagnostics/report.h"

namespace {

// The script's name as the screen shows it. A typed name is code page 437 text already;
// one the host gave (the command line) is a file name, decided as script text is: valid
// UTF-8 shows as the characters it names, any other name as its code page 437 bytes.
std::string ShownScriptPath() {
  if (ScriptPathTyped || FindNonUtf8(ScriptPath) != std::string::npos) return ScriptPath;
  std::string shown;
  AppendDecoded(shown, ScriptPath);
  return shown;
}

void ListRegisters() {
  static const char* const kNumLabels[] = {"Register 0 = ", "Register 1 = ", "Register 2 = ",
                                           "Register 3 = ", "Register 4 = ", "Register 5 = ",
                                           "Register 6 = ", "Register 7 = ", "Register 8 = ",
                                           "Register 9 = "};
  // Register 0 comes first and again after register 9.
  for (int r : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0}) {
    PrintText(kNumLabels[r]);
    PrintNumber(reg.num[r]);
    NewLine();
  }
  const char* const kStrLabels[] = {"Register A = ", "Register B = ", "Register C = "};
  for (int s = 0; s < 3; ++s) {
    PrintText(kStrLabels[s]);
    PrintText(reg.str[s]);
    NewLine();
  }
}

void Help() {
  for (const char* line : {"G        Continues Program Execution", "L        Lists Registers",
                           "E        Executes Error-Handles", "C        Displays Last Executed Command",
                           "?        Displays a List of Debug Commands"}) {
    PrintText(line);
    NewLine();
  }
}

}  // namespace

bool DebuggerOpen = false;

void Debugger() {
  struct Open {
    Open() { DebuggerOpen = true; }
    ~Open() { DebuggerOpen = false; }
  } open;
  for (;;) {
    PrintText("FILE:");
    PrintText(ShownScriptPath());
    PrintText("!DEBUG!MODE:>");
    PutChar('?');
    PutChar(' ');
    std::string line = ReadLine();
    NewLine();
    std::string answer = TextField(line);
    if (answer == "g" || answer == "G") return;
    if (answer == "l" || answer == "L") {
      ListRegisters();
    } else if (answer == "e" || answer == "E") {
      // A re-display prints the remembered values and, like every report, makes the
      // current statement the one the C command shows.
      PrintReportLines(LastReport);
      PreviousStatement = StatementText;
    } else if (answer == "c" || answer == "C") {
      PrintText("Last Command: ");
      PrintText(PreviousStatement.view());
      NewLine();
    } else if (answer == "?") {
      Help();
    }
  }
}

void ErrorReportThenDebugger(int code) {
  ErrorReport(code);
  DebuggerAfterReport = true;
  Debugger();
  DebuggerAfterReport = false;
}
