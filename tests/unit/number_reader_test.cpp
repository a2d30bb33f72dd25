// ReadNumber: the lenient right-to-left reader, checked bit for bit.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <ostream>
#include <string>

#include "contract/errors.h"
#include "core/number_reader.h"

namespace {

uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

struct ReadCase {
  const char* text;
  uint32_t bits;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

// Includes the numerals whose last bit the step-by-step rounding decides (1.9 is one
// unit above the nearest single), the odd non-digit rows and the negative zeros.
const ReadCase kReads[] = {
    {"12", 0x41400000},        {"1.5", 0x3FC00000},       {"-0.25", 0xBE800000},
    {".5", 0x3F000000},        {"-.5", 0xBF000000},       {"0.1", 0x3DCCCCCD},
    {"1.9", 0x3FF33334},       {"3.14159", 0x40490FD0},   {"99.99", 0x42C7FAE1},
    {"12.5", 0x41480000},      {"12.", 0x41400000},       {".", 0x00000000},
    {"", 0x00000000},          {"-", 0x80000000},         {"-0", 0x80000000},
    {"-0.0", 0x80000000},      {"3a", 0x41F00000},        {"a3", 0x42040000},
    {"1e5", 0x431B0000},       {"+5", 0x425C0000},        {"--5", 0xC25C0000},
    {"1.2.3", 0x3F9DD2F2},     {"5..5", 0x40B1999A},      {"3355445", 0x4A4CCCD3},
    {"16777217", 0x4B800000},  {"123456789", 0x4CEB79A3}, {" 5", 0x425C0000},
    {"3355443", 0x4A4CCCCC},   {"10000000000000000000000000000000000000", 0x7CF0BDC2},
    // The digit value carries over from the integer part's pass into the second pass.
    {"5a.1", 0x42486B85},      {"7x.x2", 0x428C7100},
    // Dividing by 10 and by 10^n as two roundings (one would give 410A17EB, the nearest).
    {"8.6308389", 0x410A17EA},
    // 10^-n x IP kept in the extended format (rounded to single it would give 4B003A98).
    {"8403607.5", 0x4B003A97},
};

class Reads : public ::testing::TestWithParam<ReadCase> {};

TEST_P(Reads, GivesTheExpectedBitPattern) {
  const ReadCase& c = GetParam();
  EXPECT_EQ(Bits(ReadNumber(c.text)), c.bits) << '"' << c.text << '"';
}

INSTANTIATE_TEST_SUITE_P(NumberReader, Reads, ::testing::ValuesIn(kReads));

int ErrorOf(const std::string& text) {
  try {
    ReadNumber(text);
  } catch (const RunError& e) {
    return e.code;
  }
  return 0;
}

TEST(NumberReader, OverflowAtThirtyEightAndThirtyNineCharacters) {
  struct {
    std::string text;
    int code;
  } cases[] = {
      {std::string(38, '9'), 6},        // the running sum passes the largest single
      {std::string(39, '1'), 6},        // 10^39 itself cannot be stored
      {std::string(39, '0'), 6},        // ... whatever the digits are
      {"-" + std::string(39, '0'), 6},  // the sign is not a character of R
      {"." + std::string(38, '0'), 6},  // the leading 0 put before the point counts
      {"." + std::string(37, '0'), 0},
      {"1." + std::string(38, '0'), 6},  // the point does not count, the digits do
      {"1." + std::string(37, '0'), 0},
      {std::string(37, '9'), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.text), c.code) << c.text;
}

// Every integer numeral up to 3355443 reads exactly; a spread of them is enough to
// catch a reader that rounds differently.
TEST(NumberReader, IntegersUpToTheExactLimitReadExactly) {
  for (uint32_t n = 0; n <= 3355443; n += n < 100000 ? 1 : 997) {
    ASSERT_EQ(ReadNumber(std::to_string(n)), static_cast<float>(n)) << n;
  }
  for (uint32_t n = 3355000; n <= 3355443; ++n) {
    ASSERT_EQ(ReadNumber(std::to_string(n)), static_cast<float>(n)) << n;
  }
}

TEST(NumberReader, LeavesTheCallersTextAlone) {
  std::string text = "-.5";
  ReadNumber(text);
  EXPECT_EQ(text, "-.5");
}

}  // namespace
