// Storing an extended-format result into a single-precision register.
#pragma once
#include <cmath>

#include "contract/errors.h"
#include "contract/extended.h"

// Rounds x once to single precision (nearest, ties to even, gradual underflow).
// A finite x beyond the largest finite single rounds to an infinity: error 6.
// A not-a-number x passes through unchanged.
inline float StoreSingle(Extended x) {
  float f = static_cast<float>(x);
  if (std::isinf(f)) Raise(ErrorCode::kOverflow);
  return f;
}

// a op b for two singles (op one of + - * /) in the extended format, stored as
// StoreSingle stores it: SingleOfExtended's short way where there is one.
template <typename Op>
inline float RoundedOnce(float a, float b, Op op) {
  float f = SingleOfExtended(a, b, op);
  if (std::isinf(f)) Raise(ErrorCode::kOverflow);
  return f;
}
