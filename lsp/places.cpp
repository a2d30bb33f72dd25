// What stands at a place of a script line: the word under the cursor, the line's marker, the jumps that land on it.
#include "lsp/places.h"

WordPlace WordAt(const CheckLine& line, uint32_t column) {
  WordPlace at;
  if (line.too_long) return at;
  for (size_t k = 1;; ++k) {
    Span s = WordSpan(line.raw, k);
    if (s.from == s.to) {  // past the last word
      at.word = k;
      at.span = s;
      return at;
    }
    if (column < s.from) {
      at.word = k;
      at.span = {column, column};
      return at;
    }
    if (column <= s.to) {
      at.word = k;
      at.span = s;
      at.inside = true;
      return at;
    }
  }
}

bool MarkerAt(const CheckLine& line, MarkerInfo& info) {
  if (line.too_long || !MarkerLineOf(line.raw, info.marker, info.rule)) return false;
  info.label = MarkerLabel(line.raw, info.marker, info.rule, &info.label_span);
  return true;
}

std::vector<size_t> JumpsLandingOn(const Checker& check, size_t m) {
  std::vector<size_t> found;
  for (size_t i = 0; i < check.lines.size(); ++i)
    if (check.lines[i].lands == static_cast<int32_t>(m)) found.push_back(i);
  return found;
}

bool TargetMarker(const Checker& check, ScriptPlace place, size_t& m) {
  if (place.line >= check.lines.size()) return false;
  const CheckLine& line = check.lines[place.line];
  MarkerInfo info;
  // A FOR line is a statement and a marker line at once: its first word is the marker.
  if (MarkerAt(line, info) && (!line.cmd || WordAt(line, place.column).word == 1)) {
    m = place.line;
    return true;
  }
  if (line.lands < 0) return false;
  m = static_cast<size_t>(line.lands);
  return true;
}
