// RandomState, DrawRandom, and the jump ahead that RSEED uses.
#include "numeric/random.h"

uint32_t RandomState = kRandomStart;

namespace {
constexpr uint32_t kMultiplier = 134775813u;
constexpr uint32_t kIncrement = 1u;
}  // namespace

float DrawRandom() {
  RandomState = RandomState * kMultiplier + kIncrement;  // unsigned: mod 2^32
  uint32_t l = RandomState >> 1;
  // The conversion rounds to nearest, ties to even; the scaling by 2^-31 is exact.
  return static_cast<float>(l) * 0x1p-31f;
}

void SkipDraws(uint64_t count) {
  // One step is s -> a*s + c. Composing the step with itself doubles the distance:
  // (a, c) -> (a*a, a*c + c). Apply the powers that make up count.
  uint32_t a = kMultiplier, c = kIncrement;
  uint32_t s = RandomState;
  while (count != 0) {
    if (count & 1u) s = a * s + c;
    c = a * c + c;
    a = a * a;
    count >>= 1;
  }
  RandomState = s;
}
