// Prints what the numeric commands, ReadNumber, NumberField and NumberText make of
// random inputs, as digests of blocks, for comparing two builds of the extended format.
//
//   rgs_numeric_probe FIRST COUNT [--verbose]
//
// Case i's inputs depend on i alone. Without --verbose one line per block of 1000
// cases gives a digest of every result; with it, one line per case gives the results.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/number_field.h"
#include "core/commands.h"
#include "contract/errors.h"
#include "core/number_reader.h"
#include "core/state.h"
#include "numeric/number_text.h"
#include "contract/extended.h"
#include "numeric/rounding.h"

namespace {

// The web toolchain's library has no std::bit_cast.
float FloatOf(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}
uint32_t BitsOf(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

uint64_t Mix(uint64_t z) {
  z += 0x9E3779B97F4A7C15ULL;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

struct Draws {
  uint64_t state;
  uint64_t Next() { return state = Mix(state); }
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(Next() % n); }
};

// Singles of every kind: any bit pattern, small whole numbers and halves, values near
// one, and the ones whose functions are hardest (near multiples of pi/2, huge).
float NumberOfAnyKind(Draws& d) {
  switch (d.Below(6)) {
    case 0: return FloatOf(static_cast<uint32_t>(d.Next()));
    case 1: return static_cast<float>(static_cast<int>(d.Below(64)) - 32) * 0.5f;
    case 2: return FloatOf(0x3F800000u + d.Below(4096) - 2048);
    case 3: return FloatOf(0x3FC90FDBu + d.Below(64) - 32) * static_cast<float>(d.Below(9));
    case 4: return FloatOf((0x42u + d.Below(50)) << 23 | d.Below(1u << 23));
    default: return FloatOf(static_cast<uint32_t>(d.Next()) & 0xBFFFFFFFu);  // |x| < 2
  }
}

// The only not-a-number values a register can come to hold are the two that the
// arithmetic makes (no script can write one), so other patterns are left out.
float AnySingle(Draws& d) {
  float f = NumberOfAnyKind(d);
  if (f != f) return FloatOf(d.Below(2) ? 0x7FC00000u : 0xFFC00000u);
  return f;
}

// Operand texts for the lenient reader: digits, points, signs and other characters.
std::string AnyText(Draws& d) {
  static const char kChars[] = "0123456789012345678901234567890123456789..-eE+x ";
  std::string s;
  if (d.Below(4) == 0) s.push_back('-');
  size_t n = 1 + d.Below(d.Below(4) == 0 ? 48 : 12);
  for (size_t i = 0; i < n; ++i) s.push_back(kChars[d.Below(sizeof kChars - 1)]);
  return s;
}

// A typed line for GETNUM's field: decimal forms with exponents, and prefixed forms.
std::string AnyLine(Draws& d) {
  static const char kChars[] = "0123456789012345678901234567890123456789.eEdD+-&hHbBoO ";
  std::string s = AnyText(d);
  if (d.Below(2)) {
    s += d.Below(2) ? "E" : "e-";
    s += std::to_string(d.Below(d.Below(3) == 0 ? 5000 : 60));
  }
  if (d.Below(8) == 0) s = kChars[d.Below(sizeof kChars - 1)] + s;
  return s;
}

std::string Bits(float f) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08x", BitsOf(f));
  return buf;
}

template <typename Fn>
std::string Outcome(Fn fn) {
  try {
    return fn();
  } catch (const RunError& e) {
    return "E" + std::to_string(e.code);
  }
}

// One statement on register 1 holding `r`; the register's bits afterwards, or the error.
std::string OnRegister(Handler cmd, const std::string& statement, float r) {
  return Outcome([&] {
    reg.num[1] = r;
    SetStatementText(statement);
    cmd();
    return Bits(reg.num[1]);
  });
}

struct Named {
  Handler cmd;
  const char* word;
};
const Named kWithValue[] = {{CmdInc, "INC"}, {CmdDec, "DEC"}, {CmdMul, "MUL"},
                            {CmdDiv, "DIV"}, {CmdExp, "EXP"}, {CmdBaselog, "BASELOG"}};
const Named kOfRegister[] = {{CmdInt, "INT"},         {CmdRound, "ROUND"}, {CmdSine, "SINE"},
                             {CmdCosine, "COSINE"},   {CmdTangent, "TANGENT"},
                             {CmdLog, "LOG"},         {CmdNeg, "NEG"}};
const Named kPairs[] = {{CmdAddreg, "ADDREG"}, {CmdSubreg, "SUBREG"}, {CmdMulreg, "MULREG"},
                        {CmdDivreg, "DIVREG"}};

// The four operations' single result taken the short way (through the double format for
// finite operands) against the extended format's result rounded once: every pair must
// give the same bits, or the same error.
bool ShortWayHolds(float r, float v) {
  auto both = [&](auto op, bool quotient) {
    auto reference = [&] {
      if (quotient && v == 0) Raise(ErrorCode::kDivisionByZero);
      return Bits(StoreSingle(op(Wide(r), Wide(v))));
    };
    auto short_way = [&] {
      if (quotient && v == 0) Raise(ErrorCode::kDivisionByZero);
      return Bits(RoundedOnce(r, v, op));
    };
    std::string a = Outcome(reference), b = Outcome(short_way);
    if (a == b) return true;
    std::fprintf(stderr, "%s %s: the extended format gives %s, the short way %s\n", Bits(r).c_str(),
                 Bits(v).c_str(), a.c_str(), b.c_str());
    return false;
  };
  bool holds = both([](auto x, auto y) { return x + y; }, false);
  holds = both([](auto x, auto y) { return x - y; }, false) && holds;
  holds = both([](auto x, auto y) { return x * y; }, false) && holds;
  return both([](auto x, auto y) { return x / y; }, true) && holds;
}

bool short_way_failed = false;

std::string Case(uint64_t i) {
  Draws d{Mix(i ^ 0x5EEDull)};
  float r = AnySingle(d);
  float v = AnySingle(d);
  std::string vt = AnyText(d);
  // The edges too, each beside a random operand in turn: infinities, zeros, the largest
  // and smallest values, the two not-a-number values a register can hold, one.
  static const float kEdges[] = {FloatOf(0x7F800000u), FloatOf(0xFF800000u), 0.0f, -0.0f,
                                 FloatOf(0x7F7FFFFFu), FloatOf(0xFF7FFFFFu), FloatOf(0x00800000u),
                                 FloatOf(0x00000001u), FloatOf(0x80000001u), FloatOf(0x7FC00000u),
                                 FloatOf(0xFFC00000u), 1.0f, -1.0f};
  constexpr uint64_t kEdgeCount = sizeof kEdges / sizeof kEdges[0];
  if (!ShortWayHolds(r, v) || !ShortWayHolds(r, kEdges[i % kEdgeCount]) ||
      !ShortWayHolds(kEdges[i / kEdgeCount % kEdgeCount], v))
    short_way_failed = true;
  std::string out;
  auto add = [&](const std::string& s) { out += s + ' '; };
  add(Outcome([&] { return Bits(ReadNumber(vt)); }));
  add(Outcome([&] { return NumberText(ReadNumber(vt)); }));
  add(Outcome([&] { return Bits(StoreSingle(NumberField(AnyLine(d)))); }));
  add(Outcome([&] { return NumberText(r); }));
  // The value operand as a text that reads back as v, or a random one.
  std::string vs = d.Below(2) ? Outcome([&] { return NumberText(v); }) : vt;
  if (vs[0] == 'E') vs = vt;
  if (vs[0] == ' ') vs.erase(0, 1);
  for (const Named& c : kWithValue) add(OnRegister(c.cmd, std::string(c.word) + " 1 " + vs, r));
  for (const Named& c : kOfRegister) add(OnRegister(c.cmd, std::string(c.word) + " 1", r));
  add(OnRegister(CmdExp, "EXP 1 " + std::to_string(static_cast<int>(d.Below(200)) - 100), r));
  for (const Named& c : kPairs) {
    add(Outcome([&] {
      reg.num[1] = r;
      reg.num[2] = v;
      SetStatementText(std::string(c.word) + " 1 2");
      c.cmd();
      return Bits(reg.num[1]);
    }));
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: rgs_numeric_probe FIRST COUNT [--verbose]\n");
    return 2;
  }
  uint64_t first = std::strtoull(argv[1], nullptr, 10);
  uint64_t count = std::strtoull(argv[2], nullptr, 10);
  bool verbose = argc > 3 && std::strcmp(argv[3], "--verbose") == 0;
  uint64_t digest = 0xCBF29CE484222325ULL;
  for (uint64_t i = first; i < first + count; ++i) {
    std::string results = Case(i);
    if (verbose) std::printf("%llu %s\n", static_cast<unsigned long long>(i), results.c_str());
    for (unsigned char c : results) digest = (digest ^ c) * 0x100000001B3ULL;
    if (!verbose && ((i + 1 - first) % 1000 == 0 || i + 1 == first + count)) {
      std::printf("%llu %016llx\n", static_cast<unsigned long long>(i), static_cast<unsigned long long>(digest));
    }
  }
  return short_way_failed ? 1 : 0;
}
