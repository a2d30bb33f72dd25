// Completion: command words with their operands as a snippet, the labels a jump can reach, register names.
#include <set>
#include <string>

#include "lsp/features.h"
#include "lsp/manual.h"
#include "lsp/places.h"

namespace {

// A field of a snippet: ${n:name}, the name's own snippet characters escaped.
std::string Field(int n, std::string_view name) {
  std::string out = "${" + std::to_string(n) + ":";
  for (char c : name) {
    if (c == '$' || c == '}' || c == '\\') out += '\\';
    out += c;
  }
  return out + "}";
}

// What an operand of this kind is called where the manual gives it no name.
std::string_view KindName(Operand op) {
  switch (op) {
    case Operand::kNumReg: return "r";
    case Operand::kStrReg: return "x";
    case Operand::kAnyReg: return "r|x";
    case Operand::kIfReg: return "r";
    case Operand::kNumber: return "v";
    case Operand::kText: return "text";
    case Operand::kLabel: return "label";
    case Operand::kUnused: break;
  }
  return "text";
}

Completion CommandItem(const Command& c) {
  const Manual& manual = ScriptManual();
  std::vector<std::string> names = ManualOperands(manual, c);
  if (names.empty())
    for (int k = 0; k + 1 < c.shape.words; ++k) names.emplace_back(KindName(c.shape.operand[k]));
  Completion item{std::string(c.word), CompletionKind::kCommand, "", "", std::string(c.word), false};
  // The loop's label is glued to its word; every other operand follows a blank.
  bool glued = &c == &command_table::kPrefixRow;
  for (size_t k = 0; k < names.size(); ++k) {
    if (k > 0 || !glued) item.insert += ' ';
    item.insert += Field(static_cast<int>(k + 1), names[k]);
    item.snippet = true;
  }
  if (const ManualEntry* entry = ManualEntryFor(manual, c)) {
    item.detail = entry->synopsis;
    item.documentation = entry->text;
  }
  return item;
}

void CommandItems(std::vector<Completion>& out) {
  for (const Command& c : kCommandTable) out.push_back(CommandItem(c));
  // Marker lines, for the jumps that look for them.
  std::set<std::string_view> markers;
  for (const Command& c : kCommandTable) {
    if (!Jumps(&c) || c.jump.rule != MatchRule::kWholeLine || !markers.insert(c.jump.marker).second) continue;
    std::string word(c.jump.marker);
    out.push_back({word + "label", CompletionKind::kMarker, "marker line " + word + "label", "", word + Field(1, "label"),
                   true});
  }
}

// The labels of the marker lines a jump of this row can land on: each the first line
// its search finds (a FOR line's label is one or two characters already: the search
// compares its first five).
void LabelItems(const Document& doc, const Jump& jump, std::vector<Completion>& out) {
  const Checker& check = doc.check;
  std::set<std::string_view> seen;
  for (size_t i = 0; i < check.lines.size(); ++i) {
    MarkerInfo info;
    if (!MarkerAt(check.lines[i], info) || info.marker != jump.marker || info.rule != jump.rule) continue;
    if (info.label.empty() || info.label.find(' ') != std::string_view::npos) continue;
    if (!seen.insert(info.label).second) continue;
    std::string label = TextIn(doc, LineRange(doc, i, info.label_span.from, info.label_span.to));
    out.push_back({label, CompletionKind::kLabel, "line " + std::to_string(i + 1) + ": " + TextIn(doc, LineRange(doc, i)),
                   "", label, false});
  }
}

void RegisterItems(Operand op, std::vector<Completion>& out) {
  bool numeric = op == Operand::kNumReg || op == Operand::kAnyReg;
  bool string = op == Operand::kStrReg || op == Operand::kAnyReg || op == Operand::kText;
  if (numeric)
    for (char r = '0'; r <= '9'; ++r)
      out.push_back({std::string(1, r), CompletionKind::kRegister, std::string("numeric register ") + r, "",
                     std::string(1, r), false});
  if (op == Operand::kIfReg)
    for (int n = 1; n <= 10; ++n)
      out.push_back({std::to_string(n), CompletionKind::kRegister, "numeric register " + std::to_string(n % 10), "",
                     std::to_string(n), false});
  if (string)
    for (char s = 'a'; s <= 'c'; ++s)
      out.push_back({std::string(1, s), CompletionKind::kRegister,
                     std::string(op == Operand::kText ? "the text of string register " : "string register ") + s, "",
                     std::string(1, s), false});
}

}  // namespace

std::vector<Completion> CompletionsAt(const Document& doc, ScriptPlace place) {
  std::vector<Completion> out;
  const Checker& check = doc.check;
  if (place.line >= check.lines.size()) {
    CommandItems(out);  // a new line at the end
    return out;
  }
  const CheckLine& line = check.lines[place.line];
  if (line.too_long) return out;
  WordPlace w = WordAt(line, place.column);
  if (w.word == 1) {
    CommandItems(out);
    return out;
  }
  if (!line.cmd) return out;
  const Command& c = *line.cmd;
  if (Jumps(&c) && w.word == c.jump.label_word) {
    LabelItems(doc, c.jump, out);
  } else if (w.word - 2 < 3) {
    RegisterItems(c.shape.operand[w.word - 2], out);
  }
  return out;
}
