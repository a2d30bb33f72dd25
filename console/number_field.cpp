// NumberField: prefixed 16-bit forms and the decimal form with its 18-digit integer.
#include "console/number_field.h"

#include <cmath>
#include <cstdint>

#include "core/number_reader.h"

namespace {

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 99;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The text after "&": base letter, digits, 16 bits taken as signed.
Extended Prefixed(std::string_view s, size_t i) {
  unsigned base = 8;
  if (i < s.size()) {
    char c = s[i];
    if (c == 'H' || c == 'h') base = 16, ++i;
    else if (c == 'O' || c == 'o' || c == 'Q' || c == 'q') ++i;
    else if (c == 'B' || c == 'b') base = 2, ++i;
  }
  uint32_t v = 0;
  bool any = false;
  for (; i < s.size(); ++i) {
    int d = DigitValue(s[i]);
    if (d >= static_cast<int>(base)) break;
    any = true;
    v = v * base + static_cast<uint32_t>(d);
    if (v > 65535) return Extended(0);  // further digits only make it larger
  }
  if (!any) return Extended(0);
  return Extended(v >= 32768 ? static_cast<int32_t>(v) - 65536 : static_cast<int32_t>(v));
}

// M * 10^k in the extended format; k is at most a few thousand either way.
Extended Scale(uint64_t m, int k) {
  Extended x = static_cast<Extended>(m);
  if (k > 0) return x * PowerOfTen(static_cast<unsigned>(k));
  // 10^4932 is the largest power of ten the extended format holds, so a deeper
  // division is done in two steps.
  while (k < 0) {
    int step = k < -4932 ? 4932 : -k;
    x = x / PowerOfTen(static_cast<unsigned>(step));
    k += step;
  }
  return x;
}

}  // namespace

Extended NumberField(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n')) ++i;
  if (i < s.size() && s[i] == '&') return Prefixed(s, i + 1);

  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';

  // Mantissa: up to 18 digits from the first non-zero one form the integer m; the
  // decimal scale counts the places the point and any dropped digits stand for.
  uint64_t m = 0;
  int kept = 0;
  int scale = 0;
  bool any = false, point = false;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (c == '.') {
      if (point) break;
      point = true;
      continue;
    }
    if (!IsDigit(c)) break;
    any = true;
    if (kept == 0 && c == '0') {
      if (point) --scale;  // a leading zero after the point moves the first digit right
      continue;
    }
    if (kept < 18) {
      m = m * 10 + static_cast<uint64_t>(c - '0');
      ++kept;
      if (point) --scale;
    } else if (!point) {
      ++scale;  // a dropped digit before the point still counts for the magnitude
    }
  }
  if (!any) return Extended(0);

  int exponent = 0;
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
    ++i;
    bool eneg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) eneg = s[i++] == '-';
    for (; i < s.size() && IsDigit(s[i]); ++i) {
      exponent = exponent * 10 + (s[i] - '0');
      if (exponent > 9999) exponent = 9999;
    }
    if (eneg) exponent = -exponent;
  }

  Extended v = Extended(0);
  if (m != 0) {
    // The number written lies in [10^(kept-1+k), 10^(kept+k)).
    int k = scale + exponent;
    if (kept - 1 + k >= 4932) v = Wide(0x1p127f);
    else if (kept + k > -4933) v = Scale(m, k);
  }
  return negative ? -v : v;
}
