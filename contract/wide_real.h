// WideReal: a 128-bit working precision for the software extended format's functions.
#pragma once
#include <cstdint>

#include "contract/soft_extended.h"

// +-m * 2^(e - 127) with the top bit of m set, or zero when m is 0. The exponent is an
// int, so nothing overflows or underflows on the way. Every operation truncates, with
// an error of a few units of 2^-127 relative to its result (to its larger operand for
// a sum): far below the format's 2^-64, so the final rounding is almost always the
// rounding of the exact value.
struct WideReal {
  bool negative = false;
  int e = 0;
  unsigned __int128 m = 0;
};

WideReal WideOf(SoftExtended x);  // exact; x finite
WideReal WideOf(int64_t v);       // exact
WideReal WideMul(WideReal a, WideReal b);
WideReal WideAdd(WideReal a, WideReal b);
WideReal WideSub(WideReal a, WideReal b);
WideReal WideDiv(WideReal a, WideReal b);  // b nonzero
inline WideReal WideScaled(WideReal a, int k) {  // a * 2^k
  a.e += k;
  return a;
}
inline SoftExtended Rounded(WideReal a) {  // once, to nearest, ties to even
  return a.m == 0 ? SoftExtended::FromBits(static_cast<uint16_t>(a.negative << 15), 0)
                  : SoftExtended::Round(a.negative, a.e, a.m, false);
}
