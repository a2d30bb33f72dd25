// SoftExtended: the 80-bit extended format (64-bit significand) computed in software.
#pragma once
#include <cstdint>

// A value laid out as the PC's extended format: a sign, a 15-bit biased exponent and a
// 64-bit significand whose top bit is the explicit integer bit. Every operation gives
// what the hardware gives with precision control at 64 bits and rounding to nearest,
// ties to even: the same value, the same infinities, subnormals and not-a-number bits.
class SoftExtended {
 public:
  constexpr SoftExtended() = default;  // +0
  SoftExtended(int v);                 // exact; implicit so that `x == 0` reads plainly
  explicit SoftExtended(int64_t v);
  explicit SoftExtended(uint64_t v);
  explicit SoftExtended(float v);  // exact; a signalling not-a-number is made quiet

  // Rounded to nearest, ties to even; out of range gives an infinity.
  explicit operator float() const;
  // Truncated towards zero; out of range or not a number gives INT64_MIN.
  explicit operator int64_t() const;

  static SoftExtended FromBits(uint16_t sign_exponent, uint64_t significand) {
    SoftExtended x;
    x.se_ = sign_exponent;
    x.sig_ = significand;
    return x;
  }
  // The value sig * 2^(e - 127) with sig's top bit set, rounded once to the format;
  // `sticky` says that nonzero bits below sig were dropped. Too large gives an
  // infinity, too small a subnormal or zero.
  static SoftExtended Round(bool negative, int e, unsigned __int128 sig, bool sticky);

  uint16_t SignExponent() const { return se_; }
  uint64_t Significand() const { return sig_; }
  bool Negative() const { return se_ >> 15; }
  int BiasedExponent() const { return se_ & 0x7FFF; }

  friend SoftExtended operator+(SoftExtended a, SoftExtended b);
  friend SoftExtended operator-(SoftExtended a, SoftExtended b);
  friend SoftExtended operator*(SoftExtended a, SoftExtended b);
  friend SoftExtended operator/(SoftExtended a, SoftExtended b);
  // Flips the sign bit, of zeros and not-a-number values too.
  friend SoftExtended operator-(SoftExtended a) { return FromBits(a.se_ ^ 0x8000u, a.sig_); }

  friend bool operator==(SoftExtended a, SoftExtended b);
  friend bool operator<(SoftExtended a, SoftExtended b);
  friend bool operator!=(SoftExtended a, SoftExtended b) { return !(a == b); }
  friend bool operator>(SoftExtended a, SoftExtended b) { return b < a; }
  friend bool operator<=(SoftExtended a, SoftExtended b) { return a < b || a == b; }
  friend bool operator>=(SoftExtended a, SoftExtended b) { return b < a || a == b; }

 private:
  uint64_t sig_ = 0;
  uint16_t se_ = 0;
};

bool IsNotANumber(SoftExtended x);  // also the encodings the hardware rejects
bool IsInfinite(SoftExtended x);
SoftExtended Abs(SoftExtended x);
SoftExtended Floor(SoftExtended x);

// The functions, each close to the exact value rounded once (see soft_functions.cpp).
SoftExtended Log(SoftExtended x);
SoftExtended Exp(SoftExtended x);
SoftExtended Sine(SoftExtended x);
SoftExtended Cosine(SoftExtended x);
SoftExtended Tangent(SoftExtended x);
