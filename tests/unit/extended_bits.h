// The hardware's long double and the software extended format, bit for bit (x86-64).
#pragma once
#include <cstdint>
#include <cstring>

#include "contract/soft_extended.h"

inline long double AsLongDouble(long double x) { return x; }

inline long double AsLongDouble(SoftExtended x) {
  long double h = 0;
  uint64_t sig = x.Significand();
  uint16_t se = x.SignExponent();
  std::memcpy(&h, &sig, sizeof sig);
  std::memcpy(reinterpret_cast<char*>(&h) + 8, &se, sizeof se);
  return h;
}

inline SoftExtended AsSoft(long double h) {
  uint64_t sig;
  uint16_t se;
  std::memcpy(&sig, &h, sizeof sig);
  std::memcpy(&se, reinterpret_cast<const char*>(&h) + 8, sizeof se);
  return SoftExtended::FromBits(se, sig);
}

// Both hold the same ten bytes.
inline bool SameBits(SoftExtended s, long double h) {
  SoftExtended t = AsSoft(h);
  return t.SignExponent() == s.SignExponent() && t.Significand() == s.Significand();
}
