// Start-up and the statement cycle: read, normalise, dispatch, report errors.
#pragma once
#include <string>

// Leading blanks removed, runs of blanks collapsed, the first word upper-cased.
void Normalise(std::string& text);

// The ScriptPath for a typed name: ".RGS" appended when the name holds no ".".
std::string DefaultExtension(const std::string& name);
// The ScriptPath for a SCRIPT argument: a name that names an existing file is used as
// it is (a script without a dot, run by its shebang line), and so is a folder's, whose
// open then fails under that name; others as if typed.
std::string ArgumentScriptPath(const std::string& name);

// The line in the script file of the StatementText; 0 while the next line is read.
extern long StatementLine;

// Where the cycle hands over what it does not handle itself: a run-time error caught in a
// turn (its report and what follows it), and the debugger asked for between statements.
// The run passes the diagnostics' own, which stand above the core.
struct CycleHandlers {
  void (*error)(int code);
  void (*debugger)();
};

// Runs the open script until STOP (which ends the program); never returns.
[[noreturn]] void StatementCycle(const CycleHandlers& handlers);
