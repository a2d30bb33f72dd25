// Hover: a command word's entry of rgs-script(7), where a jump lands and why, what a register word or a number stands for.
#include <optional>
#include <string>

#include "contract/errors.h"
#include "core/number_reader.h"
#include "core/words.h"
#include "lsp/features.h"
#include "lsp/manual.h"
#include "lsp/places.h"
#include "numeric/number_text.h"

namespace {

// Builds the Markdown shown for the word under the cursor. HoverAt finds the word in the checker's
// lines and picks a builder: the first word gets its marker and command texts, a jump's label its
// landing place, and an operand the meaning its command gives it. Line indexes count from 0 in the
// checker and are printed from 1. The answers rest on doc.check, so Analyse has to have run on the
// current text.
std::string Code(std::string_view s) {
  // A code span holds any text but a backtick; a word with one is shown plain.
  if (s.find('`') != std::string_view::npos) return std::string(s);
  std::string out(1, '`');
  out.append(s);
  out += '`';
  return out;
}

// A line of the script as the editor shows it.
std::string Shown(const Document& doc, size_t i) { return TextIn(doc, LineRange(doc, i)); }

std::string Lines(const Document& doc, const std::vector<size_t>& lines) {
  std::string out;
  for (size_t i : lines) out += "\n- line " + std::to_string(i + 1) + ": " + Code(Shown(doc, i));
  return out;
}

// The commands whose jumps look for this marker word.
std::string JumpWords(std::string_view marker) {
  std::string out;
  for (const Command& c : kCommandTable) {
    if (!Jumps(&c) || c.jump.marker != marker) continue;
    if (!out.empty()) out += ", ";
    out += Code(c.word);
  }
  return out;
}

std::string CommandHover(const Command& c) {
  const Manual& manual = ScriptManual();
  std::string out;
  if (const ManualEntry* entry = ManualEntryFor(manual, c)) {
    out = Code(entry->synopsis) + "\n\n" + entry->text;
  } else {
    out = Code(c.word);
  }
  // The general paragraph is about missing operands, so only a command whose shape has more than
  // one word gets it.
  if (c.shape.words > 1 && !manual.general.empty()) out += "\n\n" + manual.general;
  return out;
}

// FindMarker tells which line a search for this marker and label reaches first. If that is another
// line, this one is a duplicate and the text names the line that wins; otherwise it lists the
// jumps that land here.
std::string MarkerHover(const Document& doc, size_t i, const MarkerInfo& info) {
  const Checker& check = doc.check;
  std::string label = TextIn(doc, LineRange(doc, i, info.label_span.from, info.label_span.to));
  std::string out = "Marker line for " + JumpWords(info.marker) + " with the label " + Code(label);
  int32_t first = check.FindMarker(info.marker, info.label, info.rule);
  if (first >= 0 && static_cast<size_t>(first) != i)
    return out + ".\n\nEvery jump to it lands on line " + std::to_string(first + 1) +
           " instead: the search stops at the first line that matches.";
  std::vector<size_t> jumps = JumpsLandingOn(check, i);
  if (jumps.empty()) return out + ".\n\nNo jump lands here.";
  return out + ". The run goes on with line " + std::to_string(i + 2) + " after these jumps:" + Lines(doc, jumps);
}

// Relies on the landing line the checker stored in line.lands, negative when the search found
// nothing. The label is read from the editor's text, so it appears as typed and not as script
// bytes.
std::string JumpHover(const Document& doc, size_t i, const Search& s) {
  const Checker& check = doc.check;
  const CheckLine& line = check.lines[i];
  Span word = WordSpan(line.raw, s.word);
  std::string label = TextIn(doc, LineRange(doc, i, word.from, word.to));
  std::string wanted = std::string(s.marker) + label;
  if (line.lands >= 0) {
    size_t m = static_cast<size_t>(line.lands);
    std::string out = "Lands on line " + std::to_string(m + 1) + ", " + Code(Shown(doc, m)) +
                      ": the run goes on with line " + std::to_string(m + 2) + ".";
    if (s.rule == MatchRule::kFirstFive)
      out += "\n\nThe line's first five characters, trailing blanks dropped, are " + Code(wanted) + ".";
    // Entry 1 is named as the further match, so the list has to keep script order with the landing
    // line first.
    const std::vector<size_t>* all = check.Candidates(s.marker, s.label, s.rule);
    if (all && all->size() > 1)
      out += "\n\nLine " + std::to_string((*all)[1] + 1) +
             " matches too, but the search stops at the first line that matches.";
    return out;
  }
  std::string out = "No line " + Code(wanted) + ": the run shows " + Code("Label not found:" + label + "; restarting program.") +
                    " and starts again at line 1, the registers as they are.";
  // Findings count lines from 1, hence i + 1. Their text adds the checker's own reason why the
  // label was not found.
  for (const Finding& f : check.found)
    if (f.line == static_cast<long>(i + 1) && (f.code == "label-not-found" || f.code == "label-never-matches"))
      out += "\n\n" + f.text;
  return out;
}

// A number as DISPNUM shows it, without the blank a positive number starts with.
std::string Shown(float v) {
  std::string text = NumberText(v);
  return text[0] == ' ' ? text.substr(1) : text;
}

std::string Numeric(int r, std::string_view word) {
  if (r >= 0) return "Numeric register " + Code(std::to_string(r)) + ".";
  return Code(word) + " names no numeric register: a numeric register word is one digit, 0 to 9.";
}

std::string String(int s, std::string_view word) {
  if (s >= 0) return std::string("String register ") + Code(std::string(1, static_cast<char>('a' + s))) + ".";
  return Code(word) + " names no string register: a string register word is a, b or c, in either letter case.";
}

// Reads the word as the operand's kind demands, so the same word can mean different things: 5 is a
// register for kNumReg and a plain value for kNumber. Kinds without a text of their own give
// nullopt, and so no hover.
std::optional<std::string> OperandHover(Operand op, std::string_view word) {
  switch (op) {
    case Operand::kNumReg: return Numeric(NumRegOf(word), word);
    case Operand::kStrReg: return String(StrRegOf(word), word);
    case Operand::kAnyReg:
      if (NumRegOf(word) >= 0) return Numeric(NumRegOf(word), word);
      if (StrRegOf(word) >= 0) return String(StrRegOf(word), word);
      return Code(word) + " names no register: a numeric register word is one digit, a string register word a, b or c.";
    case Operand::kIfReg: {
      std::optional<float> v = ProbeNumber(word);
      if (!v) return "IF reads this word as a number, and it is beyond the single-precision range: error 6.";
      std::string read = "IF reads this word as the number " + Code(Shown(*v)) + ": ";
      // The value picks the register, not the spelling, so 10 gives register 0 here although a
      // numeric register word has just one digit.
      int r = NumRegByNumber(*v);
      if (r < 0) return read + "it names no register (1 to 9 name those registers, 0 and 10 register 0), so the test never holds.";
      return read + "numeric register " + Code(std::to_string(r)) + ".";
    }
    case Operand::kText:
      if (int s = StrRegOf(word); s >= 0)
        return "The text of string register " + Code(std::string(1, static_cast<char>('a' + s))) +
               " (a register that holds the name of a later one is followed to that one).";
      return "The word " + Code(word) + " itself: it names no string register.";
    case Operand::kNumber: {
      std::optional<float> v = ProbeNumber(word);
      if (!v) return Code(word) + " is beyond the single-precision range: reading it raises error 6.";
      return "Reads as " + Code(Shown(*v)) + ".";
    }
    case Operand::kUnused: case Operand::kLabel: break;
  }
  return std::nullopt;
}

}  // namespace

std::optional<Hover> HoverAt(const Document& doc, ScriptPlace place) {
  const Checker& check = doc.check;
  if (place.line >= check.lines.size()) return std::nullopt;
  const CheckLine& line = check.lines[place.line];
  WordPlace w = WordAt(line, place.column);
  if (!w.inside) return std::nullopt;
  Range range = LineRange(doc, place.line, w.span.from, w.span.to);
  MarkerInfo marker;
  bool is_marker = MarkerAt(line, marker);
  if (w.word == 1) {
    // A line can be a marker and a command at once. This case is the marker alone; when both hold,
    // the two texts are joined below with a rule between them.
    if (is_marker && !line.cmd) return Hover{range, MarkerHover(doc, place.line, marker)};
    if (!line.cmd) return std::nullopt;  // remarks and unknown words have their diagnostics
    std::string out = CommandHover(*line.cmd);
    if (is_marker) out = MarkerHover(doc, place.line, marker) + "\n\n---\n\n" + out;
    return Hover{range, out};
  }
  if (!line.cmd) return std::nullopt;
  Search s;
  // Has to come before the operand lookup, which has no text for a label.
  if (SearchOf(line, s) && s.word == w.word) return Hover{range, JumpHover(doc, place.line, s)};
  // Words count from 1 and the command is word 1, so word 2 uses operand[0] and words[1]. Word 5
  // would need operand[3], past the three operands looked up here.
  if (w.word - 2 >= 3) return std::nullopt;
  std::optional<std::string> text = OperandHover(line.cmd->shape.operand[w.word - 2], line.words[w.word - 1]);
  if (!text) return std::nullopt;
  return Hover{range, *text};
}
