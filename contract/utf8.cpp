// UTF-8: reading one character from the front of a buffer.
#include "contract/utf8.h"

Utf8Read ReadUtf8(const uint8_t* p, size_t n) {
  uint8_t b = p[0];
  if (b < 0x80) return {Utf8Read::kChar, 1, b};
  size_t len = 0;
  uint8_t lo = 0x80, hi = 0xBF;  // the range of the second byte
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3;
    if (b == 0xE0) lo = 0xA0;  // below: overlong
    if (b == 0xED) hi = 0x9F;  // above: surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4;
    if (b == 0xF0) lo = 0x90;  // below: overlong
    if (b == 0xF4) hi = 0x8F;  // above: past U+10FFFF
  } else {
    return {Utf8Read::kInvalid, 1, 0};  // a continuation byte, or a lead no character has
  }
  char32_t cp = b & (0x7F >> len);
  for (size_t i = 1; i < len; ++i) {
    if (i >= n) return {Utf8Read::kCut, n, 0};
    if (p[i] < (i == 1 ? lo : 0x80) || p[i] > (i == 1 ? hi : 0xBF)) return {Utf8Read::kInvalid, i, 0};
    cp = cp << 6 | (p[i] & 0x3Fu);
  }
  return {Utf8Read::kChar, len, cp};
}
