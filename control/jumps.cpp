// GOTO, and the conditional jumps IF (numeric register) and IFSTR (string register).
#include <optional>
#include <string_view>

#include "control/label_search.h"
#include "core/commands.h"
#include "core/decoded_line.h"
#include "core/number_reader.h"
#include "core/state.h"
#include "core/words.h"

// Each command's body is written once, over its operands: taken from the statement by the
// general handler, or held by a decoded line whose words were worked out once (every
// operand word there, the numbers read without an error), for its prepared form.

namespace {

constexpr const Jump& kGoto = JumpOf(CmdGoto);
constexpr const Jump& kIf = JumpOf(CmdIf);
constexpr const Jump& kIfstr = JumpOf(CmdIfstr);

std::string_view TakeGotoLabel() { return WordOf(kGoto.label_word); }
std::string_view HeldGotoLabel() { return PreparedLine().Word(kGoto.label_word); }

template <std::string_view (*Label)()>
void Goto() {
  LabelSearch(kGoto, Label());
}

struct IfOperands {
  int r;  // the register word 2 selects by number, or -1
  float value;
  std::string_view label;
};

IfOperands TakeIf() {
  // Every operand is taken before anything is tested, so a missing label always fails.
  WordOf(2);  // the register, read as a number below
  WordOf(3);  // the value
  std::string_view label = WordOf(kIf.label_word);
  float value = NumberWord(3);
  return {NumRegByNumber(NumberWord(2)), value, label};
}

IfOperands HeldIf() {
  const DecodedLine& c = PreparedLine();
  return {c.fast_reg, c.fast_value, c.Word(kIf.label_word)};
}

template <IfOperands (*Operands)()>
void If() {
  IfOperands o = Operands();
  // Exact equality in single precision; +0 equals -0.
  if (o.r >= 0 && reg.num[o.r] == o.value) LabelSearch(kIf, o.label);
}

struct IfstrOperands {
  int r;  // the string register of word 2, or -1
  std::string_view label;
};

IfstrOperands TakeIfstr() {
  std::string_view name = WordOf(2);
  std::string_view label = WordOf(kIfstr.label_word);
  return {StrRegOf(name), label};
}

IfstrOperands HeldIfstr() {
  const DecodedLine& c = PreparedLine();
  return {c.fast_reg, c.Word(kIfstr.label_word)};
}

template <IfstrOperands (*Operands)()>
void Ifstr() {
  IfstrOperands o = Operands();
  // Everything after the blank that follows the label in the normal form of the line,
  // with the blank WordOf appended: empty, or ending in exactly one blank.
  std::string_view text = TextFrom(o.label.size() + 10);
  if (o.r >= 0 && reg.str[o.r] == text) LabelSearch(kIfstr, o.label);
}

}  // namespace

void CmdGoto() { Goto<TakeGotoLabel>(); }
void CmdIf() { If<TakeIf>(); }
void CmdIfstr() { Ifstr<TakeIfstr>(); }

void PreparedGoto() { Goto<HeldGotoLabel>(); }
void PreparedIf() { If<HeldIf>(); }
void PreparedIfstr() { Ifstr<HeldIfstr>(); }

Handler PrepareGoto(DecodedLine& c) { return c.blanks >= 2 ? PreparedGoto : nullptr; }

Handler PrepareIf(DecodedLine& c) {
  if (c.blanks < 4) return nullptr;  // a missing word: error 5 on the general path
  std::optional<float> value = ProbeNumber(c.Word(3));
  std::optional<float> number = ProbeNumber(c.Word(2));
  if (!value || !number) return nullptr;  // the error is raised when the statement runs
  c.fast_value = *value;
  c.fast_reg = static_cast<int8_t>(NumRegByNumber(*number));
  return PreparedIf;
}

Handler PrepareIfstr(DecodedLine& c) {
  if (c.blanks < 3) return nullptr;  // a missing word: error 5 on the general path
  c.fast_reg = static_cast<int8_t>(StrRegOf(c.Word(2)));
  return PreparedIfstr;
}
