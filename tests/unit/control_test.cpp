// Marker matching, the label search and the jump and loop handlers, run against small script files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "control/label_search.h"
#include "core/commands.h"
#include "contract/errors.h"
#include "core/script.h"
#include "core/state.h"
#include "core/words.h"

namespace {

struct MatchCase {
  const char* line;
  const char* marker;
  const char* label;
  MatchRule rule;
  bool match;
};

constexpr MatchRule kWhole = MatchRule::kWholeLine;
constexpr MatchRule kFive = MatchRule::kFirstFive;

TEST(MarkerMatches, ComparesTheRawLine) {
  const MatchCase cases[] = {
      {"LBLloop", "LBL", "loop", kWhole, true},
      {"LBLloop ", "LBL", "loop", kWhole, false},   // trailing blank counts
      {" LBLloop", "LBL", "loop", kWhole, false},   // leading blank counts
      {"LBLloop\t", "LBL", "loop", kWhole, false},
      {"lblloop", "LBL", "loop", kWhole, false},    // case of the marker word counts
      {"LBLLOOP", "LBL", "loop", kWhole, false},    // case of the label counts
      {"LBLLOOP", "LBL", "LOOP", kWhole, true},
      {"LBLloo", "LBL", "loop", kWhole, false},
      {"LBLloops", "LBL", "loop", kWhole, false},
      {"LBL loop", "LBL", "loop", kWhole, false},
      {"DOx", "DO", "x", kWhole, true},
      {"DOx", "LBL", "x", kWhole, false},
      {"LBLx", "DO", "x", kWhole, false},
      {"DOx 1", "DO", "x", kWhole, false},
      {"FORa 1 1 3", "FOR", "a", kFive, true},
      {"FORa", "FOR", "a", kFive, true},            // a line of four characters
      {"FORa   ", "FOR", "a", kFive, true},         // trailing blanks of the five removed
      {"FORab 1 1 3", "FOR", "a", kFive, false},
      {"FORab 1 1 3", "FOR", "ab", kFive, true},
      {"FORabc 2 1 3", "FOR", "ab", kFive, true},   // only five characters are looked at
      {"FORabc 2 1 3", "FOR", "abc", kFive, false}, // so no label of three can match
      {"FORabc", "FOR", "abc", kFive, false},
      {"fora 1 1 3", "FOR", "a", kFive, false},
      {" FORa 1 1 3", "FOR", "a", kFive, false},
      {"FORA 1 1 3", "FOR", "a", kFive, false},
      {"FORa\t1 1 3", "FOR", "a", kFive, false},    // a tab is not a blank
      {"FOR", "FOR", "a", kFive, false},
      {"", "LBL", "x", kWhole, false},
  };
  for (const MatchCase& c : cases)
    EXPECT_EQ(MarkerMatches(c.line, c.marker, c.label, c.rule), c.match)
        << '"' << c.line << "\" against " << c.marker << c.label;
}

std::string Row(int r) {
  std::string s(reinterpret_cast<const char*>(con.cell[r - 1]), static_cast<size_t>(con.width));
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

// A script file with CR LF line ends, opened and read up to (and including) its first line.
class ControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/rgs_control_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    ScriptPath = dir_ + "/T.RGS";
    ScriptLiteralReopen(true);
    ConsoleInit(80, 1, 1);
    reg = RegisterFile{};
    SetStatementText("");
  }
  void TearDown() override {
    ScriptClose();
    std::remove(ScriptPath.c_str());
    rmdir(dir_.c_str());
  }

  void Write(const std::vector<std::string>& lines) {
    std::ofstream f(ScriptPath, std::ios::binary | std::ios::trunc);
    for (const std::string& l : lines) f << l << "\r\n";
  }
  void Start(const std::vector<std::string>& lines) {
    Write(lines);
    ScriptOpen();
    std::string first;
    ASSERT_TRUE(ScriptReadLine(first));
  }
  // Runs one statement in its normal form with the handler its command word selects.
  void Run(const std::string& statement) {
    SetStatementText(statement);
    Handler h = FindCommand(WordOf(1));
    ASSERT_NE(h, nullptr) << statement;
    h();
  }
  // The line the cycle would read next.
  std::string Next() {
    std::string line;
    return ScriptReadLine(line) ? line : "<end>";
  }
  // The code of the run-time error the statement raises, 0 for none.
  int ErrorOf(const std::string& statement) {
    try {
      Run(statement);
    } catch (const RunError& e) {
      return e.code;
    }
    return 0;
  }

  std::string dir_;
};

// Each jump target is followed by a line that tells it apart; line 2 follows when nothing jumps.
const std::vector<std::string> kTargets = {
    "top", "no jump", "LBLx", "after LBLx", "LBLlonglabel", "after LBLlonglabel", "DOx", "after DOx",
    "FORa 1 1 3", "after FORa",
};

struct JumpCase {
  const char* statement;
  const char* next;  // the line read after the statement
};

TEST_F(ControlTest, IfTestsTheRegisterItsNumberSelects) {
  const float above_five = std::nextafter(5.0f, 6.0f);
  struct Case {
    float reg0, reg1;
    const char* statement;
    bool jumps;
  } cases[] = {
      {5, 0, "IF 0 5 x", true},      {5, 0, "IF 10 5 x", true},  {5, 0, "IF -0 5 x", true},
      {5, 0, "IF x 5 x", true},      {5, 0, "IF 1a 5 x", true},  {0, 5, "IF 1 5 x", true},
      {0, 5, "IF 01 5 x", true},     {0, 5, "IF 1.0 5 x", true}, {5, 5, "IF 11 5 x", false},
      {5, 5, "IF -1 5 x", false},    {5, 5, "IF 1.5 5 x", false}, {5, 5, "IF 2 5 x", false},
      {0, above_five, "IF 1 5 x", false}, {-0.0f, 0, "IF 0 0 x", true}, {0, 0, "IF 0 -0 x", true},
      {0, 4, "IF 1 5 x", false},
  };
  for (const Case& c : cases) {
    Start(kTargets);
    reg.num[0] = c.reg0;
    reg.num[1] = c.reg1;
    Run(c.statement);
    EXPECT_EQ(Next(), c.jumps ? "after LBLx" : "no jump") << c.statement;
  }
}

TEST_F(ControlTest, IfstrComparesTheTextAfterTheLabel) {
  struct Case {
    const char* a;
    const char* statement;
    bool jumps;  // to the line after LBLx, or LBLlonglabel for that label
  } cases[] = {
      {"", "IFSTR a x", true},           {"yes ", "IFSTR a x", false},
      {"yes ", "IFSTR a x yes", true},   {"yes ", "IFSTR A x yes", true},
      {"yes", "IFSTR a x yes", false},   {"YES ", "IFSTR a x yes", false},
      {"yes ", "IFSTR d x yes", false},  {"yes ", "IFSTR aa x yes", false},
      {"Good day ", "IFSTR a x Good day", true},
      {"Good day ", "IFSTR a longlabel Good day", true},
      {"", "IFSTR b x", true},  // register b empty as well
  };
  for (const Case& c : cases) {
    Start(kTargets);
    reg.str[0] = c.a;
    Run(c.statement);
    std::string target = std::string(c.statement).find("longlabel") != std::string::npos ? "LBLlonglabel" : "LBLx";
    EXPECT_EQ(Next(), c.jumps ? "after " + target : "no jump") << c.statement << " with a = \"" << c.a << '"';
  }
}

TEST_F(ControlTest, WhileJumpsToItsDoLineWhenTheRegisterDiffers) {
  const JumpCase cases[] = {
      {"WHILE 1 0 x", "no jump"},    // register 1 holds 0
      {"WHILE 1 -0 x", "no jump"},
      {"WHILE 1 2 x", "after DOx"},
      {"WHILE 01 2 x", "no jump"},   // names no register
      {"WHILE 1 0", "no jump"},      // the label is not needed while equal
  };
  for (const JumpCase& c : cases) {
    Start(kTargets);
    Run(c.statement);
    EXPECT_EQ(Next(), c.next) << c.statement;
  }
}

TEST_F(ControlTest, ForSetsTheRegisterBeforeTakingTheEndValue) {
  Start(kTargets);
  EXPECT_THROW(Run("FORa 3 7"), RunError);
  EXPECT_EQ(reg.num[3], 7.0f);
  EXPECT_EQ(reg.limit[3], 0.0f);
  Run("FORa 3 2 9");
  EXPECT_EQ(reg.num[3], 2.0f);
  EXPECT_EQ(reg.limit[3], 9.0f);
  Run("FORa 10 4 8");  // names no register: nothing is set
  for (int r : {0, 1}) EXPECT_EQ(reg.num[r], 0.0f);
  EXPECT_EQ(reg.limit[0], 0.0f);
  EXPECT_EQ(Next(), "no jump");
}

TEST_F(ControlTest, NextTestsBeforeAddingOne) {
  struct Case {
    float value, limit;
    const char* statement;
    float after;
    const char* next;
  } cases[] = {
      {3, 3, "NEXT a 1", 3, "no jump"},
      {2, 3, "NEXT a 1", 3, "after FORa"},
      {4, 3, "NEXT a 1", 5, "after FORa"},     // past the limit: never ends by itself
      {0.5f, 3, "NEXT a 1", 1.5f, "after FORa"},
      {3, 3, "NEXT a 11", 3, "after FORa"},    // no register: no test, no addition
      {16777215, 0, "NEXT a 1", 16777216, "after FORa"},
      {16777216, 0, "NEXT a 1", 16777216, "after FORa"},  // adding 1 no longer changes it
  };
  for (const Case& c : cases) {
    Start(kTargets);
    reg.num[1] = c.value;
    reg.limit[1] = c.limit;
    Run(c.statement);
    EXPECT_EQ(reg.num[1], c.after) << c.statement << " from " << c.value;
    EXPECT_EQ(reg.limit[1], c.limit);
    EXPECT_EQ(Next(), c.next) << c.statement << " from " << c.value;
  }
}

TEST_F(ControlTest, SearchTakesTheFirstMatchAndFindsTheLastLine) {
  Start({"top", "LBLx", "first", "LBLx", "second"});
  Run("GOTO x");
  EXPECT_EQ(Next(), "first");
  EXPECT_EQ(Next(), "LBLx");
  Run("GOTO x");  // backwards: the first of the two again
  EXPECT_EQ(Next(), "first");

  // The last line without a line end, and a Ctrl-Z after a marker line.
  for (const char* tail : {"LBLend", "LBLend\r\n\x1aLBLx\r\nafter"}) {
    std::ofstream(ScriptPath, std::ios::binary | std::ios::trunc) << "top\r\nno jump\r\n" << tail;
    ScriptOpen();
    Run("GOTO end");
    EXPECT_EQ(Next(), "<end>") << tail;
    Run("GOTO x");  // behind the Ctrl-Z: not found, restart
    EXPECT_EQ(Next(), "top") << tail;
  }
}

TEST_F(ControlTest, NotFoundPrintsOneLineAndRestartsWithRegistersKept) {
  Start({"top", "LBLabc", "after", "FORabc 1 1 1", "after FORabc"});
  PrintText("before");
  NewLine();
  reg.num[1] = 2;
  reg.limit[1] = 7;
  reg.str[2] = "kept";
  Run("NEXT abc 1");  // a label of three characters is never found
  EXPECT_EQ(Next(), "top");
  EXPECT_EQ(Row(1), "before");  // the screen is not cleared
  EXPECT_EQ(Row(2), "Label not found:abc; restarting program.");
  EXPECT_EQ(CursorRow(), 3);
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(reg.num[1], 3.0f);
  EXPECT_EQ(reg.limit[1], 7.0f);
  EXPECT_EQ(reg.str[2], "kept");

  // A text that does not fit after the cursor starts on a line of its own.
  PrintText(std::string(50, '-'));
  Run("WHILE 1 0 loop");
  EXPECT_EQ(Row(3), std::string(50, '-'));
  EXPECT_EQ(Row(4), "Label not found:loop; restarting program.");
}

TEST_F(ControlTest, ReopenFailuresRaiseTheFileLayersErrors) {
  Start(kTargets);
  Write({});  // emptied while it runs: the first read of the search finds nothing
  EXPECT_EQ(ErrorOf("GOTO x"), 62);

  Start(kTargets);
  std::remove(ScriptPath.c_str());
  for (const char* statement : {"GOTO x", "NEXT a 11", "IF 1 0 x"}) EXPECT_EQ(ErrorOf(statement), 53) << statement;
  // A statement that does not jump does not touch the file.
  EXPECT_EQ(ErrorOf("IF 1 1 x"), 0);
}

TEST_F(ControlTest, EditedScriptIsReadAnewAtTheNextJump) {
  Start({"top", "LBLx", "old"});
  Run("GOTO x");
  EXPECT_EQ(Next(), "old");
  Write({"top", "LBLy", "other", "LBLx", "new"});
  Run("GOTO x");
  EXPECT_EQ(Next(), "new");
}

}  // namespace
