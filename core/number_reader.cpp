// ReadNumber: digit passes with single-precision rounding after every step.
#include "core/number_reader.h"

#include <cmath>
#include <string>

#include "numeric/power.h"
#include "numeric/rounding.h"

Extended PowerOfTen(unsigned k) { return SquareAndMultiply(Extended(10), k); }

namespace {

// One digit pass over the reversed text: acc = sum of digit * 10^position. The digit
// value d persists across calls within one ReadNumber.
float DigitPass(std::string_view r, float& d) {
  float acc = 0.0f;
  for (size_t i = 1; i <= r.size(); ++i) {
    char c = r[i - 1];
    if (c >= '0' && c <= '9') d = static_cast<float>(c - '0');
    float p = StoreSingle(PowerOfTen(static_cast<unsigned>(i)));
    acc = StoreSingle(Wide(p) * Wide(d) + Wide(acc));
  }
  return acc;
}

float IntegerReading(std::string_view s, float& d) {
  std::string r(s.rbegin(), s.rend());
  float acc = DigitPass(r, d);
  return StoreSingle(Wide(acc) / Extended(10));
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
    acc = StoreSingle(Wide(acc) / Extended(10));
    Extended pn = PowerOfTen(n);
    acc = StoreSingle(Wide(acc) / pn);
    acc = StoreSingle(Wide(acc) - (Extended(1) / pn) * Wide(ip));
    value = StoreSingle(Wide(ip) + Wide(acc));
  }
  return StoreSingle(Wide(sign) * Wide(value));
}
