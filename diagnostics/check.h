// The static checker behind --check: reads a script as the interpreter would and reports likely faults.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// How sure a finding is: a run will surely go wrong, a line almost surely does not do
// what it seems to, or a note on a line that may well be meant as it is.
enum class Severity : uint8_t { kError, kWarning, kHint };

struct Finding {
  long line;  // 1-based line of the script file
  std::string text;
  int word = -1;  // the statement's word it is about (0 the command word), -1 the whole line
  Severity severity = Severity::kWarning;
  std::string_view code = "";  // the kind of finding, one short name for editors
  long last_line = 0;  // a finding about lines line to last_line; 0: line alone
  std::string fix;     // what would mend it in place of its word, or empty
};

// The script's lines as the interpreter reads a file of these bytes: a regular file in
// the format its bytes call for, or a FIFO or device (`regular` false).
std::vector<std::string> ScriptLines(std::string_view bytes, bool regular = true);

// Everything in the script that will surely go wrong or is almost surely a typo, and
// the hints, in line order. Nothing is executed.
std::vector<Finding> CheckScript(std::string_view bytes, bool regular = true);

// Checks each script (a name that names no file gets the default extension) and prints
// one "NAME:LINE: text" line per finding on standard output, NAME the file opened, and
// "NAME:LINE: hint: text" for a hint. Returns the exit status: 0 when nothing but hints
// is found in any, 1 when something is, 2 when a script cannot be read.
int RunCheck(const std::vector<std::string>& names);
