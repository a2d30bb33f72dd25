// DELAY, BEEP, ALERT and EXEC seen from the host table: what each statement asks of the host, in order.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/console.h"
#include "core/commands.h"
#include "contract/errors.h"
#include "core/state.h"
#include "contract/host.h"

namespace {

std::string calls;  // what the recording host was asked, one word per call
const char* shell = "sh";  // the recording host's command interpreter; null for none
ErrorCode shell_result = ErrorCode::kNone;
std::string shell_output;  // given to the capture, when there is one

void Log(const std::string& what) {
  if (!calls.empty()) calls += ' ';
  calls += what;
}

class HostCallsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = host;
    calls.clear();
    shell = "sh";
    shell_result = ErrorCode::kNone;
    shell_output.clear();
    ConsoleInit(80, 1, 1);
    host.display_sync = [] { Log("sync"); };
    host.display_headless = [] {
      Log("headless?");
      return !shell_output.empty();
    };
    host.mode_enter = [] { Log("enter"); };
    host.mode_leave = [] { Log("leave"); };
    host.delay = [](int64_t ns) { Log("delay:" + std::to_string(ns)); };
    host.tone_queue = [](int hz, int ticks) { Log("tone:" + std::to_string(hz) + "/" + std::to_string(ticks)); };
    host.tone_stop = [] { Log("stop"); };
    host.shell_program = [] { return shell; };
    host.shell_run = [](const char* program, const std::string& text, TextSink capture) {
      Log(std::string("run:") + program + ":" + text + (capture ? ":captured" : ""));
      if (capture)
        for (char c : shell_output) capture(static_cast<uint8_t>(c), c == '\n');
      return shell_result;
    };
    host.watch_sync = [] { Log("watch"); };
  }
  void TearDown() override { host = saved; }

  // The code of the run-time error the statement raises, 0 for none.
  static int Run(Handler h, const std::string& statement) {
    SetStatementText(statement);
    try {
      h();
    } catch (const RunError& e) {
      return e.code;
    }
    return 0;
  }

  Host saved;
};

// DELAY counts 800000 steps of 1.25 microseconds per unit, whole steps only; the screen is
// brought up to date first and a script changed meanwhile is taken in afterwards.
TEST_F(HostCallsTest, DelayAsksForItsWait) {
  struct Case {
    const char* statement;
    int error;
    const char* calls;
  };
  const std::vector<Case> cases = {
      {"DELAY 1", 0, "sync delay:1000000000 watch"},
      {"DELAY 2.5", 0, "sync delay:2500000000 watch"},
      {"DELAY 0.001", 0, "sync delay:1000000 watch"},
      {"DELAY 0.0009", 0, ""},  // below a thousandth: no wait at all
      {"DELAY -3", 0, ""},
      // 10^31: beyond any clock, so for ever; 10^33: the step count overflows the single range.
      {"DELAY 1" "0000000000" "0000000000" "0000000000" "0", 0, "sync delay:9223372036854775807 watch"},
      {"DELAY 1" "0000000000" "0000000000" "0000000000" "000", 6, ""},
  };
  for (const Case& c : cases) {
    calls.clear();
    EXPECT_EQ(Run(CmdDelay, c.statement), c.error) << c.statement;
    EXPECT_EQ(calls, c.calls) << c.statement;
  }
}

TEST_F(HostCallsTest, BeepAndAlertQueueTheirTones) {
  EXPECT_EQ(Run(CmdBeep, "BEEP"), 0);
  EXPECT_EQ(calls, "tone:400/10");
  calls.clear();
  EXPECT_EQ(Run(CmdAlert, "ALERT"), 0);
  EXPECT_EQ(calls, "tone:467/6 tone:533/6 tone:600/6");
}

// The tones stop and the host's own mode is entered before the command runs, and the
// interpreter's mode comes back (and the script is looked at again) even when it fails.
TEST_F(HostCallsTest, ExecRunsTheCommandBetweenTheModes) {
  EXPECT_EQ(Run(CmdExec, "EXEC echo hi"), 0);
  EXPECT_EQ(calls, "stop enter headless? run:sh:echo hi leave watch");

  calls.clear();
  shell_result = ErrorCode::kFileNotFound;
  EXPECT_EQ(Run(CmdExec, "EXEC missing"), 53);
  EXPECT_EQ(calls, "stop enter headless? run:sh:missing leave watch");

  calls.clear();
  shell = nullptr;  // no command interpreter: error 5, and nothing else is done
  EXPECT_EQ(Run(CmdExec, "EXEC echo hi"), 5);
  EXPECT_EQ(calls, "");
}

TEST_F(HostCallsTest, ExecPassesAtMost124Characters) {
  std::string text(130, 'x');
  EXPECT_EQ(Run(CmdExec, "EXEC " + text), 0);
  EXPECT_EQ(calls, "stop enter headless? run:sh:" + std::string(124, 'x') + " leave watch");
}

// With a transcript the command's output is put on the console, and the console's cursor
// is put back where the statement found it.
TEST_F(HostCallsTest, ExecOutputGoesOnTheConsoleInAHeadlessRun) {
  shell_output = "ok\nyes";
  con.row = 3;
  con.col = 5;
  EXPECT_EQ(Run(CmdExec, "EXEC list"), 0);
  EXPECT_EQ(calls, "stop enter headless? run:sh:list:captured leave watch");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(con.cell[2] + 4), 2), "ok");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(con.cell[3]), 3), "yes");
  EXPECT_EQ(con.row, 3);
  EXPECT_EQ(con.col, 5);
}

}  // namespace
