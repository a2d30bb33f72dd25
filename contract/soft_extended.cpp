// SoftExtended: rounding, the four operations, comparisons and conversions.
#include "contract/soft_extended.h"

#include <utility>

#include "contract/soft_bits.h"

namespace {

constexpr int kBias = 16383;
constexpr int kMaxBiased = 0x7FFF;

// The result of an invalid operation: the negative quiet not-a-number with only the
// integer and quiet bits set.
SoftExtended Indefinite() { return SoftExtended::FromBits(0xFFFF, kTop | kQuiet); }

SoftExtended Infinity(bool negative) {
  return SoftExtended::FromBits(static_cast<uint16_t>(negative << 15 | kMaxBiased), kTop);
}

SoftExtended Zero(bool negative) { return SoftExtended::FromBits(static_cast<uint16_t>(negative << 15), 0); }

enum class Kind { kZero, kFinite, kInfinite, kNaN, kUnsupported };

// A value taken apart: a finite nonzero value is sig * 2^(e - 63) with sig's top bit set.
struct Parts {
  Kind kind;
  bool negative;
  int e;
  uint64_t sig;
};

Parts Unpack(SoftExtended x) {
  Parts p{Kind::kFinite, x.Negative(), 0, x.Significand()};
  int biased = x.BiasedExponent();
  if (biased == kMaxBiased) {
    if (!(p.sig & kTop)) p.kind = Kind::kUnsupported;  // pseudo-infinity or pseudo-NaN
    else p.kind = (p.sig << 1) ? Kind::kNaN : Kind::kInfinite;
  } else if (biased == 0) {
    // Subnormal (and the pseudo-subnormal with the integer bit set): 2^-16382 scale.
    if (p.sig == 0) {
      p.kind = Kind::kZero;
    } else {
      int lz = __builtin_clzll(p.sig);
      p.sig <<= lz;
      p.e = 1 - kBias - lz;
    }
  } else if (!(p.sig & kTop)) {
    p.kind = Kind::kUnsupported;  // an unnormal: the hardware refuses it
  } else {
    p.e = biased - kBias;
  }
  return p;
}

bool IsNaNKind(Kind k) { return k == Kind::kNaN || k == Kind::kUnsupported; }

// The hardware's choice between not-a-number operands: an unsupported encoding makes
// the operation invalid; otherwise the larger significand wins (the positive one on a
// tie), made quiet.
SoftExtended PickNaN(SoftExtended a, const Parts& pa, SoftExtended b, const Parts& pb) {
  if (pa.kind == Kind::kUnsupported || pb.kind == Kind::kUnsupported) return Indefinite();
  SoftExtended pick;
  if (pa.kind != Kind::kNaN) pick = b;
  else if (pb.kind != Kind::kNaN) pick = a;
  else if (a.Significand() != b.Significand()) pick = a.Significand() > b.Significand() ? a : b;
  else pick = a.Negative() ? b : a;
  return SoftExtended::FromBits(pick.SignExponent(), pick.Significand() | kQuiet);
}

// Adds magnitudes (or subtracts when `subtract`) of two finite nonzero values.
SoftExtended AddFinite(Parts a, Parts b, bool subtract) {
  b.negative = b.negative != subtract;
  // a is the operand of larger magnitude.
  if (b.e > a.e || (b.e == a.e && b.sig > a.sig)) std::swap(a, b);
  // Both significands start one place below the top, leaving room for a carry; b is
  // shifted right with every dropped bit kept as a sticky lowest bit.
  u128 x = static_cast<u128>(a.sig) << 63;
  u128 y = static_cast<u128>(b.sig) << 63;
  int d = a.e - b.e;
  if (d > 0) {
    if (d >= 127) {
      y = 1;
    } else {
      u128 lost = y & ((static_cast<u128>(1) << d) - 1);
      y = y >> d | (lost != 0);
    }
  }
  u128 s = a.negative == b.negative ? x + y : x - y;
  if (s == 0) return Zero(false);  // exact cancellation gives +0
  int lz = LeadingZeros(s);
  return SoftExtended::Round(a.negative, a.e + 1 - lz, s << lz, false);
}

SoftExtended Sum(SoftExtended a, SoftExtended b, bool subtract) {
  Parts pa = Unpack(a), pb = Unpack(b);
  if (IsNaNKind(pa.kind) || IsNaNKind(pb.kind)) return PickNaN(a, pa, b, pb);
  bool b_negative = pb.negative != subtract;
  if (pa.kind == Kind::kInfinite) {
    if (pb.kind == Kind::kInfinite && b_negative != pa.negative) return Indefinite();
    return a;
  }
  if (pb.kind == Kind::kInfinite) return Infinity(b_negative);
  if (pb.kind == Kind::kZero) {
    if (pa.kind == Kind::kZero) return Zero(pa.negative && b_negative);
    return SoftExtended::Round(pa.negative, pa.e, static_cast<u128>(pa.sig) << 64, false);
  }
  if (pa.kind == Kind::kZero) return SoftExtended::Round(b_negative, pb.e, static_cast<u128>(pb.sig) << 64, false);
  return AddFinite(pa, pb, subtract);
}

// -1, 0 or 1 for a < b, a == b, a > b; 2 when unordered.
int Compare(SoftExtended a, SoftExtended b) {
  Parts pa = Unpack(a), pb = Unpack(b);
  if (IsNaNKind(pa.kind) || IsNaNKind(pb.kind)) return 2;
  if (pa.kind == Kind::kZero && pb.kind == Kind::kZero) return 0;
  // Order the magnitudes: zero < finite < infinite, then by exponent and significand.
  auto rank = [](const Parts& p) { return p.kind == Kind::kZero ? 0 : p.kind == Kind::kFinite ? 1 : 2; };
  auto magnitude = [&](const Parts& p, const Parts& q) {
    if (rank(p) != rank(q)) return rank(p) < rank(q) ? -1 : 1;
    if (p.kind != Kind::kFinite || (p.e == q.e && p.sig == q.sig)) return 0;
    if (p.e != q.e) return p.e < q.e ? -1 : 1;
    return p.sig < q.sig ? -1 : 1;
  };
  bool na = pa.kind != Kind::kZero && pa.negative;
  bool nb = pb.kind != Kind::kZero && pb.negative;
  if (na != nb) return na ? -1 : 1;
  int m = magnitude(pa, pb);
  return na ? -m : m;
}

}  // namespace

SoftExtended SoftExtended::Round(bool negative, int e, u128 sig, bool sticky) {
  int biased = e + kBias;
  // Drop the low `drop` bits of sig and round on them: 64 for a normal result, which
  // keeps 64 bits, more for a subnormal one, whose last bit stands for 2^-16445.
  int drop = biased >= 1 ? 64 : 64 + 1 - biased;
  if (drop > 128) return Zero(negative);  // below half the smallest subnormal
  u128 kept = drop == 128 ? 0 : sig >> drop;
  u128 rest = drop == 128 ? sig : sig & ((static_cast<u128>(1) << drop) - 1);
  u128 half = static_cast<u128>(1) << (drop - 1);
  if (rest > half || (rest == half && (sticky || (kept & 1)))) ++kept;
  if (biased >= 1) {
    if (kept >> 64) {  // rounded up to the next power of two
      kept >>= 1;
      ++biased;
    }
    if (biased >= kMaxBiased) return Infinity(negative);
    return FromBits(static_cast<uint16_t>(negative << 15 | biased), static_cast<uint64_t>(kept));
  }
  // A subnormal that rounded up to 2^-16382 is the smallest normal value.
  auto bits = static_cast<uint64_t>(kept);
  return FromBits(static_cast<uint16_t>(static_cast<uint64_t>(negative) << 15 | bits >> 63), bits);
}

SoftExtended::SoftExtended(int v) : SoftExtended(static_cast<int64_t>(v)) {}

SoftExtended::SoftExtended(int64_t v) {
  uint64_t magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  *this = SoftExtended(magnitude);
  if (v < 0) se_ |= 0x8000;
}

SoftExtended::SoftExtended(uint64_t v) {
  if (v == 0) return;
  int lz = __builtin_clzll(v);
  sig_ = v << lz;
  se_ = static_cast<uint16_t>(kBias + 63 - lz);
}

SoftExtended::SoftExtended(float v) {
  uint32_t bits;
  __builtin_memcpy(&bits, &v, sizeof bits);
  auto sign = static_cast<uint16_t>(bits >> 31 << 15);
  int biased = static_cast<int>(bits >> 23 & 0xFF);
  uint64_t fraction = bits & 0x7FFFFF;
  if (biased == 0xFF) {
    se_ = sign | kMaxBiased;
    sig_ = kTop | fraction << 40;
    if (fraction) sig_ |= kQuiet;
  } else if (biased == 0) {
    if (fraction == 0) {
      se_ = sign;
      return;
    }
    int lz = __builtin_clzll(fraction);  // at least 41: the fraction has 23 bits
    sig_ = fraction << lz;
    se_ = static_cast<uint16_t>(sign | (kBias - 126 - (lz - 40)));
  } else {
    sig_ = kTop | fraction << 40;
    se_ = static_cast<uint16_t>(sign | (biased - 127 + kBias));
  }
}

SoftExtended::operator float() const {
  Parts p = Unpack(*this);
  uint32_t sign = static_cast<uint32_t>(p.negative) << 31;
  uint32_t bits = 0;
  switch (p.kind) {
    case Kind::kUnsupported:
      bits = 0xFFC00000u;
      break;
    case Kind::kNaN:
      bits = sign | 0x7FC00000u | static_cast<uint32_t>(p.sig >> 40 & 0x3FFFFF);
      break;
    case Kind::kInfinite:
      bits = sign | 0x7F800000u;
      break;
    case Kind::kZero:
      bits = sign;
      break;
    case Kind::kFinite: {
      int biased = p.e + 127;
      // Keep 24 bits for a normal single, fewer for a subnormal one (last bit 2^-149).
      int drop = biased >= 1 ? 40 : 40 + 1 - biased;
      if (drop > 64) {
        bits = sign;
        break;
      }
      uint64_t kept = drop == 64 ? 0 : p.sig >> drop;
      uint64_t rest = drop == 64 ? p.sig : p.sig & ((uint64_t{1} << drop) - 1);
      uint64_t half = uint64_t{1} << (drop - 1);
      if (rest > half || (rest == half && (kept & 1))) ++kept;
      if (biased >= 1) {
        if (kept >> 24) {
          kept >>= 1;
          ++biased;
        }
        bits = biased >= 0xFF ? sign | 0x7F800000u
                              : sign | static_cast<uint32_t>(biased) << 23 | static_cast<uint32_t>(kept & 0x7FFFFF);
      } else {
        bits = sign | static_cast<uint32_t>(kept);  // a carry into bit 23 is the smallest normal
      }
      break;
    }
  }
  float f;
  __builtin_memcpy(&f, &bits, sizeof f);
  return f;
}

SoftExtended::operator int64_t() const {
  Parts p = Unpack(*this);
  if (p.kind == Kind::kZero) return 0;
  if (p.kind != Kind::kFinite || p.e > 63) return INT64_MIN;
  if (p.e < 0) return 0;
  uint64_t magnitude = p.sig >> (63 - p.e);
  if (p.negative) return magnitude > kTop ? INT64_MIN : static_cast<int64_t>(0 - magnitude);
  return magnitude >= kTop ? INT64_MIN : static_cast<int64_t>(magnitude);
}

SoftExtended operator+(SoftExtended a, SoftExtended b) { return Sum(a, b, false); }
SoftExtended operator-(SoftExtended a, SoftExtended b) { return Sum(a, b, true); }

SoftExtended operator*(SoftExtended a, SoftExtended b) {
  Parts pa = Unpack(a), pb = Unpack(b);
  if (IsNaNKind(pa.kind) || IsNaNKind(pb.kind)) return PickNaN(a, pa, b, pb);
  bool negative = pa.negative != pb.negative;
  if (pa.kind == Kind::kInfinite || pb.kind == Kind::kInfinite) {
    if (pa.kind == Kind::kZero || pb.kind == Kind::kZero) return Indefinite();
    return Infinity(negative);
  }
  if (pa.kind == Kind::kZero || pb.kind == Kind::kZero) return Zero(negative);
  u128 product = static_cast<u128>(pa.sig) * pb.sig;  // exact, 127 or 128 bits
  int lz = LeadingZeros(product);
  return SoftExtended::Round(negative, pa.e + pb.e + 1 - lz, product << lz, false);
}

SoftExtended operator/(SoftExtended a, SoftExtended b) {
  Parts pa = Unpack(a), pb = Unpack(b);
  if (IsNaNKind(pa.kind) || IsNaNKind(pb.kind)) return PickNaN(a, pa, b, pb);
  bool negative = pa.negative != pb.negative;
  if (pa.kind == Kind::kInfinite) return pb.kind == Kind::kInfinite ? Indefinite() : Infinity(negative);
  if (pb.kind == Kind::kInfinite) return Zero(negative);
  if (pb.kind == Kind::kZero) return pa.kind == Kind::kZero ? Indefinite() : Infinity(negative);
  if (pa.kind == Kind::kZero) return Zero(negative);
  // Two 64-bit quotient digits: the first has its top bit set by the choice of shift.
  int shift = pa.sig >= pb.sig ? 63 : 64;
  u128 numerator = static_cast<u128>(pa.sig) << shift;
  u128 q1 = numerator / pb.sig;
  u128 r = numerator % pb.sig;
  u128 q2 = (r << 64) / pb.sig;
  r = (r << 64) % pb.sig;
  return SoftExtended::Round(negative, pa.e - pb.e - shift + 63, q1 << 64 | q2, r != 0);
}

bool operator==(SoftExtended a, SoftExtended b) { return Compare(a, b) == 0; }
bool operator<(SoftExtended a, SoftExtended b) { return Compare(a, b) == -1; }

bool IsNotANumber(SoftExtended x) { return IsNaNKind(Unpack(x).kind); }
bool IsInfinite(SoftExtended x) { return Unpack(x).kind == Kind::kInfinite; }

SoftExtended Abs(SoftExtended x) { return SoftExtended::FromBits(x.SignExponent() & 0x7FFF, x.Significand()); }

SoftExtended Floor(SoftExtended x) {
  Parts p = Unpack(x);
  if (p.kind == Kind::kUnsupported) return Indefinite();
  if (p.kind == Kind::kNaN) return SoftExtended::FromBits(x.SignExponent(), x.Significand() | kQuiet);
  if (p.kind != Kind::kFinite || p.e >= 63) return x;
  if (p.e < 0) return p.negative ? SoftExtended(-1) : Zero(false);
  uint64_t fraction_mask = (uint64_t{1} << (63 - p.e)) - 1;
  SoftExtended whole = SoftExtended::Round(p.negative, p.e, static_cast<u128>(p.sig & ~fraction_mask) << 64, false);
  if (p.negative && (p.sig & fraction_mask)) return whole - SoftExtended(1);
  return whole;
}
