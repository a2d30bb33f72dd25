// Register arithmetic with a literal value, and register-to-register operations.
#include <optional>

#include "core/commands.h"
#include "contract/errors.h"
#include "core/decoded_line.h"
#include "core/number_reader.h"
#include "core/state.h"
#include "core/words.h"
#include "contract/extended.h"
#include "numeric/power.h"
#include "numeric/rounding.h"

// Each command's body is written once, over its operands: taken from the statement by the
// general handler, or held by a decoded line whose words were worked out once (every
// operand word there, the value read without an error), for its prepared form.

namespace {

// INC, DEC, MUL, DIV, SET and EXP: word 2 names the register, word 3 is the value.
struct RegisterAndValue {
  int r;  // -1 when word 2 names no numeric register
  float v;
};

// The value is read before the register word is looked at, so its errors come even when
// no register is named.
RegisterAndValue TakeRegisterAndValue() {
  std::string_view w2 = WordOf(2);
  float v = NumberWord(3);
  return {NumRegOf(w2), v};
}

RegisterAndValue HeldRegisterAndValue() {
  const DecodedLine& c = PreparedLine();
  return {c.fast_reg, c.fast_value};
}

bool PrepareRegisterAndValue(DecodedLine& c) {
  if (c.blanks < 3) return false;  // a missing word: error 5 on the general path
  std::optional<float> value = ProbeNumber(c.Word(3));
  if (!value) return false;  // the error is raised when the statement runs
  c.fast_value = *value;
  c.fast_reg = static_cast<int8_t>(NumRegOf(c.Word(2)));
  return true;
}

// ADDREG, SUBREG, MULREG and DIVREG: two numeric registers, words 2 and 3.
struct TwoRegisters {
  int a, b;  // -1 where a word names no numeric register
};

TwoRegisters TakeTwoRegisters() {
  std::string_view w2 = WordOf(2);
  std::string_view w3 = WordOf(3);
  return {NumRegOf(w2), NumRegOf(w3)};
}

TwoRegisters HeldTwoRegisters() {
  const DecodedLine& c = PreparedLine();
  return {c.fast_reg, c.fast_other_reg};
}

bool PrepareTwoRegisters(DecodedLine& c) {
  if (c.blanks < 3) return false;  // a missing word: error 5 on the general path
  c.fast_reg = static_cast<int8_t>(NumRegOf(c.Word(2)));
  c.fast_other_reg = static_cast<int8_t>(NumRegOf(c.Word(3)));
  return true;
}

// Each operation of two singles, rounded once to single precision.
float Quotient(float a, float b) {
  if (b == 0) Raise(ErrorCode::kDivisionByZero);
  return RoundedOnce(a, b, [](auto x, auto y) { return x / y; });
}
float Sum(float a, float b) { return RoundedOnce(a, b, [](auto x, auto y) { return x + y; }); }
float Difference(float a, float b) { return RoundedOnce(a, b, [](auto x, auto y) { return x - y; }); }
float Product(float a, float b) { return RoundedOnce(a, b, [](auto x, auto y) { return x * y; }); }
float Exponent(float b, float x) { return StoreSingle(Power(b, x)); }

// The register combined with the value; an error leaves it as it was.
template <RegisterAndValue (*Operands)(), float (*Op)(float, float)>
void WithLiteral() {
  RegisterAndValue o = Operands();
  if (o.r < 0) return;
  reg.num[o.r] = Op(reg.num[o.r], o.v);
}

template <RegisterAndValue (*Operands)()>
void Set() {
  RegisterAndValue o = Operands();
  if (o.r >= 0) reg.num[o.r] = o.v;
}

// The second register's value is copied first and written back last, so naming one
// register twice leaves it as it was. With either word naming no register the statement
// has nothing to combine and changes nothing.
template <TwoRegisters (*Operands)(), float (*Op)(float, float)>
void RegisterPair() {
  TwoRegisters o = Operands();
  if (o.a < 0 || o.b < 0) return;
  float operand_copy = reg.num[o.b];
  reg.num[o.a] = Op(reg.num[o.a], operand_copy);
  reg.num[o.b] = operand_copy;
}

}  // namespace

void CmdSet() { Set<TakeRegisterAndValue>(); }
void CmdInc() { WithLiteral<TakeRegisterAndValue, Sum>(); }
void CmdDec() { WithLiteral<TakeRegisterAndValue, Difference>(); }
void CmdMul() { WithLiteral<TakeRegisterAndValue, Product>(); }
void CmdDiv() { WithLiteral<TakeRegisterAndValue, Quotient>(); }
void CmdExp() { WithLiteral<TakeRegisterAndValue, Exponent>(); }
void CmdAddreg() { RegisterPair<TakeTwoRegisters, Sum>(); }
void CmdSubreg() { RegisterPair<TakeTwoRegisters, Difference>(); }
void CmdMulreg() { RegisterPair<TakeTwoRegisters, Product>(); }
void CmdDivreg() { RegisterPair<TakeTwoRegisters, Quotient>(); }

void PreparedSet() { Set<HeldRegisterAndValue>(); }
void PreparedInc() { WithLiteral<HeldRegisterAndValue, Sum>(); }
void PreparedDec() { WithLiteral<HeldRegisterAndValue, Difference>(); }
void PreparedMul() { WithLiteral<HeldRegisterAndValue, Product>(); }
void PreparedDiv() { WithLiteral<HeldRegisterAndValue, Quotient>(); }
void PreparedAddreg() { RegisterPair<HeldTwoRegisters, Sum>(); }
void PreparedSubreg() { RegisterPair<HeldTwoRegisters, Difference>(); }
void PreparedMulreg() { RegisterPair<HeldTwoRegisters, Product>(); }
void PreparedDivreg() { RegisterPair<HeldTwoRegisters, Quotient>(); }

Handler PrepareSet(DecodedLine& c) { return PrepareRegisterAndValue(c) ? PreparedSet : nullptr; }
Handler PrepareInc(DecodedLine& c) { return PrepareRegisterAndValue(c) ? PreparedInc : nullptr; }
Handler PrepareDec(DecodedLine& c) { return PrepareRegisterAndValue(c) ? PreparedDec : nullptr; }
Handler PrepareMul(DecodedLine& c) { return PrepareRegisterAndValue(c) ? PreparedMul : nullptr; }
Handler PrepareDiv(DecodedLine& c) { return PrepareRegisterAndValue(c) ? PreparedDiv : nullptr; }
Handler PrepareAddreg(DecodedLine& c) { return PrepareTwoRegisters(c) ? PreparedAddreg : nullptr; }
Handler PrepareSubreg(DecodedLine& c) { return PrepareTwoRegisters(c) ? PreparedSubreg : nullptr; }
Handler PrepareMulreg(DecodedLine& c) { return PrepareTwoRegisters(c) ? PreparedMulreg : nullptr; }
Handler PrepareDivreg(DecodedLine& c) { return PrepareTwoRegisters(c) ? PreparedDivreg : nullptr; }

void CmdNeg() {
  int r = NumRegOf(WordOf(2));
  if (r < 0) return;
  // -1 x r is -r for every number. Written as the negation, a not-a-number keeps one
  // sign in both extended formats: compilers turn the product into a negation anyway.
  reg.num[r] = StoreSingle(-Wide(reg.num[r]));
}

// COPY and SWAP move bits, never values through arithmetic, so -0 and not-a-number
// patterns arrive unchanged. A word that names no register makes the statement a no-op.
void CmdCopy() {
  TwoRegisters o = TakeTwoRegisters();
  if (o.a < 0 || o.b < 0) return;
  reg.num[o.b] = reg.num[o.a];
}

void CmdSwap() {
  TwoRegisters o = TakeTwoRegisters();
  if (o.a < 0 || o.b < 0) return;
  float x = reg.num[o.a];
  float y = reg.num[o.b];
  reg.num[o.a] = y;
  reg.num[o.b] = x;
}
