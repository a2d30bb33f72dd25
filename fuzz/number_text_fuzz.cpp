// Fuzz target: NumberText on every single-precision bit pattern (four input bytes).
// Checks the text against digits worked out independently from the value's exact decimal
// expansion, and reads fixed-notation texts back with ReadNumber.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "contract/errors.h"
#include "core/number_reader.h"
#include "numeric/number_text.h"

namespace {

float value;

void Check(bool ok, const char* what, const std::string& text) {
  if (!ok) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    std::fprintf(stderr, "NumberText(%08X) = \"%s\": %s\n", bits, text.c_str(), what);
    std::abort();
  }
}

// Seven digits and the exponent E (value = 0.d1...d7 x 10^E) by the rounding rule: the
// exact value to 18 significant digits, ties to even (printf is exact for these), then
// the eighth digit rounds the seventh up when it is 5 or more.
void Expected(float a, std::string& digits, int& e) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.17e", static_cast<double>(a));  // d.ddddddddddddddddde+XX
  std::string d = std::string(1, buf[0]) + std::string(buf + 2, 6);
  char eighth = buf[8];
  e = std::atoi(std::strchr(buf, 'e') + 1) + 1;
  if (eighth >= '5') {
    int i = 6;
    while (i >= 0 && d[static_cast<size_t>(i)] == '9') d[static_cast<size_t>(i--)] = '0';
    if (i < 0) {
      d = "1000000";
      ++e;
    } else {
      ++d[static_cast<size_t>(i)];
    }
  }
  while (d.size() > 1 && d.back() == '0') d.pop_back();
  digits = d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size != 4) return 0;
  std::memcpy(&value, data, 4);
  std::string text;
  try {
    text = NumberText(value);
  } catch (const RunError& e) {
    Check(e.code == 6 && !std::isfinite(value), "raised an error for a finite value", "");
    return 0;
  }
  Check(std::isfinite(value), "no error 6 for an infinity or not-a-number", text);
  Check(text.size() >= 2 && text.size() <= 13, "length outside 2 to 13", text);
  Check(text[0] == (value < 0 ? '-' : ' '), "sign character", text);
  std::string body = text.substr(1);
  if (value == 0) {
    Check(text == " 0", "zero", text);
    return 0;
  }

  // Split the body into its digits, the position of the point and the exponent.
  size_t epos = body.find('E');
  std::string mant = body.substr(0, epos);
  Check(mant.find_first_not_of("0123456789.") == std::string::npos, "stray character", text);
  Check(mant.find('.') == mant.rfind('.'), "two points", text);
  size_t point = mant.find('.');
  std::string digits = mant;
  if (point != std::string::npos) {
    digits.erase(point, 1);
    Check(mant.back() != '0' && mant.back() != '.', "trailing zero or point after the point", text);
  }
  int lead = static_cast<int>(digits.find_first_not_of('0'));
  Check(lead >= 0, "no significant digit", text);
  std::string sig = digits.substr(static_cast<size_t>(lead));
  while (sig.size() > 1 && sig.back() == '0') sig.pop_back();
  int intlen = static_cast<int>(point == std::string::npos ? mant.size() : point);
  int e = intlen - lead;  // value = 0.sig x 10^e in fixed notation
  if (epos != std::string::npos) {
    Check(intlen == 1 && lead == 0, "exponent form not d.ddd", text);
    std::string ex = body.substr(epos + 1);
    Check(ex.size() >= 2 && (ex[0] == '+' || ex[0] == '-') && ex[1] != '0' &&
              ex.find_first_not_of("0123456789", 1) == std::string::npos,
          "exponent part", text);
    e = std::atoi(ex.c_str()) + 1;
  } else {
    Check(point == std::string::npos || point == 0 || mant[0] != '0', "leading zero before the point", text);
  }

  std::string want;
  int want_e;
  Expected(std::fabs(value), want, want_e);
  Check(sig == want && e == want_e, ("digits, expected " + want + " x 10^" + std::to_string(want_e)).c_str(), text);
  int k = static_cast<int>(want.size());
  bool fixed = want_e <= 7 && k - want_e <= 7;
  Check(fixed == (epos == std::string::npos), "fixed or exponent notation", text);

  if (fixed) {
    // Read back without the sign blank, which the reader would take as a digit position.
    std::string numeral = value < 0 ? text : body;
    float back = ReadNumber(numeral);
    float a = std::fabs(value);
    if (a == std::nearbyint(a) && a <= 3355443) {
      Check(back == value, "whole number did not read back exactly", text);
    } else {
      // Seven significant digits (half a unit in the seventh) and a few roundings of the reader.
      double err = std::fabs(static_cast<double>(back) - static_cast<double>(value));
      Check(err <= static_cast<double>(a) * (5e-7 + 4.0 / 8388608.0), "read back too far from the value", text);
    }
  }
  return 0;
}
