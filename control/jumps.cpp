// GOTO, and the conditional jumps IF (numeric register) and IFSTR (string register).
#include <string_view>

#include "control/label_search.h"
#include "core/commands.h"
#include "core/error.h"
#include "core/linecode.h"
#include "core/number_reader.h"
#include "core/state.h"
#include "core/words.h"

namespace {

// IF's register operand is a number: 1 to 9 select those registers, 0 and 10 register 0.
// Returns the register's index in reg.num, or -1 when the number selects none.
int NumRegByNumber(float n) {
  if (n == 0.0f) n = 10.0f;  // negative zero too
  // Exactly one of the whole numbers 1 to 10 (a not-a-number value fails the range test).
  if (!(n >= 1.0f && n <= 10.0f)) return -1;
  int k = static_cast<int>(n);
  return static_cast<float>(k) == n ? k % 10 : -1;
}

// Prepared forms of decoded lines: with every operand word there and the numbers read
// without an error, the register and value are worked out once; the statement only
// appends the blank that taking its words would, tests and jumps.
void PreparedGoto() {
  Statement& s = StatementText;
  s.len = s.full;
  LabelSearch("LBL", s.code->Word(2), MatchRule::kWholeLine);
}

void PreparedIf() {
  Statement& s = StatementText;
  s.len = s.full;
  const LineCode* c = s.code;
  if (c->fast_reg >= 0 && reg.num[c->fast_reg] == c->fast_value)
    LabelSearch("LBL", c->Word(4), MatchRule::kWholeLine);
}

}  // namespace

Handler PrepareGoto(LineCode& c) { return c.m >= 2 ? PreparedGoto : nullptr; }

Handler PrepareIf(LineCode& c) {
  if (c.m < 4) return nullptr;  // a missing word: error 5 on the general path
  try {
    c.fast_value = ReadNumber(c.Word(3));
    c.fast_reg = static_cast<int8_t>(NumRegByNumber(ReadNumber(c.Word(2))));
  } catch (const RunError&) {
    return nullptr;  // the error is raised when the statement runs
  }
  return PreparedIf;
}

void CmdGoto() { LabelSearch("LBL", WordOf(2), MatchRule::kWholeLine); }

void CmdIf() {
  // Every operand is taken before anything is tested, so a missing label always fails.
  WordOf(2);  // the register, read as a number below
  WordOf(3);  // the value
  std::string_view label = WordOf(4);
  float value = NumberWord(3);
  int r = NumRegByNumber(NumberWord(2));
  // Exact equality in single precision; +0 equals -0.
  if (r >= 0 && reg.num[r] == value) LabelSearch("LBL", label, MatchRule::kWholeLine);
}

void CmdIfstr() {
  std::string_view name = WordOf(2);
  std::string_view label = WordOf(3);
  // Everything after the blank that follows the label in the normal form of the line,
  // with the blank WordOf appended: empty, or ending in exactly one blank.
  std::string_view text = TextFrom(label.size() + 10);
  int r = StrRegOf(name);
  if (r >= 0 && reg.str[r] == text) LabelSearch("LBL", label, MatchRule::kWholeLine);
}
