// The checker's findings on each statement alone: unknown command words and operand words that select no register.
#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "core/error.h"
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
int IfRegisterOf(std::string_view w) {
  try {
    return NumRegByNumber(ReadNumber(w));
  } catch (const RunError&) {
    return -1;
  }
}

}  // namespace

std::string Quoted(std::string_view w) {
  constexpr size_t kShown = 60;
  bool cut = w.size() > kShown;
  if (cut) w = w.substr(0, kShown);
  std::string q = "\"";
  for (unsigned char c : w) {
    if (c == '\t') {
      q += "\\t";
    } else if (c < 32 || c >= 127 || c == '"' || c == '\\') {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      q += buf;
    } else {
      q += static_cast<char>(c);
    }
  }
  return q + (cut ? "...\"" : "\"");
}

std::string Plain(std::string_view w) {
  std::string q = Quoted(w);
  return q.substr(1, q.size() - 2);
}

void Checker::CheckCommandWord(size_t i) {
  const CheckLine& l = lines[i];
  const std::string& w = l.words[0];
  if (l.cmd || w.empty() || IsRemark(w)) return;
  // A shebang line lets the system run the script; the cycle skips it as an unknown word.
  if (i == 0 && l.raw.rfind("#!", 0) == 0) return;
  // Marker lines are skipped by the cycle on purpose.
  for (const Command& c : kCommandTable)
    if (Jumps(&c) && w.rfind(c.jump.marker, 0) == 0) return;
  std::string bare;
  for (char c : w)
    if (c != '\t') bare += c;
  if (bare != w && FindCommand(bare)) {
    Add(i, "command word " + Quoted(w) + " holds a tab, which is part of the word: the line is ignored");
    return;
  }
  Add(i, "unknown command word " + Quoted(w) + " (nearest: " + std::string(Nearest(bare)) +
             "); the line is ignored");
}

void Checker::CheckOperands(size_t i) {
  const CheckLine& l = lines[i];
  if (!l.cmd) return;
  const Shape& s = l.cmd->shape;
  std::string name(l.cmd->word);
  int have = static_cast<int>(l.words.size());
  if (have < s.words)
    Add(i, name + " needs " + std::to_string(s.words - 1) + " operand" + (s.words == 2 ? "" : "s") +
               ": word " + std::to_string(have + 1) + " is missing (error 5)");
  for (int k = 0; k < 3 && k + 1 < have; ++k) {
    const std::string& w = l.words[static_cast<size_t>(k) + 1];
    std::string what;
    switch (s.operand[k]) {
      case Operand::kNumReg:
        if (NumRegOf(w) < 0) what = "no numeric register";
        break;
      case Operand::kStrReg:
        if (StrRegOf(w) < 0) what = "no string register";
        break;
      case Operand::kAnyReg:
        if (NumRegOf(w) < 0 && StrRegOf(w) < 0) what = "no register";
        break;
      case Operand::kIfReg:
        if (IfRegisterOf(w) < 0) what = "no register (IF reads it as a number: 1 to 10, or 0)";
        break;
      case Operand::kUnused: case Operand::kNumber: case Operand::kText: case Operand::kLabel:
        break;
    }
    if (!what.empty()) Add(i, name + ": " + Quoted(w) + " names " + what);
  }
}

int RegisterWordOf(const CheckLine& l) {
  const Shape& s = l.cmd->shape;
  for (size_t k = 0; k < 3 && k + 1 < l.words.size(); ++k) {
    const std::string& w = l.words[k + 1];
    switch (s.operand[k]) {
      case Operand::kNumReg: return NumRegOf(w);
      case Operand::kStrReg: return StrRegOf(w);
      case Operand::kAnyReg: return NumRegOf(w) >= 0 ? NumRegOf(w) : StrRegOf(w);
      case Operand::kIfReg: return IfRegisterOf(w);
      default: break;
    }
  }
  return -1;
}
