// Power: square-and-multiply for small integer exponents, e^(x ln b) beyond.
#include "numeric/power.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "core/error.h"

namespace {

bool IsInteger(float x) { return std::floor(x) == x; }

// One product of the square-and-multiply chain; leaving the extended range is an
// overflow even when a later reciprocal would bring the value back.
long double Checked(long double p) {
  if (std::isinf(p)) Raise(6);
  return p;
}

}  // namespace

long double Power(float b, float x) {
  // A not-a-number base has no power at all, not even the zeroth.
  if (std::isnan(b)) Raise(5);
  if (b < 0 && !IsInteger(x)) Raise(5);
  if (x == 0) return 1.0L;
  if (b == 0) {
    if (x > 0) return static_cast<long double>(b);  // keeps the sign of the zero
    return std::numeric_limits<long double>::quiet_NaN();
  }
  long double base = static_cast<long double>(b);
  float ax = std::fabs(x);
  if (IsInteger(x) && ax < 65536.0f) {
    auto n = static_cast<uint32_t>(ax);
    int top = 31;
    while (!(n >> top & 1u)) --top;
    long double p = base;
    for (int bit = top - 1; bit >= 0; --bit) {
      p = Checked(p * p);
      if (n >> bit & 1u) p = Checked(p * base);
    }
    if (x < 0) p = 1.0L / p;
    return p;
  }
  long double lx = static_cast<long double>(x);
  if (IsInteger(x) && ax < 18446744073709551616.0f) {
    long double r = std::exp(lx * std::log(std::fabs(base)));
    // Floats this large are odd only below 2^24; fmod is exact.
    bool odd = std::fmod(ax, 2.0f) == 1.0f;
    return b < 0 && odd ? -r : r;
  }
  if (b < 0) Raise(5);
  return std::exp(lx * std::log(base));
}
