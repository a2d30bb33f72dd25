// A decoded line runs its prepared form exactly as the general handler runs the same
// text: the same registers bit for bit, the same error, the same appended blank.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/commands.h"
#include "contract/errors.h"
#include "core/decoded_line.h"
#include "core/state.h"

namespace {

struct Outcome {
  uint32_t regs[10];
  std::string str[3];
  int error;
  uint32_t len;  // the statement's length afterwards: the blank WordOf appends shows here
  bool operator==(const Outcome& o) const {
    return std::memcmp(regs, o.regs, sizeof regs) == 0 && str[0] == o.str[0] && str[1] == o.str[1] &&
           str[2] == o.str[2] && error == o.error && len == o.len;
  }
};

void Seed() {
  for (int i = 0; i < 10; ++i) reg.num[i] = static_cast<float>(i) * 1.5f - 4.0f;
  reg.num[7] = std::bit_cast<float>(0x7F7FFFFFu);  // the largest single: INC 7 overflows
  reg.str[0] = "left ";
  reg.str[1] = std::string(kMaxString - 3, 'b');  // APPEND b of four or more characters: error 15
  reg.str[2] = "";
}

Outcome Finish(int error) {
  Outcome o{};
  for (int i = 0; i < 3; ++i) o.str[i] = reg.str[i];
  for (int i = 0; i < 10; ++i) o.regs[i] = std::bit_cast<uint32_t>(reg.num[i]);
  o.error = error;
  o.len = StatementText.len;
  return o;
}

// The general path: the statement as the cycle reads it without a decoded line.
Outcome RunGeneral(const std::string& line, Handler general) {
  Seed();
  std::string text = line;
  SetStatementText(text);
  try {
    general();
  } catch (const RunError& e) {
    return Finish(e.code);
  }
  return Finish(0);
}

// The decoded path: the line decoded once, run through the handler decoding chose.
Outcome RunDecoded(const std::string& line, DecodedLine& code) {
  Seed();
  DecodeLine(line, code);
  StatementText = Statement{code.text.data(), code.len, code.length_with_blank, &code};
  try {
    code.handler();
  } catch (const RunError& e) {
    return Finish(e.code);
  }
  return Finish(0);
}

struct Case {
  std::string line;
  Handler general;
  bool prepared;  // whether decoding should choose a prepared form
};

TEST(Prepared, SameOutcomeAsTheGeneralHandler) {
  // Jumps taken need a script file; these lines only test, or fail before jumping.
  const Case cases[] = {
      {"SET 1 5", CmdSet, true},
      {"SET 1 5 ", CmdSet, true},  // already ends in a blank: nothing appended
      {"SET x 5", CmdSet, true},   // no register: nothing written, blank still appended
      {"SET 2 7 more words", CmdSet, true},
      {"SET 1", CmdSet, false},    // missing value: error 5
      {"INC 2 2.5", CmdInc, true},
      {"INC 7 1e30", CmdInc, true},  // the reader takes 1e30 as 1030
      {"INC 7 2" + std::string(37, '0'), CmdInc, true},  // past the largest single: error 6
      {"INC 3", CmdInc, false},
      {"DEC 4 1.9", CmdDec, true},
      {"MUL 3 -0", CmdMul, true},
      {"DIV 5 4", CmdDiv, true},
      {"DIV 5 0", CmdDiv, true},  // error 11 when it runs
      {"DIV 01 0", CmdDiv, true},
      {"IF 1 7 nowhere", CmdIf, true},
      {"IF 11 -2.5 nowhere", CmdIf, true},
      {"IF 2.5 1 nowhere", CmdIf, true},
      {"IF 1 7", CmdIf, false},
      {"GOTO", CmdGoto, false},
      {"ADDREG 2 3", CmdAddreg, true},
      {"ADDREG 3 3", CmdAddreg, true},  // one register twice
      {"ADDREG 7 7", CmdAddreg, true},  // twice the largest single: error 6, both kept
      {"SUBREG 1 9 and more", CmdSubreg, true},
      {"MULREG 7 9", CmdMulreg, true},
      {"DIVREG 6 2", CmdDivreg, true},
      {"DIVREG 1 7", CmdDivreg, true},  // a quotient below the smallest normal single
      {"DIVREG x 4", CmdDivreg, true},  // no register: nothing changes
      {"ADDREG 1 y", CmdAddreg, true},
      {"ADDREG 1", CmdAddreg, false},
      {"ADDREG", CmdAddreg, false},
      {"NEXT a 3 ", CmdNext, true},  // at its limit (set below): no jump
      {"NEXT a", CmdNext, false},
      {"SETSTR a hello world", CmdSetstr, true},   // the text keeps its one appended blank
      {"SETSTR C", CmdSetstr, true},               // no literal: the empty text
      {"SETSTR d text", CmdSetstr, true},          // no register: nothing written
      {"SETSTR", CmdSetstr, false},
      {"APPEND a more", CmdAppend, true},
      {"APPEND b abc", CmdAppend, true},  // one past the longest string: error 15, b kept
      {"APPEND b ab", CmdAppend, true},   // exactly the longest string
      {"APPEND", CmdAppend, false},
      {"IFSTR c nowhere x", CmdIfstr, true},
      {"IFSTR a nowhere right", CmdIfstr, true},
      {"IFSTR x nowhere left", CmdIfstr, true},
      {"IFSTR a", CmdIfstr, false},
  };
  reg.limit[3] = 0.5f;  // Seed leaves 3 x 1.5 - 4 in register 3
  for (const Case& c : cases) {
    DecodedLine code;
    Outcome decoded = RunDecoded(c.line, code);
    EXPECT_EQ(code.handler != c.general, c.prepared) << c.line;
    // The number the statement loop may call it by names this very form.
    EXPECT_EQ(code.prepared != 0, c.prepared) << c.line;
    if (code.prepared) {
      EXPECT_EQ(kPreparedForms.at(code.prepared - 1u), code.handler) << c.line;
    }
    Outcome general = RunGeneral(c.line, c.general);
    EXPECT_TRUE(decoded == general) << c.line << ": error " << decoded.error << " vs "
                                    << general.error << ", length " << decoded.len << " vs "
                                    << general.len;
  }
}

TEST(Prepared, ValuesThatRaiseStayOnTheGeneralPath) {
  for (std::string line : {"SET 1 " + std::string(39, '9'), "IF " + std::string(40, '1') + " 1 x",
                           "IF 1 " + std::string(38, '9') + " x"}) {
    DecodedLine code;
    Outcome decoded = RunDecoded(line, code);
    EXPECT_EQ(decoded.error, 6) << line;
  }
}

}  // namespace
