// The script file: opened by ScriptPath as file number 1 and read one line at a time.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/decoded_line.h"
#include "core/state.h"
#include "contract/host.h"

void ScriptOpen();   // opens ScriptPath at its first line; raises the file layer's errors
// Before the run: when ScriptPath names a FIFO or a device, opens it and reads it up to
// its first line end, for ScriptOpen to go on from there. True when that first line end
// is a line feed (so the stream holds LF line ends, which it is not read with). A script
// that cannot be opened, or is a regular file, is left to ScriptOpen.
bool ScriptOpenAhead();
void ScriptClose();  // closing a file that is not open does nothing
// The path the host opened for ScriptPath last (after the letter-case lookup).
const std::string& ScriptOpenedPath();
// The next raw line, without its line end; `line` is untouched on failure. False when
// nothing is left (the end of the file, or a Ctrl-Z). Raises 52 when no file is open,
// 15 for a line that is too long (the reading then goes on after it).
bool ScriptReadLine(std::string& line);
// The reading state the statement cycle's fast path needs; the script layer owns it.
struct ScriptCursor {
  bool open = false;  // file number 1 is open
  bool held = false;  // the script is held in memory
  long line = 0;      // lines read since the file was opened
  std::vector<std::unique_ptr<DecodedLine>> codes;  // the held script's decoded lines
  // What the fast path below may take without asking: `ready_lines` decoded lines from
  // `ready`. Set by the slow path while the script is open and held, cleared by every
  // close, which comes before any change to the held lines or to how the file is read.
  const std::unique_ptr<DecodedLine>* ready = nullptr;
  size_t ready_lines = 0;
};
extern ScriptCursor script_cursor;

// The next line as the statement, read and normalised and made the StatementText, when
// it is a line of a script held in memory that was decoded before: false (nothing done)
// when it must be read by ScriptNextStatementSlow instead.
inline bool ScriptNextHeldStatement() {
  ScriptCursor& c = script_cursor;
  size_t i = static_cast<size_t>(c.line);
  if (i >= c.ready_lines) return false;
  DecodedLine* code = c.ready[i].get();
  if (!code) return false;
  c.line = static_cast<long>(i + 1);
  StatementText = Statement{code->text.data(), code->len, code->length_with_blank, code};
  return true;
}
// The same the slow way: a line decoded for the first time, an over-long line, the end,
// or a script read block by block. False (and StatementText untouched) when nothing is
// left; raises as ScriptReadLine.
bool ScriptNextStatementSlow();
// The line last read as the statement, as the script has it (not normalised), for the
// trace; empty when it is not known (a line read block by block while not tracing).
std::string_view ScriptStatementRaw();
// The number of the line last read (1 for the first line after opening).
inline long ScriptLine() { return script_cursor.line; }
// True when no byte is left or the next byte is a Ctrl-Z; consumes nothing.
bool ScriptAtEnd();

// While the script is held in memory (and known unchanged since it was read), the
// first marker line for a label is looked up instead of read for: the number of lines
// up to and including it, -1 when there is none, -2 when the lines must be read
// (an over-long line comes first, whose reading raises an error).
long ScriptFindMarker(std::string_view marker, std::string_view label, bool first_five);
// Positions the reading after the first `lines` lines (the script is held in memory).
void ScriptSkipTo(long lines);
bool ScriptHeld();
// A jump whose landing line is already known: reopens the script held in memory and
// positions it after `lines` lines. False (nothing done) when the script is not held or
// may have changed, so the jump must search.
inline bool ScriptJumpHeld(long lines) {
  ScriptCursor& c = script_cursor;
  if (!c.held || !WatchHeldValid()) return false;
  c.open = true;
  c.line = lines;
  return true;
}

// ScriptJumpHeld where nothing needs asking: the script held and no look at it due. False
// (nothing done) otherwise, for ScriptJumpHeld to decide.
inline bool ScriptJumpHeldQuick(long lines) {
  ScriptCursor& c = script_cursor;
  if (!c.held || watch_attention.load(std::memory_order_acquire)) return false;
  c.open = true;
  c.line = lines;
  return true;
}

// Makes every reopen a real close and open of the file, with nothing held in memory.
void ScriptLiteralReopen(bool on);
