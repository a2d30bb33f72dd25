// Extended: the one choice of the 64-bit-significand format that every operation uses.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "contract/soft_extended.h"

// Natively the hardware's long double is that format. WebAssembly's long double is a
// 128-bit format that would round differently, so there (and in a native build made
// to check it, with RGS_SOFT_EXTENDED) the software type computes the same bits.
#if defined(__wasm__) || defined(RGS_SOFT_EXTENDED)
using Extended = SoftExtended;
// The quiet not-a-number with only the integer and quiet bits set, positive.
inline Extended ExtendedNaN() { return SoftExtended::FromBits(0x7FFF, 0xC000000000000000ULL); }

template <typename Op>
[[gnu::noinline]] float SingleOfExtendedSlow(float a, float b, Op op) {
  return static_cast<float>(op(Extended(a), Extended(b)));
}
// op (one of + - * /) of two singles in the extended format, rounded to single. Where the
// single format's own operation gives a finite result, that is the same bits: for finite
// operands it is the exact result rounded to single, and so is the extended format's
// rounding followed by the single's, since a format of more than twice the single's
// precision (64 bits against 24) rounds first without moving where the second rounding
// lands; the only finite result of an infinite operand, a finite value over an infinity,
// is the same signed zero either way. Anything else (an overflow, an infinity, a
// not-a-number, whose bits are the extended format's own) takes the software format.
template <typename Op>
inline float SingleOfExtended(float a, float b, Op op) {
  float f = op(a, b);
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  if ((bits & 0x7F800000u) != 0x7F800000u) return f;  // not an infinity or a not-a-number
  return SingleOfExtendedSlow(a, b, op);
}
#else
using Extended = long double;
inline Extended ExtendedNaN() { return std::numeric_limits<long double>::quiet_NaN(); }

// op (one of + - * /) of two singles in the extended format, rounded to single: the
// compiler already gives this as the single format's own operation, which is the same.
template <typename Op>
inline float SingleOfExtended(float a, float b, Op op) {
  return static_cast<float>(op(static_cast<long double>(a), static_cast<long double>(b)));
}
#endif

// The same operations under the same names for both types; the software type declares
// its own in soft_extended.h.
inline bool IsNotANumber(long double x) { return std::isnan(x); }
inline bool IsInfinite(long double x) { return std::isinf(x); }
inline long double Abs(long double x) { return std::fabs(x); }
inline long double Floor(long double x) { return std::floor(x); }
inline long double Log(long double x) { return std::log(x); }
inline long double Exp(long double x) { return std::exp(x); }
inline long double Sine(long double x) { return std::sin(x); }
inline long double Cosine(long double x) { return std::cos(x); }
inline long double Tangent(long double x) { return std::tan(x); }

// A single widened exactly.
inline Extended Wide(float f) { return static_cast<Extended>(f); }

// base^n for n >= 1 by the binary method, left to right: start with base; for each bit
// of n below the leading one, square, then multiply by base if the bit is 1. Every
// product is rounded to the extended format. Once a product has overflowed to an
// infinity every later one is infinite too, so the result says whether any did.
inline Extended SquareAndMultiply(Extended base, uint32_t n) {
  if (n == 0) return Extended(1);
  int top = 31;
  while (!(n >> top & 1u)) --top;
  Extended p = base;
  for (int bit = top - 1; bit >= 0; --bit) {
    p = p * p;
    if (n >> bit & 1u) p = p * base;
  }
  return p;
}
