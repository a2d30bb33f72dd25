// NumberText: seven significant digits from the value rounded to eighteen.
#include "numeric/number_text.h"

#include <cmath>
#include <cstdio>

#include "contract/errors.h"

std::string NumberText(float v) {
  if (std::isinf(v) || std::isnan(v)) Raise(ErrorCode::kOverflow);
  if (v == 0.0f) return " 0";
  char sign = v < 0 ? '-' : ' ';
  double a = std::fabs(static_cast<double>(v));

  // A whole number of at most seven digits is its own seven-digit form: the digits as
  // they stand, with no rounding and no exponent.
  if (a < 1e7 && a == std::floor(a)) {
    // Written from the end of a buffer that has the sign's place before it, and
    // made a string once.
    char text[8];
    char* p = text + sizeof text;
    for (long w = static_cast<long>(a); w > 0; w /= 10) *--p = static_cast<char>('0' + w % 10);
    *--p = sign;
    return std::string(p, static_cast<size_t>(text + sizeof text - p));
  }

  std::string out(1, sign);

  // Eighteen significant digits, rounded ties-to-even from the exact binary value.
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17e", a);
  char digits[8];
  digits[0] = buf[0];
  for (int i = 1; i < 8; ++i) digits[i] = buf[i + 1];  // skip the point
  int e = std::atoi(buf + 20) + 1;                     // a = 0.d1d2... x 10^e

  // Round to seven digits on the eighth alone.
  if (digits[7] >= '5') {
    int i = 6;
    while (i >= 0 && digits[i] == '9') digits[i--] = '0';
    if (i < 0) {
      digits[0] = '1';
      ++e;
    } else {
      ++digits[i];
    }
  }
  int k = 7;
  while (k > 1 && digits[k - 1] == '0') --k;
  int t = e - k;

  if (t == 0) {
    out.append(digits, static_cast<size_t>(k));
  } else if (t > 0 && e <= 7) {
    out.append(digits, static_cast<size_t>(k));
    out.append(static_cast<size_t>(t), '0');
  } else if (t < 0 && k - e <= 7) {
    if (e <= 0) {
      out.push_back('.');
      out.append(static_cast<size_t>(-e), '0');
      out.append(digits, static_cast<size_t>(k));
    } else {
      out.append(digits, static_cast<size_t>(e));
      out.push_back('.');
      out.append(digits + e, static_cast<size_t>(k - e));
    }
  } else {
    out.push_back(digits[0]);
    if (k > 1) {
      out.push_back('.');
      out.append(digits + 1, static_cast<size_t>(k - 1));
    }
    out.push_back('E');
    int x = e - 1;
    if (x != 0) out.push_back(x > 0 ? '+' : '-');
    out += std::to_string(x < 0 ? -x : x);
  }
  return out;
}
