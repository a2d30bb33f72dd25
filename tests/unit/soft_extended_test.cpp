// SoftExtended against the hardware's long double: the operations and conversions bit
// for bit, the functions to the same single always and to the last extended place.
#include "contract/soft_extended.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "tests/unit/extended_bits.h"

namespace {

// Random cases per test: a few hundred thousand by default, RGS_EXTENDED_CASES for more.
long CaseCount(long fallback) {
  const char* env = std::getenv("RGS_EXTENDED_CASES");
  return env ? std::atol(env) : fallback;
}

struct Draws {
  uint64_t state;
  uint64_t Next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
};

// Extended bit patterns of every kind, weighted towards the edges: any pattern at all
// (unnormals included), subnormals, infinities and not-a-number values, the ends of
// the exponent range, and values near one.
SoftExtended AnyExtended(Draws& d) {
  uint64_t sig = d.Next();
  int e;
  switch (d.Below(8)) {
    case 0: e = d.Below(0x8000); break;
    case 1: e = 0; sig &= ~(uint64_t{1} << 63); break;
    case 2: e = 0x7FFF; break;
    case 3: e = 1 + d.Below(70); break;
    case 4: e = 0x7FFE - d.Below(70); break;
    default: e = 16383 - 70 + d.Below(140); break;
  }
  if (e != 0 && d.Below(16)) sig |= uint64_t{1} << 63;
  if (d.Below(6) == 0) sig &= ~((uint64_t{1} << d.Below(64)) - 1);  // short significands: ties
  return SoftExtended::FromBits(static_cast<uint16_t>(e | d.Below(2) << 15), sig);
}

// A second operand: independent, or a near neighbour of the first (cancellation).
SoftExtended Partner(Draws& d, SoftExtended a) {
  if (d.Below(3)) return AnyExtended(d);
  return SoftExtended::FromBits(static_cast<uint16_t>(a.SignExponent() ^ d.Below(2) << 15 ^ d.Below(3)),
                                a.Significand() + static_cast<uint64_t>(d.Below(9)) - 4);
}

std::string Show(SoftExtended x) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04x:%016llx", x.SignExponent(), static_cast<unsigned long long>(x.Significand()));
  return buf;
}

// volatile keeps the compiler from folding or reordering the hardware's operation.
long double Hard(SoftExtended x) {
  volatile long double h = AsLongDouble(x);
  return h;
}

TEST(SoftExtended, OperationsAndComparisonsBitForBit) {
  Draws d{1};
  long n = CaseCount(300000);
  int failures = 0;
  for (long i = 0; i < n && failures < 10; ++i) {
    SoftExtended a = AnyExtended(d), b = Partner(d, a);
    long double x = Hard(a), y = Hard(b);
    auto check = [&](const char* op, SoftExtended s, long double h) {
      if (SameBits(s, h)) return;
      ++failures;
      ADD_FAILURE() << Show(a) << ' ' << op << ' ' << Show(b) << ": " << Show(s) << ", hardware " << Show(AsSoft(h));
    };
    check("+", a + b, x + y);
    check("-", a - b, x - y);
    check("*", a * b, x * y);
    check("/", a / b, x / y);
    check("neg", -a, -x);
    check("floor", Floor(a), std::floor(x));
    check("abs", Abs(a), std::fabs(x));
    EXPECT_EQ(a == b, x == y) << Show(a) << " == " << Show(b);
    EXPECT_EQ(a < b, x < y) << Show(a) << " < " << Show(b);
    EXPECT_EQ(a <= b, x <= y) << Show(a) << " <= " << Show(b);
    EXPECT_EQ(IsNotANumber(a), std::isnan(x)) << Show(a);
    EXPECT_EQ(IsInfinite(a), std::isinf(x)) << Show(a);
  }
}

TEST(SoftExtended, ConversionsBitForBit) {
  Draws d{2};
  long n = CaseCount(300000);
  for (long i = 0; i < n; ++i) {
    SoftExtended a = AnyExtended(d);
    volatile float hf = static_cast<float>(Hard(a));
    ASSERT_EQ(std::bit_cast<uint32_t>(static_cast<float>(a)), std::bit_cast<uint32_t>(static_cast<float>(hf)))
        << Show(a);
    auto bits = static_cast<uint32_t>(d.Next());
    volatile float f = std::bit_cast<float>(bits);
    ASSERT_TRUE(SameBits(SoftExtended(std::bit_cast<float>(bits)), static_cast<long double>(f))) << bits;
    auto v = static_cast<int64_t>(d.Next()) >> d.Below(64);
    ASSERT_TRUE(SameBits(SoftExtended(v), static_cast<long double>(v))) << v;
    ASSERT_TRUE(SameBits(SoftExtended(static_cast<uint64_t>(v)), static_cast<long double>(static_cast<uint64_t>(v))));
    long double h = Hard(a);
    if (std::fabs(h) < 0x1p62L) {
      ASSERT_EQ(static_cast<int64_t>(a), static_cast<int64_t>(h)) << Show(a);
    }
  }
}

// Rounding edges, one per row: the sum's or quotient's bits and its single.
TEST(SoftExtended, RoundingEdges) {
  const long double kEdges[] = {
      1.0L, 1.0L + 0x1p-63L, 0x1p-64L, 0x1p-65L, 3 * 0x1p-65L, 0x1p-16445L, 0x1p-16382L,
      0x1p-16382L - 0x1p-16445L, 0x1.fffffffffffffffep16383L, 0x1p16383L, 1 + 0x1p-24L,
      1 + 0x1p-24L + 0x1p-63L, 0x1p-149L, 0x1p-150L, 0x1.8p-150L, 0x1.fffffep127L,
      0x1.ffffffp127L, 0x1.fffffefffffffffep127L, 0x1p-126L - 0x1p-150L, 0x1.000001p0L, 0, -0.0L,
  };
  for (long double p : kEdges) {
    for (long double q : kEdges) {
      for (long double h : {p, -p}) {
        SoftExtended a = AsSoft(h), b = AsSoft(q);
        volatile long double x = h, y = q;
        EXPECT_TRUE(SameBits(a + b, x + y)) << Show(a) << " + " << Show(b);
        EXPECT_TRUE(SameBits(a - b, x - y)) << Show(a) << " - " << Show(b);
        EXPECT_TRUE(SameBits(a * b, x * y)) << Show(a) << " * " << Show(b);
        EXPECT_TRUE(SameBits(a / b, x / y)) << Show(a) << " / " << Show(b);
        volatile float f = static_cast<float>(x + y);
        EXPECT_EQ(std::bit_cast<uint32_t>(static_cast<float>(a + b)), std::bit_cast<uint32_t>(static_cast<float>(f)))
            << Show(a) << " + " << Show(b);
      }
    }
  }
}

// The distance of s from h in units of h's last place (0 for the same bits).
long double UnitsApart(SoftExtended s, long double h) {
  long double v = AsLongDouble(s);
  if (SameBits(s, h) || (std::isnan(v) && std::isnan(h)) || v == h) return 0;
  int e;
  std::frexp(h, &e);
  return std::fabs(v - h) / std::ldexp(1.0L, std::max(e - 64, -16445));
}

// The software functions round the exact value (the logarithm: log2 x times ln 2 as
// the format holds it, as the library forms it). The library is off by up to a unit
// in its last place, for the tangent two, so the extended bits differ now and then.
struct Function {
  const char* name;
  SoftExtended (*soft)(SoftExtended);
  long double (*hard)(long double);
  long double units;  // the largest distance allowed
};
const Function kFunctions[] = {
    {"log", Log, [](long double x) { return std::log(x); }, 1},
    {"exp", Exp, [](long double x) { return std::exp(x); }, 1},
    {"sin", Sine, [](long double x) { return std::sin(x); }, 1},
    {"cos", Cosine, [](long double x) { return std::cos(x); }, 1},
    {"tan", Tangent, [](long double x) { return std::tan(x); }, 2},
};

enum class Agreement { kSameBits, kClose, kWrong };

// One argument through one function: the same single and at most f.units extended
// units apart; the same bits for the special values.
Agreement CompareFunction(const Function& f, SoftExtended a) {
  long double h = f.hard(Hard(a));
  SoftExtended s = f.soft(a);
  if (SameBits(s, h)) return Agreement::kSameBits;
  volatile float hf = static_cast<float>(h);
  bool same_single = std::bit_cast<uint32_t>(static_cast<float>(s)) == std::bit_cast<uint32_t>(static_cast<float>(hf));
  bool special = std::isnan(h) || std::isinf(h) || h == 0 || std::isnan(AsLongDouble(s));
  if (same_single && !special && UnitsApart(s, h) <= f.units) return Agreement::kClose;
  ADD_FAILURE() << f.name << ' ' << Show(a) << ": " << Show(s) << ", hardware " << Show(AsSoft(h));
  return Agreement::kWrong;
}

// Where the functions' arguments come from in the program: registers (singles), and
// for e^x a product in the extended format.
SoftExtended ArgumentFor(const Function& f, Draws& d) {
  if (f.soft == Exp && d.Below(2)) {
    int e = 16383 - 70 + d.Below(84);
    return SoftExtended::FromBits(static_cast<uint16_t>(e | d.Below(2) << 15), d.Next() | uint64_t{1} << 63);
  }
  if (d.Below(4) == 0) {
    // Encodings the hardware rejects (unnormals, pseudo-infinities) come only from
    // reinterpreted bits, never from arithmetic, and the library's answers for them
    // follow its code paths: the functions are compared on valid encodings.
    SoftExtended x = AnyExtended(d);
    if (x.BiasedExponent() == 0) return x;
    return SoftExtended::FromBits(x.SignExponent(), x.Significand() | uint64_t{1} << 63);
  }
  float x = std::bit_cast<float>(static_cast<uint32_t>(d.Next()));
  if (f.soft == Log) x = std::fabs(x);
  return SoftExtended(x);
}

TEST(SoftExtended, FunctionsGiveTheSameSingle) {
  Draws d{3};
  long n = CaseCount(100000);
  for (const Function& f : kFunctions) {
    long same = 0;
    int wrong = 0;
    for (long i = 0; i < n && wrong < 10; ++i) {
      Agreement a = CompareFunction(f, ArgumentFor(f, d));
      same += a == Agreement::kSameBits;
      wrong += a == Agreement::kWrong;
    }
    EXPECT_GT(same, n * 9 / 10) << f.name;
    std::printf("%s: %ld of %ld with the same extended bits\n", f.name, same, n);
  }
}

// Arguments at the edges: near one for the logarithm, huge and near multiples of pi/2
// for the trigonometric functions, the ends of the range for e^x, and the specials.
TEST(SoftExtended, FunctionEdges) {
  constexpr long double kInf = std::numeric_limits<long double>::infinity();
  constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();
  std::vector<long double> args = {0.0L, -0.0L, kInf, -kInf, kNaN, -kNaN, 1.0L, -1.0L,
                                   0x1p-16445L, 0x1p-16382L, 0x1.fffffffffffffffep16383L,
                                   11356.5L, 11356.523406294143949L, 11357.0L, -11355.0L,
                                   -11399.0L, -11400.5L, 0x1p-70L, -0x1p-70L, 1.5707963267948966192L,
                                   3.1415926535897932385L, 0x1p63L, 0x1p64L, 1e30L, 1e300L, 1e4000L,
                                   6381956970095103.0L * 0x1p797L, 0x1.921fb6p0L, 0x1.921fb4p0L};
  for (int k = -40; k <= 40; ++k) args.push_back(1.0L + k * 0x1p-63L);
  for (int k = 1; k < 100; ++k) args.push_back(std::ldexp(1.0L, k * 160 - 8000) * 1.2345L);
  for (const Function& f : kFunctions) {
    for (long double h : args) CompareFunction(f, AsSoft(h));
  }
}

}  // namespace
