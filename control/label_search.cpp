// The label search: no labels are kept in memory, every jump rereads the script from its top.
#include "control/label_search.h"

#include <string>

#include "console/console.h"
#include "core/error.h"
#include "core/script.h"
#include "core/trace.h"

bool MarkerMatches(std::string_view line, std::string_view marker, std::string_view label, MatchRule rule) {
  if (rule == MatchRule::kFirstFive) {
    line = line.substr(0, 5);
    while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
  }
  return line.size() == marker.size() + label.size() && line.substr(0, marker.size()) == marker &&
         line.substr(marker.size()) == label;
}

void LabelSearch(std::string_view marker, std::string_view label, MatchRule rule) {
  // Lines of the search go here; the statement texts stay as they are.
  static std::string line;
  ScriptClose();
  ScriptOpen();
  // The end-of-file test follows the comparison, so a marker on the last line is found even
  // without a line end. Only the first read can find nothing: later reads follow a test.
  do {
    if (!ScriptReadLine(line)) Raise(62);
    if (MarkerMatches(line, marker, label, rule)) {
      TraceJump(marker, label, ScriptLine());
      return;
    }
  } while (!ScriptAtEnd());

  ScriptClose();
  // One text, so the line-fit rule keeps the three parts together on one line.
  std::string message = "Label not found:";
  message.append(label);
  message.append("; restarting program.");
  PrintText(message);
  NewLine();
  TraceJump(marker, label, 0);
  ScriptOpen();
}
