// NumberField: the prefixed 16-bit forms, the lenient decimal form, its 18-digit
// integer, the exponent cap and the limits of the extended range.
#include "console/number_field.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "contract/errors.h"
#include "numeric/rounding.h"
#include "tests/unit/extended_bits.h"

namespace {

struct Exact {
  const char* line;
  long double want;
};

// Answers whose value is exact in the extended format.
const Exact kExact[] = {
    {"42", 42}, {"  -3.5e2xyz", -350}, {"12,34", 12}, {"abc", 0}, {"", 0},
    {"+", 0}, {".", 0}, {"E5", 0}, {"-e5", 0}, {"- 5", 0}, {"3E 5", 3}, {"1e", 1},
    {"1e+", 1}, {"12a34", 12}, {"\t\n  7", 7}, {"+.5", 0.5L}, {"-.25", -0.25L},
    {".5.5", 0.5L}, {"1.5e2.5", 150}, {"2.5D3", 2500}, {"2.5d-1x", 0.25L},
    {"0000012", 12}, {"0.0E400", 0}, {"1E-0", 1},
    // Prefixed forms: base letter in either case, 16 bits taken as signed.
    {"&H1F", 31}, {"&hff", 255}, {"&HFFFF", -1}, {"&777", 511}, {"&B101", 5},
    {"&H10000", 0}, {"&HFFFFF", 0}, {"&H8000", -32768}, {"&H7FFF", 32767},
    {"&o17", 15}, {"&Q17", 15}, {"&b102", 2}, {"&8", 0}, {"&", 0}, {"&H", 0},
    {"&HxF", 0}, {"&h1g", 1}, {"  &hA", 10}, {"&177777", -1}, {"&200000", 0},
    {"&B1111111111111111", -1}, {"&h0000000000001", 1}, {"-&H1F", 0},
    // Magnitudes from 10^4932 up are 2^127, with the sign; an exponent past 9999
    // is capped rather than wrapped.
    {"1E5000", std::ldexp(1.0L, 127)}, {"-1E5000", -std::ldexp(1.0L, 127)},
    {"1E4932", std::ldexp(1.0L, 127)}, {".01E4934", std::ldexp(1.0L, 127)},
    {"1E99999", std::ldexp(1.0L, 127)}, {"1E4294967297", std::ldexp(1.0L, 127)},
    {"123E4930", std::ldexp(1.0L, 127)},
    // Below 10^-4933 the value is 0.
    {"1E-4934", 0}, {"9.99E-4934", 0}, {"1E-99999", 0}, {"1E-4294967297", 0},
    {"-1E-5000", 0},
};

TEST(NumberField, ExactAnswers) {
  for (const Exact& c : kExact) EXPECT_EQ(AsLongDouble(NumberField(c.line)), c.want) << '"' << c.line << '"';
}

// Only the first 18 digits from the first non-zero one are kept: the others are
// dropped, not rounded, yet still move the point.
TEST(NumberField, EighteenDigitInteger) {
  const long double m = 123456789012345678.0L;
  EXPECT_EQ(AsLongDouble(NumberField("123456789012345678")), m);
  EXPECT_EQ(AsLongDouble(NumberField("1234567890123456789")), m * 10);
  EXPECT_EQ(AsLongDouble(NumberField("0000001234567890123456789")), m * 10);
  EXPECT_EQ(AsLongDouble(NumberField("1234567890123456789999")), m * 10000);
  EXPECT_EQ(AsLongDouble(NumberField("12345678901234567.8999")), m / 10);
  // Twenty-one nines: rounding the whole would give 10^21; truncation stays below.
  long double nines = AsLongDouble(NumberField("999999999999999999999"));
  EXPECT_EQ(nines, 999999999999999999.0L * 1000);
  EXPECT_LT(nines, 1e21L);
}

struct Near {
  const char* line;
  const char* reference;  // the same number, for the host's correctly rounded reader
};

// Answers that are not exact in binary: compared once rounded to single, as stored.
const Near kNear[] = {
    {"1.2.3", "1.2"}, {"0.1", "0.1"}, {"-3.14159265358979", "-3.14159265358979"},
    {"0.0000000000000000001234567890123456789", "1.23456789012345678e-19"},
    {"12345678.9e-20", "1.23456789e-13"}, {"1E38", "1e38"}, {"3.4028234E38", "3.4028234e38"},
    {"1E-40", "1e-40"}, {"1E-45", "1e-45"}, {"1E-46", "1e-46"}, {"1E-4900", "0"},
    {"1D-3", "0.001"},
};

TEST(NumberField, StoredSingleValues) {
  for (const Near& c : kNear) {
    float want = static_cast<float>(std::strtold(c.reference, nullptr));
    EXPECT_EQ(StoreSingle(NumberField(c.line)), want) << c.line;
  }
  EXPECT_GT(AsLongDouble(NumberField("1E-4933")), 0.0L);  // at the lower limit, not below it
  EXPECT_EQ(StoreSingle(NumberField("1E5000")), 1.7014118e38f);
  EXPECT_EQ(StoreSingle(NumberField("1E-50")), 0.0f);
}

// Values that the extended format holds but single precision does not.
TEST(NumberField, OverflowWhenStored) {
  for (const char* line : {"1E39", "-1E39", "3.5E38", "9.9E4931", "1E4000"}) {
    Extended v = NumberField(line);
    EXPECT_TRUE(std::isfinite(AsLongDouble(v))) << line;
    try {
      StoreSingle(v);
      ADD_FAILURE() << line << " was stored";
    } catch (const RunError& e) {
      EXPECT_EQ(e.code, 6) << line;
    }
  }
}

}  // namespace
