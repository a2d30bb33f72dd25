// BEEP, ALERT, DELAY and EXEC: fixed tones, an idle wait and one operating-system command.
#include <cmath>
#include <cstdint>
#include <string>

#include "console/console.h"
#include "core/commands.h"
#include "core/error.h"
#include "core/number_reader.h"
#include "core/words.h"
#include "numeric/extended.h"
#include "platform/host.h"

void CmdBeep() { host.tone_queue(400, 10); }

void CmdAlert() {
  for (int i = 1; i <= 3; ++i) {
    // 400 + 200 * i / 3 to the nearest whole number, ties to even: 467, 533, 600.
    host.tone_queue(static_cast<int>(std::nearbyint(400.0 + 200.0 * i / 3.0)), 6);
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
  host.display_sync();
  host.delay(steps >= Extended(int64_t{7000000000000000}) ? INT64_MAX : static_cast<int64_t>(steps) * 1250);
  host.watch_sync();  // a script changed meanwhile is read anew at the next jump
}

namespace {

// A character the command writes, placed as the screen would have shown it: LF goes to the
// start of the next line, CR to the start of the line, BS one column back, TAB on to the
// next of columns 9, 17, 25 ... without writing; anything else is written at the cursor.
void CommandChar(uint8_t c, bool control) {
  if (!control) {
    PutChar(c);
    return;
  }
  switch (c) {
    case 10: NewLine(); break;
    case 13: if (!con.deferred) con.col = 1; break;  // an owed scroll already stands at column 1
    case 8: if (!con.deferred && con.col > 1) --con.col; break;
    default: {  // TAB
      if (con.deferred) PutChar(' ');  // pays the scroll onto a blank row, at column 1
      int next = (con.col - 1) / 8 * 8 + 9;
      if (next <= con.width) {
        con.col = next;
      } else {
        WrapCursor();  // past the last column: on as a written character goes
      }
    }
  }
}

}  // namespace

void CmdExec() {
  std::string text(TextFrom(6));
  const char* shell = host.shell_program();
  if (!shell) Raise(5);
  if (text.size() > 124) text.resize(124);
  host.tone_stop();
  host.mode_enter();
  // On a terminal the command writes on the screen itself; with a transcript its output
  // is put on the console, and the console's cursor is put back afterwards all the same.
  bool captured = host.display_headless();
  int row = con.row, col = con.col;
  bool deferred = con.deferred;
  int code = host.shell_run(shell, text, captured ? CommandChar : nullptr);
  if (captured) {
    con.row = row;
    con.col = col;
    con.deferred = deferred;
  }
  host.mode_leave();
  host.watch_sync();  // the command may have changed the script
  if (code) Raise(code);
}
