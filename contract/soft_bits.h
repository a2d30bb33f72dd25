// The bits that the software extended format's operations and its functions share: the 128-bit word, the top and quiet bits.
#pragma once
#include <cstdint>

using u128 = unsigned __int128;

constexpr uint64_t kTop = uint64_t{1} << 63;    // the explicit integer bit of the significand
constexpr uint64_t kQuiet = uint64_t{1} << 62;  // the bit that makes a not-a-number quiet

// Leading zero bits of a nonzero 128-bit word.
inline int LeadingZeros(u128 v) {
  auto hi = static_cast<uint64_t>(v >> 64);
  if (hi) return __builtin_clzll(hi);
  return 64 + __builtin_clzll(static_cast<uint64_t>(v));
}
