// The bits of 2/pi, pi/2 and ln 2 for the software extended format's functions.
#pragma once
#include <cstdint>

constexpr int kTwoOverPiWords = 262;  // enough for the largest extended exponent
extern const uint64_t kTwoOverPiBits[kTwoOverPiWords];

constexpr unsigned __int128 MakeU128(uint64_t hi, uint64_t lo) {
  return static_cast<unsigned __int128>(hi) << 64 | lo;
}
extern const unsigned __int128 kHalfPiBits;  // pi/2 rounded to 128 bits, times 2^127
extern const unsigned __int128 kLn2Bits;     // ln 2 rounded to 128 bits, times 2^128
