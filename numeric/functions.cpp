// Numeric functions of a register, and the random-number commands.
#include <cmath>
#include <cstdint>

#include "core/commands.h"
#include "contract/errors.h"
#include "core/number_reader.h"
#include "core/state.h"
#include "core/words.h"
#include "contract/extended.h"
#include "numeric/random.h"
#include "numeric/rounding.h"

namespace {

// The function is computed only for a register that word 2 names, so a word naming
// none raises nothing and draws nothing. An error leaves the register as it was.
template <typename Fn>
void OnRegister(Fn fn) {
  int r = NumRegOf(WordOf(2));
  if (r < 0) return;
  reg.num[r] = StoreSingle(fn(Wide(reg.num[r])));
}

Extended Ln(Extended x) {
  if (!(x > 0)) Raise(ErrorCode::kIllegalFunctionCall);
  return Log(x);
}

}  // namespace

void CmdAbs() {
  int r = NumRegOf(WordOf(2));
  if (r < 0) return;
  reg.num[r] = std::fabs(reg.num[r]);  // clears the sign bit, of -0 too
}

void CmdInt() {
  OnRegister([](Extended x) { return Floor(x); });
}

// Halves go towards plus infinity: the fraction above the floor is compared with one
// half exactly (the subtraction is exact in the extended format).
void CmdRound() {
  OnRegister([](Extended x) {
    Extended f = Floor(x);
    return x - f >= Extended(0.5f) ? f + Extended(1) : f;
  });
}

// The extended-format functions reduce the argument exactly, so huge arguments get
// the sine of the value the register really holds.
void CmdSine() {
  OnRegister([](Extended x) { return Sine(x); });
}

void CmdCosine() {
  OnRegister([](Extended x) { return Cosine(x); });
}

void CmdTangent() {
  OnRegister([](Extended x) { return Tangent(x); });
}

void CmdLog() { OnRegister(Ln); }

// ln v comes first, then ln r, then the quotient: v <= 0 fails before r is looked at,
// and v = 1 fails with a division by zero only once ln r has succeeded.
void CmdBaselog() {
  std::string_view w2 = WordOf(2);
  float v = NumberWord(3);
  int r = NumRegOf(w2);
  if (r < 0) return;
  Extended lv = Ln(Wide(v));
  Extended lr = Ln(Wide(reg.num[r]));
  if (lv == 0) Raise(ErrorCode::kDivisionByZero);
  reg.num[r] = StoreSingle(lr / lv);
}

void CmdRand() {
  int r = NumRegOf(WordOf(2));
  if (r < 0) return;
  reg.num[r] = DrawRandom();
}

// Skips floor(n) draws for every count. The sequence repeats every 2^32 draws, so a
// count is only needed modulo 2^32: every single of 2^64 and above is a multiple of it.
void CmdRseed() {
  float n = NumberWord(2);
  if (!(n >= 1.0f)) return;
  if (n >= 0x1p64f) return;
  SkipDraws(static_cast<uint64_t>(std::floor(n)));
}
