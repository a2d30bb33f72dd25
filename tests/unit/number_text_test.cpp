// NumberText: sign character, seven significant digits, fixed or exponent layout.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <ostream>
#include <limits>
#include <string>

#include "contract/errors.h"
#include "numeric/number_text.h"

namespace {

// Builds a single from its exact bit pattern, for values where a decimal literal would hide which
// one is meant.
float FromBits(uint32_t b) { return std::bit_cast<float>(b); }

struct TextCase {
  float value;
  const char* text;
};

// GoogleTest finds this by the argument's type and shows the expected text when a row fails,
// instead of the bytes of the struct.
void PrintTo(const TextCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

// The first character is a blank or a minus sign, and negative zero gets the blank. Integers stay
// fixed up to seven digits: 9999999 does, 10000000 becomes 1E+7. Fractions stay fixed while seven
// decimals hold them: .0123 needs four, but 0.01234567 would need eight and so becomes
// 1.234567E-2.
const TextCase kTexts[] = {
    {0.0f, " 0"},
    {-0.0f, " 0"},
    {1.0f, " 1"},
    {-1.0f, "-1"},
    {0.5f, " .5"},
    {-0.5f, "-.5"},
    {0.1f, " .1"},
    {1.0f / 3.0f, " .3333333"},
    {2.0f / 3.0f, " .6666667"},
    {-2.5f, "-2.5"},
    {3.14159274f, " 3.141593"},
    {100.0f, " 100"},
    {1000000.0f, " 1000000"},
    {1234567.0f, " 1234567"},
    {9999999.0f, " 9999999"},
    {10000000.0f, " 1E+7"},
    {12345678.0f, " 1.234568E+7"},
    {16777216.0f, " 1.677722E+7"},
    {1000000.5f, " 1000001"},  // the eighth digit is a 5 with nothing after it
    {123456.703f, " 123456.7"},
    {12345.6777f, " 12345.68"},
    {123.456001f, " 123.456"},
    {0.123456784f, " .1234568"},
    {0.0123f, " .0123"},
    {0.0123456698f, " 1.234567E-2"},
    {0.0001f, " .0001"},
    {0.000015f, " .000015"},
    {0.0000001f, " .0000001"},
    {1.50000005e-7f, " 1.5E-7"},
    {1e-8f, " 1E-8"},
    {1.23399996e-5f, " 1.234E-5"},
    {-1.23455996e12f, "-1.23456E+12"},
    {1e20f, " 1E+20"},
    {1e38f, " 1E+38"},
    {std::numeric_limits<float>::max(), " 3.402823E+38"},
    {std::numeric_limits<float>::denorm_min(), " 1.401298E-45"},
    // A carry out of the first digit moves the exponent; without one, seven nines.
    {FromBits(0x24E69594), " 1E-16"},  // 9.9999995E-17
    {0.99999994f, " .9999999"},
    {FromBits(0x00800000), " 1.175494E-38"},  // smallest normal single
    {FromBits(0x80000001), "-1.401298E-45"},
    // The random draws as a script shows them.
    {0.96862006187438965f, " .9686201"},
    {0.024617565795779228f, " 2.461757E-2"},
};

class Texts : public ::testing::TestWithParam<TextCase> {};

TEST_P(Texts, MatchesTheWrittenForm) {
  const TextCase& c = GetParam();
  EXPECT_EQ(NumberText(c.value), c.text);
}

// Makes every row a test of its own, so one failing row does not hide the others.
INSTANTIATE_TEST_SUITE_P(NumberText, Texts, ::testing::ValuesIn(kTexts));

TEST(NumberText, InfinitiesAndNotANumberRaiseOverflow) {
  // The last two are not-a-number patterns too: one with the sign bit set, one with only the
  // lowest fraction bit set.
  const float bad[] = {std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity(),
                       std::numeric_limits<float>::quiet_NaN(), FromBits(0xFFC00000),
                       FromBits(0x7F800001)};
  for (float v : bad) {
    // Starts at 0 for each value, so a call that returns without raising fails the comparison with
    // 6.
    int code = 0;
    try {
      NumberText(v);
    } catch (const RunError& e) {
      code = e.code;
    }
    // The bits are printed because the values themselves would not tell one not-a-number from
    // another.
    EXPECT_EQ(code, 6) << std::bit_cast<uint32_t>(v);
  }
}

}  // namespace
