// Go to definition, find references and rename, by the label search's own rules: the landing each jump's search finds.
#include <algorithm>

#include "contract/cp437.h"
#include "contract/utf8.h"

#include "lsp/features.h"
#include "lsp/places.h"

namespace {

// The label's characters on a line: a marker line's label, or a jump's label word.
bool LabelSpan(const CheckLine& line, bool marker, Span& span) {
  // The caller chooses which label is meant, because one line can be a statement and a marker line
  // at once, as a FOR line is. On false, span keeps what it held before.
  if (marker) {
    MarkerInfo info;
    if (!MarkerAt(line, info)) return false;
    span = info.label_span;
    return true;
  }
  Search s;
  if (!SearchOf(line, s)) return false;
  span = WordSpan(line.raw, s.word);
  return true;
}

// Orders edits by where they start, line first and then character; Rename needs this to apply them
// from the end backwards.
bool Before(const TextEdit& a, const TextEdit& b) {
  const Position &p = a.range.start, &q = b.range.start;
  return p.line != q.line ? p.line < q.line : p.character < q.character;
}

}  // namespace

// Only the line of the place counts here, not its column. A negative landing means the line has no
// target, so there is no definition to show.
std::optional<Range> DefinitionAt(const Document& doc, ScriptPlace place) {
  const Checker& check = doc.check;
  if (place.line >= check.lines.size()) return std::nullopt;
  int32_t m = check.lines[place.line].lands;
  if (m < 0) return std::nullopt;
  return LineRange(doc, static_cast<size_t>(m));
}

// Works from a marker line or from a jump, since TargetMarker turns either into the marker line m.
// The marker's label comes first, even when some of the jumps stand above it; the jumps follow in
// line order.
std::vector<Range> ReferencesAt(const Document& doc, ScriptPlace place, bool declaration) {
  std::vector<Range> out;
  const Checker& check = doc.check;
  size_t m;
  if (!TargetMarker(check, place, m)) return out;
  Span span;
  if (declaration && LabelSpan(check.lines[m], true, span)) out.push_back(LineRange(doc, m, span.from, span.to));
  for (size_t j : JumpsLandingOn(check, m))
    if (LabelSpan(check.lines[j], false, span)) out.push_back(LineRange(doc, j, span.from, span.to));
  return out;
}

std::optional<RenameTarget> PrepareRename(const Document& doc, ScriptPlace place) {
  const Checker& check = doc.check;
  size_t m;
  if (!TargetMarker(check, place, m)) return std::nullopt;
  // The label under the place: the marker line's own, or the jump's.
  bool on_marker = m == place.line;
  Span span;
  // TargetMarker has already refused a place beyond the last line, so this index is in range.
  if (!LabelSpan(check.lines[place.line], on_marker, span)) return std::nullopt;
  Range range = LineRange(doc, place.line, span.from, span.to);
  return RenameTarget{range, TextIn(doc, range)};
}

// Checks the name, collects one edit for each label, then tries them on a copy of the document. A
// refusal returns an empty edit list with the reason, so a rename is never half done.
RenameResult Rename(const Document& doc, ScriptPlace place, std::string_view name) {
  const Checker& check = doc.check;
  size_t m;
  if (!TargetMarker(check, place, m)) return {{}, "no label here: rename a marker line's label, or the label of a jump that finds one"};
  MarkerInfo info;
  MarkerAt(check.lines[m], info);
  // The name as the script will hold it: each character its code page 437 code.
  size_t count = 0;
  // k moves by bytes while count goes up once per character, so the length check below counts
  // characters.
  for (size_t k = 0; k < name.size(); ++count) {
    Utf8Read r = ReadUtf8(reinterpret_cast<const uint8_t*>(name.data() + k), name.size() - k);
    if (r.kind != Utf8Read::kChar) return {{}, "the name is not valid UTF-8"};
    k += r.size;
    // In an eight-bit document é (U+00E9) stands for code 233 directly; otherwise it is looked up
    // in code page 437, which gives 130.
    int code = r.cp < 0x80 || (doc.eight_bit && r.cp <= 0xFF) ? static_cast<int>(r.cp) : Cp437FromUnicode(r.cp);
    if (code < 0) return {{}, "the name holds a character that code page 437 does not have"};
    if (code == ' ') return {{}, "a label is one word: it cannot hold a blank"};
    if (code < 32 || code == 127) return {{}, "a label cannot hold a control character"};
  }
  if (count == 0) return {{}, "a label cannot be empty"};
  if (info.rule == MatchRule::kFirstFive && count > 2)
    return {{}, "a loop's label has one or two characters: NEXT compares only the first five characters of the FOR line"};

  RenameResult result;
  Span span{0, 0};
  LabelSpan(check.lines[m], true, span);
  result.edits.push_back({LineRange(doc, m, span.from, span.to), std::string(name)});
  for (size_t j : JumpsLandingOn(check, m))
    if (LabelSpan(check.lines[j], false, span)) result.edits.push_back({LineRange(doc, j, span.from, span.to), std::string(name)});
  // The marker's edit was added first, but jumps may precede it: a marker at index 5 with jumps at
  // 2 and 9 gives 5, 2, 9 and must become 2, 5, 9.
  std::sort(result.edits.begin(), result.edits.end(), Before);

  // The script as it would be, read again: every jump must land where it landed, the
  // renamed ones on the renamed line.
  Document after = doc;
  // Applied last to first, so a name of another length cannot shift the ranges still to be edited.
  for (auto e = result.edits.rbegin(); e != result.edits.rend(); ++e) EditText(after, e->range, e->text);
  Analyse(after);
  for (size_t i = 0; i < check.lines.size() && i < after.check.lines.size(); ++i) {
    int32_t was = check.lines[i].lands, now = after.check.lines[i].lands;
    if (was == now) continue;
    std::string where = now >= 0 ? "land on line " + std::to_string(now + 1) : "find no marker line";
    return {{}, "the jump in line " + std::to_string(i + 1) + " (" + TextIn(doc, LineRange(doc, i)) + ") would " + where +
                    (was >= 0 ? " instead of line " + std::to_string(was + 1) : " instead of none")};
  }
  if (after.check.lines.size() != check.lines.size()) return {{}, "the name would change the script's lines"};
  return result;
}
