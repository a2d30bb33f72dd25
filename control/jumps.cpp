// GOTO, and the conditional jumps IF (numeric register) and IFSTR (string register).
#include <optional>
#include <string_view>

#include "control/label_search.h"
#include "core/commands.h"
#include "contract/errors.h"
#include "core/linecode.h"
#include "core/number_reader.h"
#include "core/state.h"
#include "core/words.h"

namespace {

// Prepared forms of decoded lines: with every operand word there and the numbers read
// without an error, the register and value are worked out once; the statement only
// appends the blank that taking its words would, tests and jumps.
void PreparedGoto() {
  Statement& s = StatementText;
  s.len = s.length_with_blank;
  LabelSearch("LBL", s.code->Word(2), MatchRule::kWholeLine);
}

void PreparedIf() {
  Statement& s = StatementText;
  s.len = s.length_with_blank;
  const LineCode* c = s.code;
  if (c->fast_reg >= 0 && reg.num[c->fast_reg] == c->fast_value)
    LabelSearch("LBL", c->Word(4), MatchRule::kWholeLine);
}

void PreparedIfstr() {
  Statement& s = StatementText;
  s.len = s.length_with_blank;
  const LineCode* c = s.code;
  std::string_view label = c->Word(3);
  std::string_view text = TextFrom(label.size() + 10);
  if (c->fast_reg >= 0 && reg.str[c->fast_reg] == text) LabelSearch("LBL", label, MatchRule::kWholeLine);
}

}  // namespace

Handler PrepareIfstr(LineCode& c) {
  if (c.blanks < 3) return nullptr;  // a missing word: error 5 on the general path
  c.fast_reg = static_cast<int8_t>(StrRegOf(c.Word(2)));
  return PreparedIfstr;
}

Handler PrepareGoto(LineCode& c) { return c.blanks >= 2 ? PreparedGoto : nullptr; }

Handler PrepareIf(LineCode& c) {
  if (c.blanks < 4) return nullptr;  // a missing word: error 5 on the general path
  std::optional<float> value = ProbeNumber(c.Word(3));
  std::optional<float> number = ProbeNumber(c.Word(2));
  if (!value || !number) return nullptr;  // the error is raised when the statement runs
  c.fast_value = *value;
  c.fast_reg = static_cast<int8_t>(NumRegByNumber(*number));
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
