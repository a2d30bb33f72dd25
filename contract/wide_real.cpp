// WideReal: products, sums and quotients at 128 bits for the extended functions.
#include "contract/wide_real.h"

#include <utility>

#include "contract/soft_bits.h"

namespace {

constexpr u128 kLow = (static_cast<u128>(1) << 64) - 1;

WideReal Normalized(bool negative, int e, u128 m) {
  if (m == 0) return {};
  int lz = LeadingZeros(m);
  return {negative, e - lz, m << lz};
}

}  // namespace

WideReal WideOf(SoftExtended x) {
  bool negative = x.Negative();
  int biased = x.BiasedExponent();
  // A subnormal has the exponent of the smallest normal and no integer bit.
  int e = (biased == 0 ? 1 : biased) - 16383;
  return Normalized(negative, e, static_cast<u128>(x.Significand()) << 64);
}

WideReal WideOf(int64_t v) {
  uint64_t magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  return Normalized(v < 0, 127, magnitude);
}

WideReal WideMul(WideReal a, WideReal b) {
  if (a.m == 0 || b.m == 0) return {};
  u128 ah = a.m >> 64, al = a.m & kLow, bh = b.m >> 64, bl = b.m & kLow;
  u128 hl = ah * bl, lh = al * bh;
  u128 mid = (hl & kLow) + (lh & kLow) + ((al * bl) >> 64);
  u128 top = ah * bh + (hl >> 64) + (lh >> 64) + (mid >> 64);
  // top >= 2^126; one bit of the lower half fills the place a normalising shift opens.
  if (!(top >> 127)) return {a.negative != b.negative, a.e + b.e, top << 1 | ((mid & kLow) >> 63)};
  return {a.negative != b.negative, a.e + b.e + 1, top};
}

WideReal WideAdd(WideReal a, WideReal b) {
  if (b.m == 0) return a;
  if (a.m == 0) return b;
  if (b.e > a.e || (b.e == a.e && b.m > a.m)) std::swap(a, b);
  int d = a.e - b.e;
  u128 x = a.m >> 1;  // room for a carry
  u128 y = d >= 127 ? 0 : (b.m >> 1) >> d;
  u128 s = a.negative == b.negative ? x + y : x - y;
  return Normalized(a.negative, a.e + 1, s);
}

WideReal WideSub(WideReal a, WideReal b) {
  b.negative = !b.negative;
  return WideAdd(a, b);
}

WideReal WideDiv(WideReal a, WideReal b) {
  if (a.m == 0) return {};
  // Restoring division, one quotient bit a step, until the quotient has 128 bits; both
  // operands give up their last bit so that doubling the remainder cannot overflow.
  u128 r = a.m >> 1, d = b.m >> 1, q = 0;
  int steps = 0;
  while (!(q >> 127)) {
    q <<= 1;
    if (r >= d) {
      r -= d;
      q |= 1;
    }
    r <<= 1;
    ++steps;
  }
  return {a.negative != b.negative, a.e - b.e - steps + 128, q};
}
