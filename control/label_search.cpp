// The label search: each jump reopens the script and finds its marker line, in the marker index of a script held in memory or by reading forward.
#include "control/label_search.h"

#include <string>

#include "console/console.h"
#include "contract/errors.h"
#include "core/decoded_line.h"
#include "core/state.h"
#include "core/script.h"
#include "core/trace.h"

namespace {

// The label search of a script held in memory: a lookup in its marker index, remembered
// by the statement that searched. Returns false when the lines must be read instead.
bool HeldSearch(const Jump& jump, std::string_view label, long& found) {
  DecodedLine* c = StatementText.code;
  if (c && c->landing) {
    found = *c->landing;
    return true;
  }
  found = ScriptFindMarker(jump.marker, label, jump.rule == MatchRule::kFirstFive);
  if (found == -2) return false;
  if (c) c->landing = static_cast<int32_t>(found);
  return true;
}

}  // namespace

void LabelSearchSlow(const Jump& jump, const char* label_bytes, size_t size) {
  std::string_view label(label_bytes, size);
  const DecodedLine* c = StatementText.code;
  if (c && c->landing && *c->landing >= 0 && ScriptJumpHeld(*c->landing)) {
    if (Tracing()) TraceJump(jump.marker, label, *c->landing);
    return;
  }
  ReopenAndSearch(jump, label);
}

void ReopenAndSearch(const Jump& jump, std::string_view label) {
  // The label is a word of the statement, whose storage a reopen of a changed script drops.
  const std::string label_copy(label);
  label = label_copy;
  ScriptClose();
  ScriptOpen();
  long found = -1;
  if (!ScriptHeld() || !HeldSearch(jump, label, found)) {
    // Lines of the search go here; the statement texts stay as they are. The end-of-file
    // test follows the comparison, so a marker on the last line is found even without a
    // line end. Only the first read can find nothing: later reads follow a test.
    static std::string line;
    do {
      if (!ScriptReadLine(line)) Raise(ErrorCode::kInputPastEnd);
      if (MarkerMatches(line, jump.marker, label, jump.rule)) {
        found = ScriptLine();
        break;
      }
    } while (!ScriptAtEnd());
  } else if (ScriptAtEnd()) {
    Raise(ErrorCode::kInputPastEnd);  // a script with no line at all, as its first read would find
  }
  if (found >= 0) {
    ScriptSkipTo(found);
    if (Tracing()) TraceJump(jump.marker, label, found);
    return;
  }

  ScriptClose();
  // One text, so the line-fit rule keeps the three parts together on one line.
  std::string message = "Label not found:";
  message.append(label);
  message.append("; restarting program.");
  PrintText(message);
  NewLine();
  TraceJump(jump.marker, label, 0);
  ScriptOpen();
}
