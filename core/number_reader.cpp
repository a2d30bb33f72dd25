// ReadNumber: digit passes with single-precision rounding after every step.
#include "core/number_reader.h"

#include <cmath>
#include <string>

#include "core/error.h"

long double PowerOfTen(unsigned k) {
  long double p = 10.0L;
  int top = 31;
  while (top > 0 && !(k >> top & 1u)) --top;
  for (int bit = top - 1; bit >= 0; --bit) {
    p = p * p;
    if (k >> bit & 1u) p = p * 10.0L;
  }
  return p;
}

namespace {

// Rounds an extended value to single precision; beyond the range is an overflow.
float Single(long double x) {
  float f = static_cast<float>(x);
  if (std::isinf(f)) Raise(6);
  return f;
}

// One digit pass over the reversed text: acc = sum of digit * 10^position. The digit
// value d persists across calls within one ReadNumber.
float DigitPass(std::string_view r, float& d) {
  float acc = 0.0f;
  for (size_t i = 1; i <= r.size(); ++i) {
    char c = r[i - 1];
    if (c >= '0' && c <= '9') d = static_cast<float>(c - '0');
    float p = Single(PowerOfTen(static_cast<unsigned>(i)));
    acc = Single(static_cast<long double>(p) * static_cast<long double>(d) + static_cast<long double>(acc));
  }
  return acc;
}

float IntegerReading(std::string_view s, float& d) {
  std::string r(s.rbegin(), s.rend());
  float acc = DigitPass(r, d);
  return Single(static_cast<long double>(acc) / 10.0L);
}

}  // namespace

float ReadNumber(std::string_view text) {
  std::string s(text);
  float sign = 1.0f;
  if (!s.empty() && s[0] == '-') {
    sign = -1.0f;
    s.erase(0, 1);
  }
  if (!s.empty() && s[0] == '.') s.insert(0, 1, '0');
  float d = 0.0f;
  float value;
  size_t point = s.find('.');
  if (point == std::string::npos) {
    value = IntegerReading(s, d);
  } else {
    std::string_view a = std::string_view(s).substr(0, point);
    std::string_view b = std::string_view(s).substr(point + 1);
    float ip = IntegerReading(a, d);
    std::string r(a.rbegin(), a.rend());
    r.append(b.rbegin(), b.rend());
    float acc = DigitPass(r, d);
    unsigned n = static_cast<unsigned>(r.size());
    acc = Single(static_cast<long double>(acc) / 10.0L);
    long double pn = PowerOfTen(n);
    acc = Single(static_cast<long double>(acc) / pn);
    acc = Single(static_cast<long double>(acc) - (1.0L / pn) * static_cast<long double>(ip));
    value = Single(static_cast<long double>(ip) + static_cast<long double>(acc));
  }
  return Single(static_cast<long double>(sign) * static_cast<long double>(value));
}
