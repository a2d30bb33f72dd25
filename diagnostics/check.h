// The static checker behind --check: reads a script as the interpreter would and reports likely faults.
#pragma once
#include <string>
#include <string_view>
#include <vector>

struct Finding {
  long line;  // 1-based line of the script file
  std::string text;
  int word = -1;  // the statement's word it is about (0 the command word), -1 the whole line
};

// The script's lines as the interpreter reads a file of these bytes: a regular file in
// the format its bytes call for, or a FIFO or device (`regular` false).
std::vector<std::string> ScriptLines(std::string_view bytes, bool regular = true);

// Everything in the script that will surely go wrong or is almost surely a typo, in
// line order. Nothing is executed.
std::vector<Finding> CheckScript(std::string_view bytes, bool regular = true);

// Checks each script (a name that names no file gets the default extension) and prints
// one "NAME:LINE: text" line per finding on standard output, NAME the file opened.
// Returns the exit status: 0 when nothing is found in any, 1 when something is, 2 when
// a script cannot be read.
int RunCheck(const std::vector<std::string>& names);
