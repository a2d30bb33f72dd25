// The checker's findings on each statement alone: unknown command words, operand words that select no register, statements that always fail.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <cstdio>

#include "console/console.h"
#include "console/output.h"
#include "contract/errors.h"
#include "core/number_reader.h"
#include "core/words.h"
#include "diagnostics/checker.h"

namespace {

size_t Distance(std::string_view a, std::string_view b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diag = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diag = up;
    }
  }
  return row[b.size()];
}

// The command word closest to `word` by edits; the earlier row wins a tie.
std::string_view Nearest(std::string_view word) {
  std::string_view best;
  size_t best_d = SIZE_MAX;
  for (const Command& c : kCommandTable) {
    size_t d = Distance(word, c.word);
    if (d < best_d) best = c.word, best_d = d;
  }
  return best;
}

// The first word of a remark: no letter or digit in it, or REM. The cycle ignores such
// lines like any unknown word, and scripts use them as comments.
bool IsRemark(std::string_view word) {
  if (word == "REM") return true;
  for (char c : word)
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return false;
  return true;
}

// IF's register word, read as a number: the register it selects, or -1.
int IfRegisterOf(std::string_view word) {
  std::optional<float> number = ProbeNumber(word);
  return number ? NumRegByNumber(*number) : -1;
}

}  // namespace

std::string Quoted(std::string_view word) {
  constexpr size_t kShown = 60;
  bool cut = word.size() > kShown;
  if (cut) word = word.substr(0, kShown);
  std::string quoted = "\"";
  for (char ch : word) {
    auto c = static_cast<unsigned char>(ch);
    if (c == '\t') {
      quoted += "\\t";
    } else if (c < 32 || c >= 127 || c == '"' || c == '\\') {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      quoted += buf;
    } else {
      quoted += static_cast<char>(c);
    }
  }
  return quoted + (cut ? "...\"" : "\"");
}

std::string Plain(std::string_view word) {
  std::string quoted = Quoted(word);
  return quoted.substr(1, quoted.size() - 2);
}

void Checker::CheckCommandWord(size_t i) {
  const CheckLine& line = lines[i];
  const std::string& word = line.words[0];
  if (line.cmd || word.empty() || IsRemark(word)) return;
  // A shebang line lets the system run the script; the cycle skips it as an unknown word.
  if (i == 0 && line.raw.rfind("#!", 0) == 0) return;
  // Marker lines are skipped by the cycle on purpose.
  for (const Command& c : kCommandTable)
    if (Jumps(&c) && word.rfind(c.jump.marker, 0) == 0) return;
  std::string bare;
  for (char c : word)
    if (c != '\t') bare += c;
  if (bare != word && FindCommand(bare)) {
    Add(i, "command word " + Quoted(word) + " holds a tab, which is part of the word: the line is ignored",
        Severity::kWarning, "tab-in-word", 0);
    found.back().fix = bare;
    return;
  }
  auto known = nearest_words.find(bare);
  if (known == nearest_words.end()) known = nearest_words.emplace(bare, Nearest(bare)).first;
  std::string_view nearest = known->second;
  Add(i, "unknown command word " + Quoted(word) + " (nearest: " + std::string(nearest) + "); the line is ignored",
      Severity::kWarning, "unknown-command", 0);
  found.back().fix = nearest;
}

void Checker::CheckOperands(size_t i) {
  const CheckLine& line = lines[i];
  if (!line.cmd) return;
  const Shape& shape = line.cmd->shape;
  std::string name(line.cmd->word);
  int have = static_cast<int>(line.words.size());
  if (have < shape.words)
    Add(i, name + " needs " + std::to_string(shape.words - 1) + " operand" + (shape.words == 2 ? "" : "s") +
               ": word " + std::to_string(have + 1) + " is missing (error 5)",
        Severity::kError, "missing-operand");
  for (int k = 0; k < 3 && k + 1 < have; ++k) {
    const std::string& word = line.words[static_cast<size_t>(k) + 1];
    std::string what;
    switch (shape.operand[k]) {
      case Operand::kNumReg:
        if (NumRegOf(word) < 0) what = "no numeric register";
        break;
      case Operand::kStrReg:
        if (StrRegOf(word) < 0) what = "no string register";
        break;
      case Operand::kAnyReg:
        if (NumRegOf(word) < 0 && StrRegOf(word) < 0) what = "no register";
        break;
      case Operand::kIfReg:
        // A word the number reader refuses is an error of its own (CheckAlwaysFails).
        if (ProbeNumber(word) && IfRegisterOf(word) < 0) what = "no register (IF reads it as a number: 1 to 10, or 0)";
        break;
      case Operand::kUnused: case Operand::kNumber: case Operand::kText: case Operand::kLabel:
        break;
    }
    if (!what.empty()) Add(i, name + ": " + Quoted(word) + " names " + what, Severity::kWarning, "no-register", k + 1);
  }
}

// Statements that fail whenever they run, by their literal operands. Each rule follows
// its handler: the numbers are read before the register word is looked at, and a word
// that names no register makes the command do nothing at all.
void Checker::CheckAlwaysFails(size_t i) {
  const CheckLine& line = lines[i];
  if (!line.cmd || line.words.size() < line.cmd->shape.words) return;  // error 5 already
  const Shape& shape = line.cmd->shape;
  std::string name(line.cmd->word);
  auto fails = [&](size_t word, std::string why) {
    Add(i, name + " always fails: " + why, Severity::kError, "always-fails", static_cast<int>(word) - 1);
  };
  auto number = [&](size_t word) { return ProbeNumber(line.words[word - 1]); };
  // Every number operand is read whenever the statement runs; the reader refuses a
  // numeral too long for single precision.
  for (size_t k = 0; k < 3 && k + 1 < line.words.size(); ++k) {
    Operand op = shape.operand[k];
    if ((op == Operand::kNumber || op == Operand::kIfReg) && !number(k + 2)) {
      fails(k + 2, Quoted(line.words[k + 1]) + " is beyond the single-precision range (error 6)");
      return;
    }
  }
  const Handler h = line.cmd->handler;
  bool named = line.words.size() > 1 && NumRegOf(line.words[1]) >= 0;
  if (h == CmdDiv && named && *number(3) == 0) {
    fails(3, "it divides by 0 (error 11)");
  } else if (h == CmdBaselog && named && *number(3) <= 0) {
    fails(3, "a logarithm to a base of 0 or less (error 5)");
  } else if (h == CmdBaselog && named && *number(3) == 1) {
    fails(3, "a logarithm to the base 1 divides by 0 (error 11, or 5 when the register is not above 0)");
  } else if (h == CmdCurpos) {
    try {
      int column = ToInt16(*number(2)), row = ToInt16(*number(3));
      // The narrow console takes fewer columns; a column past the wide one fails on both.
      if (!CursorFits(-32768, column, kMaxCols)) fails(2, "column " + std::to_string(column) + " is off the screen (error 5)");
      else if (!CursorFits(row, -32768, kMaxCols)) fails(3, "row " + std::to_string(row) + " is off the screen (error 5)");
    } catch (const RunError&) {
      fails(2, "a coordinate beyond the 16-bit range (error 6)");
    }
  }
}

Span WordSpan(std::string_view raw, size_t k) {
  size_t pos = 0;
  for (size_t word = 1;; ++word) {
    size_t from = raw.find_first_not_of(' ', pos);
    if (from == std::string_view::npos) return {static_cast<uint32_t>(raw.size()), static_cast<uint32_t>(raw.size())};
    size_t to = std::min(raw.find(' ', from), raw.size());
    if (word == k) return {static_cast<uint32_t>(from), static_cast<uint32_t>(to)};
    pos = to;
  }
}

int RegisterWordOf(const CheckLine& line) {
  const Shape& shape = line.cmd->shape;
  for (size_t k = 0; k < 3 && k + 1 < line.words.size(); ++k) {
    const std::string& word = line.words[k + 1];
    switch (shape.operand[k]) {
      case Operand::kNumReg: return NumRegOf(word);
      case Operand::kStrReg: return StrRegOf(word);
      case Operand::kAnyReg: return NumRegOf(word) >= 0 ? NumRegOf(word) : StrRegOf(word);
      case Operand::kIfReg: return IfRegisterOf(word);
      default: break;
    }
  }
  return -1;
}
