// Every row of the command table held against what its handler really does: the words it
// needs, the text it takes, where it jumps and whether it stands still.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/tones.h"
#include "core/commands.h"
#include "contract/errors.h"
#include "core/number_reader.h"
#include "core/script.h"
#include "core/state.h"
#include "core/words.h"
#include "platform/key_bytes.h"
#include "run/key_input.h"
#include "platform/speaker.h"

namespace {

// Each jump target is followed by a line that tells it apart; line 2 follows when nothing jumps.
const std::vector<std::string> kTargets = {"top", "no jump", "LBLx", "after LBLx", "DOx", "after DOx",
                                           "FORx 1 1 1", "after FORx"};

// How a statement of a row is written out.
struct Words {
  int count = 1;                    // the command word and count - 1 operands
  std::string_view number = "0.0005";
  int names_nothing = 0;            // this word names no register instead (0: none)
  std::string text = "";            // written after the operands
};

// A word of the kind the operand wants: registers 1 and a, the label x.
std::string Sample(Operand kind, const Words& w) {
  switch (kind) {
    case Operand::kNumReg: case Operand::kAnyReg: case Operand::kIfReg: return "1";
    case Operand::kStrReg: case Operand::kText: return "a";
    case Operand::kNumber: return std::string(w.number);
    case Operand::kLabel: return "x";
    case Operand::kUnused: break;
  }
  return "?";
}

std::string Write(const Command& c, const Words& w) {
  std::string s(c.word);
  for (int k = 2; k <= w.count; ++k) {
    Operand kind = c.shape.operand[k - 2];
    s += ' ';
    s += k == w.names_nothing ? (kind == Operand::kIfReg ? "11" : "q") : Sample(kind, w);
  }
  if (!w.text.empty()) s += ' ' + w.text;
  return s;
}

// The word number of the row's first register word, 0 when it has none.
int RegisterWord(const Command& c) {
  for (int k = 2; k <= 4; ++k) {
    Operand kind = c.shape.operand[k - 2];
    if (kind == Operand::kNumReg || kind == Operand::kStrReg || kind == Operand::kAnyReg || kind == Operand::kIfReg)
      return k;
  }
  return 0;
}

bool Jumps(const Command& c) { return c.flow == Flow::kGoto || c.flow == Flow::kTest || c.flow == Flow::kLoop; }

// The row's statements run against a small script, with keys to read and a shell to run.
class CommandTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/rgs_table_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    ScriptPath = dir_ + "/T.RGS";
    ScriptLiteralReopen(true);
    setenv("SHELL", "/bin/true", 1);
    SoundStart(nullptr, nullptr);  // BEEP and ALERT queue their tones on the real player
  }
  void TearDown() override {
    SoundFinish(false, false);
    ScriptClose();
    CloseKeys();
    std::remove(ScriptPath.c_str());
    std::remove(Ran().c_str());
    rmdir(dir_.c_str());
  }

  // A fresh screen, registers and script, read up to its first line.
  void Start(float num = 2, float limit = 2, const std::string& str = "") {
    ConsoleInit(80, 1, 1);
    reg = RegisterFile{};
    for (float& r : reg.num) r = num;
    for (float& l : reg.limit) l = limit;
    for (std::string& s : reg.str) s = str;
    std::ofstream f(ScriptPath, std::ios::binary | std::ios::trunc);
    for (const std::string& l : kTargets) f << l << "\r\n";
    f.close();
    ScriptOpen();
    std::string first;
    ASSERT_TRUE(ScriptReadLine(first));
    FeedKeys();
  }

  // Typed keys waiting in a pipe, read as a terminal's are: only when a key is asked for
  // or while DELAY sleeps.
  void FeedKeys() {
    CloseKeys();
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::string keys;
    for (int i = 0; i < 20; ++i) keys += "1\r";
    ASSERT_EQ(write(fds[1], keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    close(fds[1]);
    keys_fd = fds[0];
    KeyBytesStart(keys_fd, true);
  }
  void CloseKeys() {
    if (keys_fd > 2) close(keys_fd);
    keys_fd = -1;
    KeyBytesStart(-1, false);
  }
  bool KeysRead() const { return KeyInputBytesRead(); }
  int keys_fd = -1;

  // The code of the run-time error the statement raises, 0 for none.
  int Run(const std::string& statement, Handler h) {
    SetStatementText(statement);
    try {
      h();
    } catch (const RunError& e) {
      return e.code;
    }
    return 0;
  }
  // The line the cycle would read next.
  std::string Next() {
    std::string line;
    return ScriptReadLine(line) ? line : "<end>";
  }
  std::string Ran() const { return dir_ + "/ran"; }
  std::string Row(int r) const {
    std::string s(reinterpret_cast<const char*>(con.cell[r - 1]), static_cast<size_t>(con.width));
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }

  std::string dir_;
};

TEST(CommandTable, WordsSelectTheirRowsAndThePrefixRowTakesEveryForWord) {
  for (const Command& c : kCommandTable) EXPECT_EQ(FindCommandRow(c.word), &c) << c.word;
  const Command* loop = FindCommandRow("FOR");
  ASSERT_NE(loop, nullptr);
  EXPECT_EQ(loop->handler, CmdFor);
  for (const char* w : {"FOR1", "FORMAT", "FORx"}) EXPECT_EQ(FindCommandRow(w), loop) << w;
  for (const char* w : {"FO", "stop", "STOPNOW", "SET1", "\tSTOP", ""}) EXPECT_EQ(FindCommandRow(w), nullptr) << w;
}

// With fewer words than the row's shape, taking an operand raises error 5 before anything
// is tested, so nothing jumps; with all of them, some operands run without it (CURPOS
// wants a column of 1 or more, so the number 1 is tried after the short one that keeps
// DELAY from sleeping).
TEST_F(CommandTableTest, TheFirstMissingWordOfTheShapeIsTheOneThatRaisesErrorFive) {
  const float v = ReadNumber("0.0005");
  for (const Command& c : kCommandTable) {
    if (c.flow == Flow::kEnd) continue;  // it would end the test as well
    for (int k = 1; k < c.shape.words; ++k) {
      for (bool equal : {true, false}) {
        Start(equal ? v : v + 1, equal ? v : v + 2, equal ? "" : "zz");
        EXPECT_EQ(Run(Write(c, {k}), c.handler), 5) << Write(c, {k});
        EXPECT_EQ(Next(), "no jump") << Write(c, {k});
      }
    }
    int error = 0;
    for (std::string_view number : {"0.0005", "1"}) {
      Start(ReadNumber(number), ReadNumber(number));  // WHILE then has no need of its label
      error = Run(Write(c, {c.shape.words, number}), c.handler);
      if (error != 5) break;
    }
    EXPECT_NE(error, 5) << Write(c, {c.shape.words});
  }
}

// Registers equal to the statement's operands make one kind of test hold and the other
// fail; with the register word naming nothing a test never jumps and a loop always does.
// A label past the shape's words is taken only to jump.
TEST_F(CommandTableTest, RowsJumpToTheirMarkerExactlyWhenTheirFlowSays) {
  const float v = ReadNumber("0.0005");
  for (const Command& c : kCommandTable) {
    if (c.flow == Flow::kEnd) continue;
    int words = std::max<int>(c.shape.words, c.jump.label_word);
    std::string target = "after " + std::string(c.jump.marker) + "x";
    for (bool named : {true, false}) {
      if (!named && (!Jumps(c) || !RegisterWord(c))) continue;
      Words w{words, "0.0005", named ? 0 : RegisterWord(c)};
      int jumps = 0;
      for (bool equal : {true, false}) {
        Start(equal ? v : v + 1, equal ? v : v + 2, equal ? "" : "zz");
        Run(Write(c, w), c.handler);
        std::string next = Next();
        if (Jumps(c) && next == target) {
          ++jumps;
        } else {
          EXPECT_EQ(next, "no jump") << Write(c, w) << (equal ? " with registers equal" : " with registers apart");
        }
        if (c.jump.label_word > c.shape.words) {
          Start(equal ? v : v + 1, equal ? v : v + 2, equal ? "" : "zz");
          Words short_of_label = w;
          short_of_label.count = c.shape.words;
          EXPECT_EQ(Run(Write(c, short_of_label), c.handler), next == target ? 5 : 0) << Write(c, short_of_label);
        }
      }
      int expected = 0;
      switch (c.flow) {
        case Flow::kGoto: expected = 2; break;
        case Flow::kTest: expected = named ? 1 : 0; break;
        case Flow::kLoop: expected = named ? 1 : 2; break;
        case Flow::kNext: case Flow::kEnd: break;
      }
      EXPECT_EQ(jumps, expected) << Write(c, w);
    }
  }
}

// A text written at the row's text position is the one the handler shows, stores, runs
// or compares; a row with no text position takes none. IFSTR's text follows its label.
TEST_F(CommandTableTest, TextsAreTakenFromTheRowsPosition) {
  setenv("SHELL", "/bin/sh", 1);
  const std::string text = "touch " + Ran();
  for (const Command& c : kCommandTable) {
    if (c.flow == Flow::kEnd) continue;
    Words w{std::max<int>(c.shape.words, c.jump.label_word)};
    w.text = text;
    std::string statement = Write(c, w);
    if (c.shape.text_from) {
      EXPECT_EQ(statement.find(text), c.shape.text_from - 1u) << statement << ": written at another position";
    }
    // A test that compares the text jumps when the registers hold it (with the blank
    // taking the words appends), and not when they hold something else; otherwise a
    // stored or shown text is seen at the start of a register or a screen row.
    bool seen = false;
    if (c.flow == Flow::kTest) {
      const std::string target = "after " + std::string(c.jump.marker) + "x";
      Start(1, 1, text + " ");
      Run(statement, c.handler);
      bool equal_jumps = Next() == target;
      Start(1, 1, "other " + text + " ");
      Run(statement, c.handler);
      seen = equal_jumps && Next() != target;
    } else {
      Start(1, 1, "");
      Run(statement, c.handler);
      seen = access(Ran().c_str(), F_OK) == 0;
      for (const std::string& s : reg.str) seen |= s.rfind(text, 0) == 0;
      for (int r = 1; r <= 25; ++r) seen |= Row(r).rfind(text, 0) == 0;
    }
    std::remove(Ran().c_str());
    EXPECT_EQ(seen, c.shape.text_from != 0) << statement;
  }
}

// Tones waiting or sounded so far: a queued tone adds one either way.
size_t TonesQueued() {
  std::lock_guard<std::mutex> lock(player.mutex);
  return static_cast<size_t>(player.schedule.count) + player.played.size();
}

// Rows marked may-wait are the ones whose handlers read keys (a line or one key), sleep
// (DELAY watches the keyboard while it sleeps), run a command or sound the speaker.
TEST_F(CommandTableTest, RowsMarkedMayWaitAreTheOnesThatWait) {
  setenv("SHELL", "/bin/sh", 1);
  for (const Command& c : kCommandTable) {
    if (c.flow == Flow::kEnd) continue;
    // A delay of 50 ms, long enough to look at the keyboard while it sleeps.
    Words w{std::max<int>(c.shape.words, c.jump.label_word), "0.05"};
    if (c.shape.text_from) w.text = "touch " + Ran();
    Start();
    size_t tones = TonesQueued();
    Run(Write(c, w), c.handler);
    bool keys = KeysRead();
    bool command = access(Ran().c_str(), F_OK) == 0;
    bool speaker = TonesQueued() > tones;  // EXEC silences the speaker: fewer tones wait
    std::remove(Ran().c_str());
    EXPECT_EQ(keys || command || speaker, c.may_wait)
        << Write(c, w) << ": keys " << keys << ", command " << command << ", speaker " << speaker;
  }
}

// The row that ends the run ends it, and may wait for it: the trace is written first.
TEST(CommandTableDeathTest, TheRowThatEndsTheRunEndsIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const Command& c : kCommandTable) {
    if (c.flow != Flow::kEnd) continue;
    EXPECT_TRUE(c.may_wait) << c.word;
    SetStatementText(std::string(c.word));
    EXPECT_EXIT(c.handler(), ::testing::ExitedWithCode(0), "") << c.word;
  }
}

}  // namespace
