// The static checker behind --check: reads a script as the interpreter would and reports likely faults.
#pragma once
#include <string>
#include <string_view>
#include <vector>

struct Finding {
  long line;  // 1-based line of the script file
  std::string text;
};

// The script's lines by the interpreter's rules: a CR ends a line, an LF right after it
// belongs to the line end, a Ctrl-Z ends the file, the last line needs no CR.
std::vector<std::string> ScriptLines(std::string_view bytes);

// Everything in the script that will surely go wrong or is almost surely a typo, in
// line order. Nothing is executed.
std::vector<Finding> CheckScript(std::string_view bytes);

// Checks the script named `name` (the default-extension rule applies) and prints one
// "NAME:LINE: text" line per finding on standard output. Returns the exit status:
// 0 when nothing is found, 1 when something is, 2 when the script cannot be read.
int RunCheck(const std::string& name);
