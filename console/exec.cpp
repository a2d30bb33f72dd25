// EXEC: one operating-system command, run through the user's command interpreter.
#include <cstdint>
#include <string>

#include "console/console.h"
#include "core/commands.h"
#include "contract/errors.h"
#include "core/words.h"
#include "contract/host.h"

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
  if (!shell) Raise(ErrorCode::kIllegalFunctionCall);
  if (text.size() > 124) text.resize(124);
  host.tone_stop();
  host.mode_enter();
  // On a terminal the command writes on the screen itself; with a transcript its output
  // is put on the console, and the console's cursor is put back afterwards all the same.
  bool captured = host.display_headless();
  int row = con.row, col = con.col;
  bool deferred = con.deferred;
  ErrorCode code = host.shell_run(shell, text, captured ? CommandChar : nullptr);
  if (captured) {
    con.row = row;
    con.col = col;
    con.deferred = deferred;
  }
  host.mode_leave();
  host.watch_sync();  // the command may have changed the script
  if (code != ErrorCode::kNone) Raise(code);
}
