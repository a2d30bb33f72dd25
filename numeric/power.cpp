// Power: square-and-multiply for small integer exponents, e^(x ln b) beyond.
#include "numeric/power.h"

#include <cmath>

#include "contract/errors.h"

namespace {

bool IsInteger(float x) { return std::floor(x) == x; }

}  // namespace

Extended Power(float b, float x) {
  if (b < 0 && !IsInteger(x)) Raise(ErrorCode::kIllegalFunctionCall);
  // The zeroth power is decided before the base is looked at: 1 for any base, even a
  // not-a-number value, which has no other power.
  if (x == 0) return Extended(1);
  if (std::isnan(b)) Raise(ErrorCode::kIllegalFunctionCall);
  if (b == 0) {
    if (x > 0) return Wide(b);  // keeps the sign of the zero
    return ExtendedNaN();
  }
  Extended base = Wide(b);
  float ax = std::fabs(x);
  if (IsInteger(x) && ax < 65536.0f) {
    // Leaving the extended range is an overflow even when the reciprocal would bring
    // the value back.
    Extended p = SquareAndMultiply(base, static_cast<uint32_t>(ax));
    if (IsInfinite(p)) Raise(ErrorCode::kOverflow);
    if (x < 0) p = Extended(1) / p;
    return p;
  }
  Extended lx = Wide(x);
  if (IsInteger(x) && ax < 18446744073709551616.0f) {
    Extended r = Exp(lx * Log(Abs(base)));
    // Floats this large are odd only below 2^24; fmod is exact.
    bool odd = std::fmod(ax, 2.0f) == 1.0f;
    return b < 0 && odd ? -r : r;
  }
  if (b < 0) Raise(ErrorCode::kIllegalFunctionCall);
  return Exp(lx * Log(base));
}
