// ReadNumber: digit passes with single-precision rounding after every step.
#include "core/number_reader.h"

#include <cmath>
#include <optional>
#include <string>

#include "contract/errors.h"
#include "contract/extended.h"

Extended PowerOfTen(unsigned k) { return SquareAndMultiply(Extended(10), k); }

namespace {

// The rounding to single precision after every step, as StoreSingle does it, except that
// a value out of range is noted rather than raised: the probe below must not throw.
struct Rounder {
  bool overflow = false;
  float operator()(Extended x) {
    float f = static_cast<float>(x);
    if (std::isinf(f)) overflow = true;
    return f;
  }
};

// One digit pass over the reversed text: acc = sum of digit * 10^position. The digit
// value d persists across calls within one ReadNumber.
float DigitPass(std::string_view r, float& d, Rounder& single) {
  float acc = 0.0f;
  for (size_t i = 1; i <= r.size(); ++i) {
    char c = r[i - 1];
    if (c >= '0' && c <= '9') d = static_cast<float>(c - '0');
    float p = single(PowerOfTen(static_cast<unsigned>(i)));
    acc = single(Wide(p) * Wide(d) + Wide(acc));
    if (single.overflow) break;  // the reading has failed: the rest cannot matter
  }
  return acc;
}

float IntegerReading(std::string_view s, float& d, Rounder& single) {
  std::string r(s.rbegin(), s.rend());
  float acc = DigitPass(r, d, single);
  return single(Wide(acc) / Extended(10));
}

}  // namespace

std::optional<float> ProbeNumber(std::string_view text) {
  Rounder single;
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
    value = IntegerReading(s, d, single);
  } else {
    std::string_view a = std::string_view(s).substr(0, point);
    std::string_view b = std::string_view(s).substr(point + 1);
    float ip = IntegerReading(a, d, single);
    std::string r(a.rbegin(), a.rend());
    r.append(b.rbegin(), b.rend());
    float acc = DigitPass(r, d, single);
    unsigned n = static_cast<unsigned>(r.size());
    acc = single(Wide(acc) / Extended(10));
    Extended pn = PowerOfTen(n);
    acc = single(Wide(acc) / pn);
    acc = single(Wide(acc) - (Extended(1) / pn) * Wide(ip));
    value = single(Wide(ip) + Wide(acc));
  }
  value = single(Wide(sign) * Wide(value));
  if (single.overflow) return std::nullopt;
  return value;
}

float ReadNumber(std::string_view text) {
  std::optional<float> value = ProbeNumber(text);
  if (!value) Raise(ErrorCode::kOverflow);
  return *value;
}
