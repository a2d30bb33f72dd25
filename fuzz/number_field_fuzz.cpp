// Fuzz target: NumberField, the number GETNUM takes out of a typed line, checked against
// the C library's reading of the same decimal number where the rules make them agree.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/number_field.h"
#include "contract/extended.h"
#include "tests/unit/extended_bits.h"

namespace {

std::string_view line;

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "NumberField(\"%.*s\"): %s\n", static_cast<int>(line.size()), line.data(), what);
    std::abort();
  }
}

bool Digit(char c) { return c >= '0' && c <= '9'; }

// The decimal form at the front of s in the C library's spelling, with the exponent capped
// at 9999 as the field rule caps it; empty when no digit comes before the exponent.
std::string DecimalPrefix(std::string_view s, size_t& digits) {
  std::string out;
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) out += s[i++];
  bool point = false;
  digits = 0;
  for (; i < s.size(); ++i) {
    if (Digit(s[i])) {
      ++digits;
      out += s[i];
    } else if (s[i] == '.' && !point) {
      point = true;
      out += '.';
    } else {
      break;
    }
  }
  if (digits == 0) return {};
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
    size_t j = i + 1;
    bool neg = false;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) neg = s[j++] == '-';
    long ex = 0;
    while (j < s.size() && Digit(s[j])) ex = std::min(9999L, ex * 10 + (s[j++] - '0'));
    out += "E" + std::string(neg ? "-" : "") + std::to_string(ex);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  line = std::string_view(reinterpret_cast<const char*>(data), size);
  // The field's value in the interpreter's own type; compared with the C library's
  // reading through the hardware type that holds the same bits.
  Extended field = NumberField(line);
  long double v = AsLongDouble(field);
  Check(!IsNotANumber(field) && !IsInfinite(field), "not a finite value");
  Check(std::fabs(v) <= 0x1p127L || std::fabs(v) < 1e4932L, "beyond the cap");

  size_t skip = line.find_first_not_of(" \t\n");
  std::string_view rest = skip == std::string_view::npos ? std::string_view{} : line.substr(skip);
  // Leading blanks, tabs and line feeds are skipped.
  Extended unblanked = NumberField(rest);
  Check(unblanked == field || (IsNotANumber(field) && IsNotANumber(unblanked)), "leading blanks count");

  if (!rest.empty() && rest[0] == '&') {
    Check(v == std::nearbyint(v) && v >= -32768 && v <= 32767, "prefixed form not a 16-bit whole number");
    return 0;
  }
  size_t digits;
  std::string dec = DecimalPrefix(rest, digits);
  if (dec.empty()) {
    Check(v == 0, "no digit but not 0");
    return 0;
  }
  long double ref = std::strtold(dec.c_str(), nullptr);
  long double a = std::fabs(ref);
  // Near the two limits the C library and the extended scaling may fall on either side.
  if (!std::isfinite(ref) || a >= 1e4931L) {
    if (!std::isfinite(ref) || a >= 1.01e4932L) Check(std::fabs(v) == 0x1p127L, "huge value not capped at 2^127");
    return 0;
  }
  if (a < 1e-4900L) return 0;
  // Eighteen significant digits are kept; the scaling rounds a few times more.
  long double tol = digits > 18 ? 1e-17L : 1e-18L;
  Check(std::fabs(v - ref) <= a * tol * 100, "value differs from the decimal number");
  if (digits <= 18 && dec.find_first_of(".E") == std::string::npos) Check(v == ref, "whole number not exact");
  return 0;
}
