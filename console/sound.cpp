// BEEP, ALERT, DELAY and EXEC: fixed tones, an idle wait and one operating-system command.
#include <cmath>
#include <cstdint>
#include <string>

#include "core/commands.h"
#include "core/error.h"
#include "core/number_reader.h"
#include "core/words.h"
#include "numeric/extended.h"
#include "platform/display.h"
#include "platform/host.h"
#include "platform/shell.h"
#include "platform/sleep.h"
#include "platform/sound.h"
#include "platform/watch.h"

void CmdBeep() { ToneQueue(400, 10); }

void CmdAlert() {
  for (int i = 1; i <= 3; ++i) {
    // 400 + 200 * i / 3 to the nearest whole number, ties to even: 467, 533, 600.
    ToneQueue(static_cast<int>(std::nearbyint(400.0 + 200.0 * i / 3.0)), 6);
  }
}

void CmdDelay() {
  float v = NumberWord(2);
  if (v < 0.001f) return;
  float count = static_cast<float>(Wide(v) * Extended(800000));
  if (std::isinf(count)) Raise(6);
  // The counting loop runs once for each whole number from 1 to count; one step is
  // 1.25 microseconds. A single-precision counter could not pass 2^24, but the wait is
  // taken as the count says rather than as a loop that would never end.
  Extended steps = Floor(Wide(count));
  DisplaySync();
  DelayNanoseconds(steps >= Extended(int64_t{7000000000000000}) ? INT64_MAX : static_cast<int64_t>(steps) * 1250);
  WatchSync();  // a script changed meanwhile is read anew at the next jump
}

void CmdExec() {
  std::string text(TextFrom(6));
  const char* shell = ShellProgram();
  if (!shell) Raise(5);
  if (text.size() > 124) text.resize(124);
  ToneStop();
  HostModeEnter();
  int code = ShellRun(shell, text);
  HostModeLeave();
  WatchSync();  // the command may have changed the script
  if (code) Raise(code);
}
