// The numeric commands run on statements: results bit for bit, errors, untouched registers.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "core/commands.h"
#include "contract/errors.h"
#include "core/state.h"
#include "numeric/random.h"

namespace {

constexpr uint32_t B(float f) { return std::bit_cast<uint32_t>(f); }
float F(uint32_t b) { return std::bit_cast<float>(b); }

constexpr uint32_t kNegZero = 0x80000000;
constexpr uint32_t kMax = 0x7F7FFFFF;         // largest finite single
constexpr uint32_t kTiny = 0x00000001;        // smallest subnormal
constexpr uint32_t kMinNormal = 0x00800000;
constexpr uint32_t kNaN = 0x7FC00000;         // expected: any not-a-number value
constexpr uint32_t kHalfUlpOfMax = 0x73000000;  // 2^103: FLT_MAX plus this is a tie
constexpr uint32_t kBelowHalfUlp = 0x72FFFFFF;  // the single just below 2^103
const std::string k39Digits(39, '7');

struct Reg {
  int r;
  uint32_t bits;
};

struct Case {
  Handler cmd;
  std::string statement;
  std::vector<Reg> before;
  std::vector<Reg> after;  // registers not listed must keep their value
  int error = 0;
};

void PrintTo(const Case& c, std::ostream* os) { *os << '"' << c.statement << '"'; }

// Runs one statement the way the cycle does: the text has room for the one blank that
// WordOf may append, and a run-time error ends the statement.
int RunStatement(Handler cmd, const std::string& statement) {
  SetStatementText(statement);
  try {
    cmd();
  } catch (const RunError& e) {
    return e.code;
  }
  return 0;
}

void Check(const Case& c) {
  uint32_t expect[10];
  for (int i = 0; i < 10; ++i) {
    expect[i] = 0x4B000000u + static_cast<uint32_t>(i);  // distinct, harmless values
    reg.num[i] = F(expect[i]);
  }
  for (const Reg& b : c.before) expect[b.r] = B(reg.num[b.r] = F(b.bits));
  for (const Reg& a : c.after) expect[a.r] = a.bits;
  EXPECT_EQ(RunStatement(c.cmd, c.statement), c.error) << c.statement;
  for (int i = 0; i < 10; ++i) {
    float got = reg.num[i];
    if (F(expect[i]) != F(expect[i]) && got != got) continue;  // both not a number
    EXPECT_EQ(B(got), expect[i]) << c.statement << ": register " << i << " holds " << got;
  }
}

class Commands : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override { RandomState = kRandomStart; }
};

TEST_P(Commands, GiveTheirResultAndTouchNothingElse) { Check(GetParam()); }

// Literal arithmetic: both operand orders, ties to even, the overflow boundary, errors
// that leave the register as it was, and value words read before the register word.
const Case kLiteral[] = {
    {CmdDec, "DEC 1 3", {{1, B(10)}}, {{1, B(7)}}},
    {CmdDec, "DEC 4 3", {{4, B(10)}}, {{4, B(7)}}},
    {CmdInc, "INC 1 2.5", {{1, B(1)}}, {{1, B(3.5f)}}},
    {CmdInc, "INC 0 -1.5 extra words", {{0, B(1)}}, {{0, B(-0.5f)}}},
    {CmdMul, "MUL 1 -4", {{1, B(2.5f)}}, {{1, B(-10)}}},
    {CmdDiv, "DIV 2 4", {{2, B(1)}}, {{2, B(0.25f)}}},
    {CmdDiv, "DIV 2 3", {{2, B(1)}}, {{2, 0x3EAAAAAB}}},
    {CmdDiv, "DIV 2 0", {{2, B(1)}}, {}, 11},
    {CmdDiv, "DIV 2 0", {{2, 0}}, {}, 11},
    {CmdDiv, "DIV 2 -0", {{2, B(5)}}, {}, 11},
    {CmdDiv, "DIV x 0", {}, {}},
    // 16777216 + 1 and 16777218 + 1 are ties: each goes to the even neighbour.
    {CmdInc, "INC 1 1", {{1, B(16777216.0f)}}, {{1, B(16777216.0f)}}},
    {CmdInc, "INC 1 1", {{1, B(16777218.0f)}}, {{1, B(16777220.0f)}}},
    {CmdDec, "DEC 1 1", {{1, B(16777216.0f)}}, {{1, B(16777215.0f)}}},
    // 1E+38 times 3 still fits; the next step passes the largest single.
    {CmdMul, "MUL 1 3", {{1, B(1e38f)}}, {{1, 0x7F61B1E6}}},
    {CmdMul, "MUL 1 3", {{1, 0x7F61B1E6}}, {}, 6},
    {CmdMul, "MUL 1 -3", {{1, 0x7F61B1E6}}, {}, 6},
    {CmdDiv, "DIV 1 .5", {{1, kMax}}, {}, 6},
    {CmdMul, "MUL 1 1", {{1, kMax}}, {{1, kMax}}},
    // Gradual underflow: halving the smallest subnormals ties to even.
    {CmdDiv, "DIV 1 2", {{1, kTiny}}, {{1, 0}}},
    {CmdDiv, "DIV 1 2", {{1, 0x00000003}}, {{1, 0x00000002}}},
    {CmdDiv, "DIV 1 2", {{1, kMinNormal}}, {{1, 0x00400000}}},
    {CmdDiv, "DIV 1 3", {{1, 0x00000003}}, {{1, kTiny}}},
    {CmdDiv, "DIV 1 -4", {{1, kTiny}}, {{1, kNegZero}}},
    // Missing words, words that name no register, and the reader's own overflow.
    {CmdInc, "INC 1", {{1, B(4)}}, {}, 5},
    {CmdNeg, "NEG", {}, {}, 5},
    {CmdInc, "INC x " + k39Digits, {}, {}, 6},
    {CmdSet, "SET 10 " + k39Digits, {}, {}, 6},
    {CmdSet, "SET 10 5", {}, {}},
    {CmdSet, "SET 01 5", {}, {}},
    {CmdMul, "MUL x 0", {}, {}},
    {CmdSet, "SET 1 1.9", {}, {{1, 0x3FF33334}}},
    {CmdNeg, "NEG 3", {{3, B(5)}}, {{3, B(-5)}}},
    {CmdNeg, "NEG x", {}, {}},
};
INSTANTIATE_TEST_SUITE_P(Literal, Commands, ::testing::ValuesIn(kLiteral));

// Power, decided step by step: errors first, the zeroth power, zero bases, exact
// square-and-multiply below 65536 (with its extended-range overflow), e^(x ln b) beyond.
const std::string k1E20 = "1" + std::string(20, '0');  // above 2^64
const Case kPower[] = {
    {CmdExp, "EXP 1 .5", {{1, B(-4)}}, {}, 5},
    {CmdExp, "EXP 1 0", {{1, 0}}, {{1, B(1)}}},
    {CmdExp, "EXP 1 0", {{1, B(-4)}}, {{1, B(1)}}},
    {CmdExp, "EXP 1 0", {{1, kNaN}}, {{1, B(1)}}},
    {CmdExp, "EXP 1 2", {{1, kNaN}}, {}, 5},
    {CmdExp, "EXP 1 -.5", {{1, kNaN}}, {}, 5},
    {CmdExp, "EXP 1 70000", {{1, kNaN}}, {}, 5},
    {CmdExp, "EXP 1 -1", {{1, 0}}, {{1, kNaN}}},
    {CmdExp, "EXP 1 -1", {{1, kNegZero}}, {{1, kNaN}}},
    {CmdExp, "EXP 1 2", {{1, kNegZero}}, {{1, kNegZero}}},
    {CmdExp, "EXP 1 3", {{1, 0}}, {{1, 0}}},
    {CmdExp, "EXP 1 3", {{1, B(-2)}}, {{1, B(-8)}}},
    {CmdExp, "EXP 1 -3", {{1, B(-2)}}, {{1, B(-0.125f)}}},
    {CmdExp, "EXP 1 -2", {{1, B(2)}}, {{1, B(0.25f)}}},
    {CmdExp, "EXP 1 -1", {{1, B(3)}}, {{1, 0x3EAAAAAB}}},
    {CmdExp, "EXP 1 40", {{1, B(3)}}, {{1, 0x5F28B8B4}}},  // 3^40 exact, rounded once
    {CmdExp, "EXP 1 127", {{1, B(2)}}, {{1, 0x7F000000}}},
    {CmdExp, "EXP 1 128", {{1, B(2)}}, {}, 6},
    {CmdExp, "EXP 1 -149", {{1, B(2)}}, {{1, kTiny}}},
    {CmdExp, "EXP 1 -150", {{1, B(2)}}, {{1, 0}}},  // half the smallest: ties to zero
    {CmdExp, "EXP 1 -5000", {{1, B(10)}}, {}, 6},   // 10^5000 leaves the extended range
    {CmdExp, "EXP 1 -65536", {{1, B(10)}}, {{1, 0}}},  // e^(x ln b): no intermediate
    {CmdExp, "EXP 1 65536", {{1, B(10)}}, {}, 6},
    {CmdExp, "EXP 1 65535", {{1, B(-1)}}, {{1, B(-1)}}},
    {CmdExp, "EXP 1 65537", {{1, B(-1)}}, {{1, B(-1)}}},
    {CmdExp, "EXP 1 65536", {{1, B(-1)}}, {{1, B(1)}}},
    {CmdExp, "EXP 1 " + k1E20, {{1, B(-1)}}, {}, 5},
    {CmdExp, "EXP 1 " + k1E20, {{1, B(1)}}, {{1, B(1)}}},
    {CmdExp, "EXP 1 " + k1E20, {{1, B(0.5f)}}, {{1, 0}}},
    {CmdExp, "EXP 1 .5", {{1, B(2)}}, {{1, 0x3FB504F3}}},
    {CmdExp, "EXP 1 2.5", {{1, B(4)}}, {{1, B(32)}}},
    {CmdExp, "EXP x .5", {}, {}},
    {CmdExp, "EXP 1", {{1, B(2)}}, {}, 5},
};
INSTANTIATE_TEST_SUITE_P(Power, Commands, ::testing::ValuesIn(kPower));

// Register pairs: the operand copy written back, the first register as left operand,
// the overflow tie at the largest single, and the no-op choice for unnamed sources.
const Case kPairs[] = {
    {CmdSubreg, "SUBREG 1 2", {{1, B(10)}, {2, B(4)}}, {{1, B(6)}}},
    {CmdDivreg, "DIVREG 1 2", {{1, B(10)}, {2, B(4)}}, {{1, B(2.5f)}}},
    {CmdAddreg, "ADDREG 3 3", {{3, B(7)}}, {{3, B(7)}}},
    {CmdSubreg, "SUBREG 3 3", {{3, B(7)}}, {{3, B(7)}}},
    {CmdMulreg, "MULREG 3 3", {{3, B(7)}}, {{3, B(7)}}},
    {CmdDivreg, "DIVREG 3 3", {{3, B(7)}}, {{3, B(7)}}},
    {CmdMulreg, "MULREG 3 3", {{3, B(1e20f)}}, {}, 6},
    {CmdDivreg, "DIVREG 3 3", {{3, 0}}, {}, 11},
    {CmdDivreg, "DIVREG 1 2", {{1, B(5)}, {2, 0}}, {}, 11},
    {CmdDivreg, "DIVREG 1 2", {{1, 0}, {2, kNegZero}}, {}, 11},
    {CmdDivreg, "DIVREG x 2", {{2, 0}}, {}},
    {CmdAddreg, "ADDREG 1 2", {{1, kMax}, {2, kBelowHalfUlp}}, {{1, kMax}}},
    {CmdAddreg, "ADDREG 1 2", {{1, kMax}, {2, kHalfUlpOfMax}}, {}, 6},
    {CmdSubreg, "SUBREG 1 2", {{1, kMax | kNegZero}, {2, kHalfUlpOfMax}}, {}, 6},
    {CmdAddreg, "ADDREG 1 2", {{1, B(1)}, {2, 0x33800000}}, {{1, B(1)}}},  // 1 + 2^-24
    {CmdAddreg, "ADDREG 1 2", {{1, 0x3F800001}, {2, 0x33800000}}, {{1, 0x3F800002}}},
    {CmdMulreg, "MULREG 1 2", {{1, kTiny}, {2, B(1.5f)}}, {{1, 0x00000002}}},
    {CmdMulreg, "MULREG 1 2", {{1, kTiny}, {2, B(2.5f)}}, {{1, 0x00000002}}},
    {CmdMulreg, "MULREG 1 2", {{1, kTiny}, {2, B(0.25f)}}, {{1, 0}}},
    {CmdAddreg, "ADDREG x 2", {{2, B(3)}}, {}},
    {CmdAddreg, "ADDREG 1 x", {{1, B(3)}}, {}},
    {CmdMulreg, "MULREG 1 22", {{1, B(3)}}, {}},
    {CmdAddreg, "ADDREG 1", {}, {}, 5},
    {CmdCopy, "COPY 1 2", {{1, B(-3.5f)}}, {{2, B(-3.5f)}}},
    {CmdCopy, "COPY 1 2", {{1, 0x7FA00001}}, {{2, 0x7FA00001}}},  // signalling payload kept
    {CmdCopy, "COPY x 2", {}, {}},
    {CmdCopy, "COPY 1 x", {}, {}},
    {CmdSwap, "SWAP 4 7", {{4, B(4)}, {7, 0xFFC01234}}, {{4, 0xFFC01234}, {7, B(4)}}},
    {CmdSwap, "SWAP 4 4", {{4, B(4)}}, {}},
    {CmdSwap, "SWAP 4 x", {{4, B(4)}}, {}},
    {CmdSwap, "SWAP x 4", {{4, B(4)}}, {}},
    {CmdSwap, "SWAP 4", {}, {}, 5},
};
INSTANTIATE_TEST_SUITE_P(Pairs, Commands, ::testing::ValuesIn(kPairs));

// Negative zero through every command.
const Case kNegativeZero[] = {
    {CmdSet, "SET 1 -0", {}, {{1, kNegZero}}},
    {CmdInc, "INC 1 -0", {{1, 0}}, {{1, 0}}},
    {CmdInc, "INC 1 -0", {{1, kNegZero}}, {{1, kNegZero}}},
    {CmdInc, "INC 1 -0", {{1, B(5)}}, {{1, B(5)}}},
    {CmdDec, "DEC 1 0", {{1, kNegZero}}, {{1, kNegZero}}},
    {CmdDec, "DEC 1 -0", {{1, 0}}, {{1, 0}}},
    {CmdNeg, "NEG 3", {{3, 0}}, {{3, kNegZero}}},
    {CmdNeg, "NEG 3", {{3, kNegZero}}, {{3, 0}}},
    {CmdMul, "MUL 1 -0", {{1, B(5)}}, {{1, kNegZero}}},
    {CmdMul, "MUL 1 -0", {{1, B(-3)}}, {{1, 0}}},
    {CmdDiv, "DIV 1 -5", {{1, 0}}, {{1, kNegZero}}},
    {CmdDiv, "DIV 1 5", {{1, kNegZero}}, {{1, kNegZero}}},
    {CmdExp, "EXP 1 3", {{1, kNegZero}}, {{1, kNegZero}}},
    {CmdExp, "EXP 1 -0", {{1, B(5)}}, {{1, B(1)}}},
    {CmdAddreg, "ADDREG 1 2", {{1, kNegZero}, {2, kNegZero}}, {{1, kNegZero}}},
    {CmdAddreg, "ADDREG 1 2", {{1, kNegZero}, {2, 0}}, {{1, 0}}},
    {CmdSubreg, "SUBREG 1 2", {{1, kNegZero}, {2, 0}}, {{1, kNegZero}}},
    {CmdMulreg, "MULREG 1 2", {{1, kNegZero}, {2, B(7)}}, {{1, kNegZero}}},
    {CmdDivreg, "DIVREG 1 2", {{1, kNegZero}, {2, B(7)}}, {{1, kNegZero}}},
    {CmdDivreg, "DIVREG 1 2", {{1, B(7)}, {2, kNegZero}}, {}, 11},
    {CmdCopy, "COPY 1 2", {{1, kNegZero}}, {{2, kNegZero}}},
    {CmdSwap, "SWAP 1 2", {{1, kNegZero}, {2, 0}}, {{1, 0}, {2, kNegZero}}},
    {CmdAbs, "ABS 1", {{1, kNegZero}}, {{1, 0}}},
    {CmdInt, "INT 1", {{1, kNegZero}}, {{1, kNegZero}}},
    {CmdRound, "ROUND 1", {{1, kNegZero}}, {{1, kNegZero}}},
    {CmdSine, "SINE 1", {{1, kNegZero}}, {{1, kNegZero}}},
    {CmdCosine, "COSINE 1", {{1, kNegZero}}, {{1, B(1)}}},
    {CmdTangent, "TANGENT 1", {{1, kNegZero}}, {{1, kNegZero}}},
    {CmdLog, "LOG 1", {{1, kNegZero}}, {}, 5},
    {CmdBaselog, "BASELOG 1 10", {{1, kNegZero}}, {}, 5},
    {CmdBaselog, "BASELOG 1 -0", {{1, B(5)}}, {}, 5},
};
INSTANTIATE_TEST_SUITE_P(NegativeZero, Commands, ::testing::ValuesIn(kNegativeZero));

// Functions of a register. Reference values were worked out in high precision from
// the exact single-precision arguments.
const Case kFunctions[] = {
    {CmdAbs, "ABS 1", {{1, B(-2.5f)}}, {{1, B(2.5f)}}},
    {CmdAbs, "ABS 1", {{1, 0xFFC00000}}, {{1, 0x7FC00000}}},
    {CmdInt, "INT 1", {{1, B(-2.5f)}}, {{1, B(-3)}}},
    {CmdInt, "INT 1", {{1, B(2.999f)}}, {{1, B(2)}}},
    {CmdInt, "INT 1", {{1, B(-0.5f)}}, {{1, B(-1)}}},
    {CmdInt, "INT 1", {{1, B(4194304.5f)}}, {{1, B(4194304)}}},
    {CmdRound, "ROUND 1", {{1, B(2.5f)}}, {{1, B(3)}}},
    {CmdRound, "ROUND 1", {{1, B(-2.5f)}}, {{1, B(-2)}}},
    {CmdRound, "ROUND 1", {{1, B(-2.6f)}}, {{1, B(-3)}}},
    {CmdRound, "ROUND 1", {{1, B(0.49f)}}, {{1, 0}}},
    {CmdRound, "ROUND 1", {{1, 0x3EFFFFFF}}, {{1, 0}}},  // just below one half
    {CmdRound, "ROUND 1", {{1, B(0.5f)}}, {{1, B(1)}}},
    {CmdRound, "ROUND 1", {{1, B(-0.5f)}}, {{1, 0}}},
    {CmdRound, "ROUND 1", {{1, B(4194304.5f)}}, {{1, B(4194305)}}},
    {CmdRound, "ROUND 1", {{1, B(-4194304.5f)}}, {{1, B(-4194304)}}},
    {CmdRound, "ROUND 1", {{1, B(8388609)}}, {{1, B(8388609)}}},
    {CmdRound, "ROUND 1", {{1, kTiny}}, {{1, 0}}},
    {CmdSine, "SINE 1", {{1, 0}}, {{1, 0}}},
    {CmdCosine, "COSINE 1", {{1, 0}}, {{1, B(1)}}},
    {CmdTangent, "TANGENT 1", {{1, 0}}, {{1, 0}}},
    {CmdSine, "SINE 1", {{1, B(1)}}, {{1, 0x3F576AA4}}},
    {CmdCosine, "COSINE 1", {{1, B(1)}}, {{1, 0x3F0A5140}}},
    {CmdTangent, "TANGENT 1", {{1, B(1)}}, {{1, 0x3FC75923}}},
    {CmdSine, "SINE 1", {{1, 0x3FC90FDB}}, {{1, B(1)}}},
    {CmdCosine, "COSINE 1", {{1, 0x40490FDB}}, {{1, B(-1)}}},
    {CmdTangent, "TANGENT 1", {{1, 0x3FC90FDB}}, {{1, 0xCBAE8A4A}}},  // about -22877332
    // At and beyond 2^63 the register's exact value is still reduced correctly.
    {CmdSine, "SINE 1", {{1, 0x5F000000}}, {{1, 0x3F7FFB70}}},
    {CmdCosine, "COSINE 1", {{1, 0x5F000000}}, {{1, 0x3C41551C}}},
    {CmdTangent, "TANGENT 1", {{1, 0x5F000000}}, {{1, 0x42A97A87}}},
    {CmdSine, "SINE 1", {{1, 0x5F0AC723}}, {{1, 0x3F13FE39}}},  // 1E+19
    {CmdCosine, "COSINE 1", {{1, 0x7149F2CA}}, {{1, 0xBF1C9222}}},  // 1E+30
    {CmdTangent, "TANGENT 1", {{1, kMax | kNegZero}}, {{1, 0x3F1C9ECA}}},
    {CmdLog, "LOG 1", {{1, B(1)}}, {{1, 0}}},
    {CmdLog, "LOG 1", {{1, 0x402DF854}}, {{1, 0x3F7FFFFF}}},  // the single below e
    {CmdLog, "LOG 1", {{1, kTiny}}, {{1, 0xC2CE8ED0}}},
    {CmdLog, "LOG 1", {{1, kMax}}, {{1, 0x42B17218}}},
    {CmdLog, "LOG 1", {{1, 0}}, {}, 5},
    {CmdLog, "LOG 1", {{1, B(-1)}}, {}, 5},
    // A not-a-number value is no valid logarithm argument; sine just passes it on.
    {CmdLog, "LOG 1", {{1, kNaN}}, {}, 5},
    {CmdBaselog, "BASELOG 1 10", {{1, kNaN}}, {}, 5},
    {CmdSine, "SINE 1", {{1, kNaN}}, {{1, kNaN}}},
    {CmdBaselog, "BASELOG 1 10", {{1, B(1000)}}, {{1, B(3)}}},
    {CmdBaselog, "BASELOG 1 .5", {{1, B(8)}}, {{1, B(-3)}}},
    {CmdBaselog, "BASELOG 1 1", {{1, B(5)}}, {}, 11},
    {CmdBaselog, "BASELOG 1 1", {{1, B(1)}}, {}, 11},
    {CmdBaselog, "BASELOG 1 1", {{1, 0}}, {}, 5},
    {CmdBaselog, "BASELOG 1 0", {{1, B(5)}}, {}, 5},
    {CmdBaselog, "BASELOG x 0", {}, {}},
    {CmdBaselog, "BASELOG x " + k39Digits, {}, {}, 6},
    {CmdBaselog, "BASELOG 1", {}, {}, 5},
    {CmdLog, "LOG x", {}, {}},
    {CmdAbs, "ABS", {}, {}, 5},
};
INSTANTIATE_TEST_SUITE_P(Functions, Commands, ::testing::ValuesIn(kFunctions));

// The random sequence from its start value.
class Random : public ::testing::Test {
 protected:
  void SetUp() override { RandomState = kRandomStart; }
  float Rand() {
    EXPECT_EQ(RunStatement(CmdRand, "RAND 5"), 0);
    return reg.num[5];
  }
  void Seed(const std::string& count) { EXPECT_EQ(RunStatement(CmdRseed, "RSEED " + count), 0); }
};

TEST_F(Random, FirstSixDrawsFromTheStartValue) {
  const struct {
    uint32_t state;
    float value;
  } draws[] = {{4160191484u, 0.96862006187438965f}, {866343917u, 0.20171141624450684f},
               {2231304098u, 0.5195159912109375f},  {567969323u, 0.1322406679391861f},
               {3754609368u, 0.8741881251335144f},  {105731641u, 0.024617565795779228f}};
  for (const auto& d : draws) {
    EXPECT_EQ(B(Rand()), B(d.value));
    EXPECT_EQ(RandomState, d.state);
  }
}

TEST_F(Random, DrawsNearTheTopRoundToExactlyOne) {
  // L = 2^31 - 64 is the first value that rounds up to 1; one below it stays under 1.
  struct {
    uint32_t state_after;
    float value;
  } cases[] = {{(2147483584u << 1) | 1u, 1.0f}, {2147483583u << 1, 0x1.fffffep-1f}};
  for (const auto& c : cases) {
    // Step back one draw: the multiplier's inverse modulo 2^32 undoes the step.
    uint32_t inverse = 134775813u;
    for (int i = 0; i < 5; ++i) inverse *= 2u - 134775813u * inverse;
    RandomState = (c.state_after - 1u) * inverse;
    EXPECT_EQ(DrawRandom(), c.value);
    EXPECT_EQ(RandomState, c.state_after);
  }
}

TEST_F(Random, SkipsSeedCountsOfTheFixedSequence) {
  struct {
    const char* count;
    int draws;
  } cases[] = {{"0", 0}, {"-3", 0}, {".99", 0}, {"1", 1}, {"2.9", 2}, {"x", 0}, {"5", 5}};
  for (const auto& c : cases) {
    RandomState = kRandomStart;
    for (int i = 0; i < c.draws; ++i) DrawRandom();
    uint32_t expected = RandomState;
    RandomState = kRandomStart;
    Seed(c.count);
    EXPECT_EQ(RandomState, expected) << "RSEED " << c.count;
  }
}

TEST_F(Random, HugeSeedCountsSkipExactlyThatManyDraws) {
  RandomState = kRandomStart;
  for (uint32_t i = 0; i < 16777216u; ++i) DrawRandom();
  uint32_t after_2_24 = RandomState;
  RandomState = kRandomStart;
  for (uint32_t i = 0; i < 512u; ++i) DrawRandom();
  uint32_t after_512 = RandomState;

  const struct {
    std::string count;
    uint32_t state;
  } cases[] = {
      {"16777216", after_2_24},
      {"16777217", after_2_24},  // reads as 16777216
      {"4294967296", kRandomStart},  // one whole period of the sequence
      {"4294967808", after_512},     // 2^32 + 512
      {"1" + std::string(30, '0'), kRandomStart},  // a multiple of 2^32
      {"3" + std::string(37, '0'), kRandomStart},  // 3E+37, near the top of the range
  };
  for (const auto& c : cases) {
    RandomState = kRandomStart;
    Seed(c.count);
    EXPECT_EQ(RandomState, c.state) << "RSEED " << c.count;
  }
}

TEST_F(Random, RandOnAWordNamingNoRegisterDrawsNothing) {
  EXPECT_EQ(RunStatement(CmdRand, "RAND x"), 0);
  EXPECT_EQ(RandomState, kRandomStart);
  EXPECT_EQ(B(Rand()), B(0.96862006187438965f));
  EXPECT_EQ(RunStatement(CmdRand, "RAND"), 5);
  EXPECT_EQ(RunStatement(CmdRseed, "RSEED"), 5);
  EXPECT_EQ(RunStatement(CmdRseed, "RSEED " + k39Digits), 6);
}

// RESET clears every register to +0 (a -0 too), keeps the loop limits and the random
// state, and takes no operand word: it appends no blank and raises nothing.
TEST(Reset, ClearsRegistersToPositiveZeroAndNothingElse) {
  for (const std::string& statement : {std::string("RESET"), "RESET x 1 " + k39Digits}) {
    for (int i = 0; i < 10; ++i) {
      reg.num[i] = i % 2 ? F(kNegZero) : F(kNaN);
      reg.limit[i] = F(kNegZero + static_cast<uint32_t>(i));
    }
    for (std::string& t : reg.str) t = "text ";
    RandomState = 12345;
    EXPECT_EQ(RunStatement(CmdReset, statement), 0) << statement;
    EXPECT_EQ(StatementText.view(), statement);
    for (int i = 0; i < 10; ++i) {
      EXPECT_EQ(B(reg.num[i]), 0u) << statement << ": register " << i;
      EXPECT_EQ(B(reg.limit[i]), kNegZero + static_cast<uint32_t>(i)) << statement << ": limit " << i;
    }
    for (const std::string& t : reg.str) EXPECT_EQ(t, "");
    EXPECT_EQ(RandomState, 12345u);
  }
}

}  // namespace
