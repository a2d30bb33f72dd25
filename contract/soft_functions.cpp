// Log, Exp, Sine, Cosine and Tangent of the software extended format.
#include <array>
#include <cstddef>
#include <optional>

#include "contract/soft_bits.h"
#include "contract/soft_constants.h"
#include "contract/soft_extended.h"
#include "contract/wide_real.h"

// Each function reduces its argument exactly or to 2^-113 or better, evaluates a
// series in 128-bit working precision, and rounds once. The results are the exactly
// rounded values (for the logarithm, of the hardware library's formula) except where
// the exact value lies within about 2^-50 of an extended rounding boundary; the
// special values follow the hardware's library.

namespace {

const WideReal kHalfPi{false, 0, kHalfPiBits};
const WideReal kLn2{false, -1, kLn2Bits};
const WideReal kLn2Rounded{false, -1, static_cast<u128>(0xB17217F7D1CF79ACULL) << 64};  // ln 2 to 64 bits
const WideReal kOne = WideOf(int64_t{1});

SoftExtended Quieted(SoftExtended x) { return SoftExtended::FromBits(x.SignExponent(), x.Significand() | kQuiet); }
SoftExtended NaNOf(bool negative) {
  return SoftExtended::FromBits(static_cast<uint16_t>(negative << 15 | 0x7FFF), kTop | kQuiet);
}
bool Unsupported(SoftExtended x) {
  return IsNotANumber(x) && !(x.Significand() & kTop && x.BiasedExponent() == 0x7FFF);
}

// 1/1, 1/2, 1/3, ... 1/kTerms as working values, and the factorials' reciprocals.
constexpr int kTerms = 64;
struct Reciprocals {
  std::array<WideReal, kTerms + 1> of{};
  std::array<WideReal, kTerms + 1> factorial{};
  Reciprocals() {
    factorial[0] = kOne;
    for (int k = 1; k <= kTerms; ++k) {
      of[static_cast<size_t>(k)] = WideDiv(kOne, WideOf(int64_t{k}));
      factorial[static_cast<size_t>(k)] = WideMul(factorial[static_cast<size_t>(k - 1)], of[static_cast<size_t>(k)]);
    }
  }
};
const Reciprocals& Table() {
  static const Reciprocals table;
  return table;
}
const WideReal& Recip(int k) { return Table().of[static_cast<size_t>(k)]; }
const WideReal& InverseFactorial(int k) { return Table().factorial[static_cast<size_t>(k)]; }

// ln f for f in [sqrt(1/2), sqrt(2)]: 2 atanh(s) with s = (f - 1)/(f + 1), |s| < 0.172.
WideReal LogNearOne(WideReal f) {
  WideReal s = WideDiv(WideSub(f, kOne), WideAdd(f, kOne));
  WideReal s2 = WideMul(s, s);
  WideReal t = Recip(53);
  for (int k = 51; k >= 1; k -= 2) t = WideAdd(Recip(k), WideMul(s2, t));
  return WideScaled(WideMul(s, t), 1);
}

// e^r for |r| < 0.35: the series of r / 256, squared eight times.
WideReal ExpSmall(WideReal r) {
  WideReal x = WideScaled(r, -8);
  WideReal p = InverseFactorial(14);
  for (int k = 13; k >= 0; --k) p = WideAdd(InverseFactorial(k), WideMul(x, p));
  for (int i = 0; i < 8; ++i) p = WideMul(p, p);
  return p;
}

// 1/n! - r2/(n+2)! + r2^2/(n+4)! - ... for n = last % 2, to the term of 1/last!, by
// Horner's rule from that last term.
WideReal AlternatingSeries(WideReal r2, int last) {
  WideReal p = InverseFactorial(last);
  for (int k = last - 2; k >= 0; k -= 2) {
    p.negative = !p.negative;
    p = WideAdd(InverseFactorial(k), WideMul(r2, p));
  }
  return p;
}

// sin r and cos r for |r| <= pi/4, by their series.
WideReal SineSeries(WideReal r) { return WideMul(r, AlternatingSeries(WideMul(r, r), 37)); }
WideReal CosineSeries(WideReal r) { return AlternatingSeries(WideMul(r, r), 38); }

// A 320-bit unsigned number, least significant word first.
using Long = std::array<uint64_t, 5>;

// 64 bits of n from bit `low` up; bits outside n are zero.
uint64_t WordAt(const Long& n, int low) {
  if (low <= -64 || low >= 320) return 0;
  if (low < 0) return n[0] << -low;
  auto i = static_cast<size_t>(low / 64);
  int shift = low % 64;
  uint64_t v = n[i] >> shift;
  if (shift && i + 1 < n.size()) v |= n[i + 1] << (64 - shift);
  return v;
}

// 128 bits of n from bit `low` up.
u128 BitsAt(const Long& n, int low) { return static_cast<u128>(WordAt(n, low + 64)) << 64 | WordAt(n, low); }

// Clears the bits of n from `point` up.
void KeepBelow(Long& n, int point) {
  for (size_t i = 0; i < n.size(); ++i) {
    int base = static_cast<int>(i) * 64;
    if (base >= point) n[i] = 0;
    else if (point - base < 64) n[i] &= (uint64_t{1} << (point - base)) - 1;
  }
}

// 64 bits of 2/pi from bit `first` after the point (bit 1 is the first).
uint64_t TwoOverPiAt(int first) {
  int word = (first - 1) / 64, shift = (first - 1) % 64;
  uint64_t hi = kTwoOverPiBits[word];
  if (shift == 0) return hi;
  return hi << shift | kTwoOverPiBits[word + 1] >> (64 - shift);
}

// |x| = r + q * pi/2 with |r| <= pi/4 (nearly), for finite |x| >= pi/4. x * 2/pi is
// formed exactly from the bits of 2/pi that matter modulo 4, with 190 bits or more
// after the point, so r is right to 2^-110 relative even at the closest approach of an
// extended value to a multiple of pi/2.
WideReal Reduced(SoftExtended x, int& q) {
  uint64_t m = x.Significand();
  int e = x.BiasedExponent() - 16383 - 63;  // |x| = m * 2^e
  // Bits of 2/pi with index i <= e - 2 add multiples of 4 and are left out.
  int first = e >= 2 ? e - 1 : 1;
  Long product{};
  uint64_t carry = 0;
  for (int w = 0; w < 4; ++w) {  // product = m * (256 bits of 2/pi from `first`)
    u128 p = static_cast<u128>(m) * TwoOverPiAt(first + 64 * (3 - w)) + carry;
    product[static_cast<size_t>(w)] = static_cast<uint64_t>(p);
    carry = static_cast<uint64_t>(p >> 64);
  }
  product[4] = carry;
  int point = first + 255 - e;  // x * 2/pi = product / 2^point
  q = static_cast<int>(BitsAt(product, point) & 3);
  // The fraction below the point, as a signed value in [-1/2, 1/2).
  Long fraction = product;
  KeepBelow(fraction, point);
  bool negative = BitsAt(fraction, point - 128) >> 127;
  if (negative) {
    ++q;
    uint64_t borrow = 0;  // fraction := 2^point - fraction
    for (auto& w : fraction) {
      u128 d = static_cast<u128>(0) - w - borrow;
      w = static_cast<uint64_t>(d);
      borrow = static_cast<uint64_t>(d >> 64) & 1;
    }
    KeepBelow(fraction, point);
  }
  int top = point - 1;
  while (top >= 0 && !BitsAt(fraction, top - 127)) top -= 128;
  if (top < 0) return {};
  top -= LeadingZeros(BitsAt(fraction, top - 127));
  WideReal f{negative, top - point, BitsAt(fraction, top - 127)};
  return WideMul(f, kHalfPi);
}

// |x| = r + q pi/2, directly for |x| below pi/4.
WideReal Angle(SoftExtended magnitude, int& q) {
  q = 0;
  if (magnitude < SoftExtended::FromBits(0x3FFE, 0xC90FDAA22168C234ULL)) return WideOf(magnitude);
  return Reduced(magnitude, q);
}

// sin(r + q pi/2).
WideReal SineInQuadrant(WideReal r, int q) {
  WideReal v = q & 1 ? CosineSeries(r) : SineSeries(r);
  if (q & 2) v.negative = !v.negative;
  return v;
}

// What sine, cosine and tangent give where the operand's kind alone decides: an invalid
// result for an encoding the hardware rejects and for an infinity, the operand made quiet
// for a not-a-number; nothing for a finite operand.
std::optional<SoftExtended> TrigOfNonFinite(SoftExtended x) {
  if (Unsupported(x)) return NaNOf(true);
  if (IsNotANumber(x)) return Quieted(x);
  if (IsInfinite(x)) return NaNOf(true);
  return std::nullopt;
}

// An odd function's value at x from its value v at |x|, rounded once.
SoftExtended OddRounded(SoftExtended x, WideReal v) {
  if (x.Negative()) v.negative = !v.negative;
  return Rounded(v);
}

}  // namespace

SoftExtended Log(SoftExtended x) {
  if (Unsupported(x)) return NaNOf(true);
  if (IsNotANumber(x)) return Quieted(x);
  if (x == 0) return SoftExtended::FromBits(0xFFFF, kTop);  // -infinity
  if (x < 0) return NaNOf(false);
  if (IsInfinite(x)) return x;
  WideReal w = WideOf(x);
  int k = w.e;
  w.e = 0;  // the significand, in [1, 2)
  if (w.m > (static_cast<u128>(0xB504F333F9DE6484ULL) << 64)) {  // above sqrt(2)
    w.e = -1;
    ++k;
  }
  // The hardware library forms ln x as log2(x) times ln 2 rounded to the format, in
  // one rounding: so does this, to give its results.
  WideReal ln = WideAdd(WideMul(WideOf(int64_t{k}), kLn2), LogNearOne(w));
  return Rounded(WideMul(WideDiv(ln, kLn2), kLn2Rounded));
}

SoftExtended Exp(SoftExtended x) {
  // The library takes a pseudo-infinity or pseudo-NaN by its exponent, as an infinity.
  if (Unsupported(x) && x.BiasedExponent() == 0x7FFF) {
    return x.Negative() ? SoftExtended() : SoftExtended::FromBits(0x7FFF, kTop);
  }
  if (Unsupported(x)) return NaNOf(true);
  if (IsNotANumber(x)) return Quieted(x);
  if (IsInfinite(x)) return x.Negative() ? SoftExtended() : x;
  // e^x leaves the format's range above 11357 and rounds to zero below -11400.
  if (x > SoftExtended(11357)) return SoftExtended::FromBits(0x7FFF, kTop);
  if (x < SoftExtended(-11400)) return SoftExtended();
  // x = n ln 2 + r: e^x = 2^n e^r.
  WideReal w = WideOf(x);
  WideReal n_estimate = WideMul(w, WideDiv(kOne, kLn2));
  auto n = static_cast<int64_t>(Floor(Rounded(n_estimate) + SoftExtended(0.5f)));
  WideReal r = WideSub(w, WideMul(WideOf(n), kLn2));
  return Rounded(WideScaled(ExpSmall(r), static_cast<int>(n)));
}

SoftExtended Sine(SoftExtended x) {
  if (std::optional<SoftExtended> fixed = TrigOfNonFinite(x)) return *fixed;
  if (x == 0) return x;
  int q;
  WideReal r = Angle(Abs(x), q);
  return OddRounded(x, SineInQuadrant(r, q));
}

SoftExtended Cosine(SoftExtended x) {
  if (std::optional<SoftExtended> fixed = TrigOfNonFinite(x)) return *fixed;
  int q;
  WideReal r = Angle(Abs(x), q);
  return Rounded(SineInQuadrant(r, q + 1));
}

SoftExtended Tangent(SoftExtended x) {
  if (std::optional<SoftExtended> fixed = TrigOfNonFinite(x)) return *fixed;
  if (x == 0) return x;
  int q;
  WideReal r = Angle(Abs(x), q);
  return OddRounded(x, WideDiv(SineInQuadrant(r, q), SineInQuadrant(r, q + 1)));
}
