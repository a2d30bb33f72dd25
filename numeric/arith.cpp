// Register arithmetic with a literal value, and register-to-register operations.
#include <optional>

#include "core/commands.h"
#include "contract/errors.h"
#include "core/linecode.h"
#include "core/number_reader.h"
#include "core/state.h"
#include "core/words.h"
#include "contract/extended.h"
#include "numeric/power.h"
#include "numeric/rounding.h"

namespace {

// The shared shape of INC, DEC, MUL, DIV and EXP: word 2 names the register, word 3
// is the value. The value is read before the register word is looked at, so its
// errors come even when no register is named. An error leaves the register as it was.
template <typename Op>
void WithLiteral(Op op) {
  std::string_view w2 = WordOf(2);
  float v = NumberWord(3);
  int r = NumRegOf(w2);
  if (r < 0) return;
  reg.num[r] = StoreSingle(op(reg.num[r], v));
}

// ADDREG, SUBREG, MULREG and DIVREG: the second register's value is copied first and
// written back last, so naming one register twice leaves it as it was. With either
// word naming no register the statement has nothing to combine and changes nothing.
// Words 2 and 3 as two numeric registers; false when either names none.
bool TwoRegisters(int& a, int& b) {
  std::string_view w2 = WordOf(2);
  std::string_view w3 = WordOf(3);
  a = NumRegOf(w2);
  b = NumRegOf(w3);
  return a >= 0 && b >= 0;
}

template <typename Op>
void RegisterPair(Op op) {
  int a, b;
  if (!TwoRegisters(a, b)) return;
  float operand_copy = reg.num[b];
  reg.num[a] = StoreSingle(op(reg.num[a], operand_copy));
  reg.num[b] = operand_copy;
}

// A decoded line with both operand words, whose value reads without an error, runs
// prepared: its register and value were worked out when the line was decoded. Only
// the blank that taking word 2 appends is left to do.
bool PrepareLiteral(LineCode& c) {
  if (c.blanks < 3) return false;  // a missing word: error 5 on the general path
  std::optional<float> value = ProbeNumber(c.Word(3));
  if (!value) return false;  // the error is raised when the statement runs
  c.fast_value = *value;
  c.fast_reg = static_cast<int8_t>(NumRegOf(c.Word(2)));
  return true;
}

template <typename Op>
void PreparedLiteral(Op op) {
  Statement& s = StatementText;
  s.len = s.length_with_blank;
  const LineCode* c = s.code;
  if (c->fast_reg >= 0) reg.num[c->fast_reg] = StoreSingle(op(reg.num[c->fast_reg], c->fast_value));
}

Extended Quotient(float a, float b) {
  if (b == 0) Raise(11);
  return Wide(a) / Wide(b);
}

Extended Sum(float r, float v) { return Wide(r) + Wide(v); }
Extended Difference(float r, float v) { return Wide(r) - Wide(v); }
Extended Product(float r, float v) { return Wide(r) * Wide(v); }

void PreparedSet() {
  Statement& s = StatementText;
  s.len = s.length_with_blank;
  if (s.code->fast_reg >= 0) reg.num[s.code->fast_reg] = s.code->fast_value;
}
// ADDREG, SUBREG, MULREG and DIVREG prepared: both register words were looked up once.
template <typename Op>
void PreparedPair(Op op) {
  Statement& s = StatementText;
  s.len = s.length_with_blank;
  const LineCode* c = s.code;
  int a = c->fast_reg, b = c->fast_other_reg;
  if (a < 0 || b < 0) return;
  float operand_copy = reg.num[b];
  reg.num[a] = StoreSingle(op(reg.num[a], operand_copy));
  reg.num[b] = operand_copy;
}

bool PreparePair(LineCode& c) {
  if (c.blanks < 3) return false;  // a missing word: error 5 on the general path
  c.fast_reg = static_cast<int8_t>(NumRegOf(c.Word(2)));
  c.fast_other_reg = static_cast<int8_t>(NumRegOf(c.Word(3)));
  return true;
}

void PreparedAddreg() { PreparedPair(Sum); }
void PreparedSubreg() { PreparedPair(Difference); }
void PreparedMulreg() { PreparedPair(Product); }
void PreparedDivreg() { PreparedPair(Quotient); }

void PreparedInc() { PreparedLiteral(Sum); }
void PreparedDec() { PreparedLiteral(Difference); }
void PreparedMul() { PreparedLiteral(Product); }
void PreparedDiv() { PreparedLiteral(Quotient); }

}  // namespace

Handler PrepareSet(LineCode& c) { return PrepareLiteral(c) ? PreparedSet : nullptr; }
Handler PrepareInc(LineCode& c) { return PrepareLiteral(c) ? PreparedInc : nullptr; }
Handler PrepareDec(LineCode& c) { return PrepareLiteral(c) ? PreparedDec : nullptr; }
Handler PrepareMul(LineCode& c) { return PrepareLiteral(c) ? PreparedMul : nullptr; }
Handler PrepareDiv(LineCode& c) { return PrepareLiteral(c) ? PreparedDiv : nullptr; }
Handler PrepareAddreg(LineCode& c) { return PreparePair(c) ? PreparedAddreg : nullptr; }
Handler PrepareSubreg(LineCode& c) { return PreparePair(c) ? PreparedSubreg : nullptr; }
Handler PrepareMulreg(LineCode& c) { return PreparePair(c) ? PreparedMulreg : nullptr; }
Handler PrepareDivreg(LineCode& c) { return PreparePair(c) ? PreparedDivreg : nullptr; }

void CmdSet() {
  std::string_view w2 = WordOf(2);
  float v = NumberWord(3);
  if (int r = NumRegOf(w2); r >= 0) reg.num[r] = v;
}

void CmdInc() { WithLiteral(Sum); }

void CmdDec() { WithLiteral(Difference); }

void CmdMul() { WithLiteral(Product); }

void CmdDiv() { WithLiteral(Quotient); }

void CmdExp() { WithLiteral(Power); }

void CmdNeg() {
  int r = NumRegOf(WordOf(2));
  if (r < 0) return;
  // -1 x r is -r for every number. Written as the negation, a not-a-number keeps one
  // sign in both extended formats: compilers turn the product into a negation anyway.
  reg.num[r] = StoreSingle(-Wide(reg.num[r]));
}

void CmdAddreg() {
  RegisterPair([](float a, float b) { return Wide(a) + Wide(b); });
}

void CmdSubreg() {
  RegisterPair([](float a, float b) { return Wide(a) - Wide(b); });
}

void CmdMulreg() {
  RegisterPair([](float a, float b) { return Wide(a) * Wide(b); });
}

void CmdDivreg() { RegisterPair(Quotient); }

// COPY and SWAP move bits, never values through arithmetic, so -0 and not-a-number
// patterns arrive unchanged. A word that names no register makes the statement a no-op.
void CmdCopy() {
  int a, b;
  if (!TwoRegisters(a, b)) return;
  reg.num[b] = reg.num[a];
}

void CmdSwap() {
  int a, b;
  if (!TwoRegisters(a, b)) return;
  float x = reg.num[a];
  float y = reg.num[b];
  reg.num[a] = y;
  reg.num[b] = x;
}
