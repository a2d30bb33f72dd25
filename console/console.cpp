// The console model: every character the interpreter shows goes through these rules.
#include "console/console.h"

#include <cstring>
#include <string>

#include "contract/errors.h"
#include "numeric/number_text.h"

Console con;

namespace {

// Rows 1 to 24 form the scroll window; row 25 keeps its content.
void Scroll() {
  if (con.scroll_out) con.scroll_out(con.cell[0]);
  std::memmove(con.cell[0], con.cell[1], sizeof con.cell[0] * 23);
  std::memset(con.cell[23], ' ', sizeof con.cell[23]);
  std::memmove(con.written[0], con.written[1], sizeof con.written[0] * 23);
  std::memset(con.written[23], 1, sizeof con.written[23]);
  ++con.scrolls;
  con.row = 24;
  con.col = 1;
}

void PayDeferred() {
  if (con.deferred) {
    con.deferred = false;
    Scroll();
  }
}

void LeaveRow() {
  if (con.row_left) con.row_left(con.row);
}

void NextRow() {
  LeaveRow();
  if (con.row >= 24) {
    Scroll();
  } else {
    ++con.row;
    con.col = 1;
  }
}

}  // namespace

void ConsoleInit(int width, int row, int col) {
  con.width = width;
  std::memset(con.cell, ' ', sizeof con.cell);
  std::memset(con.written, 0, sizeof con.written);
  con.row = row;
  con.col = col;
  con.deferred = false;
  if (con.row >= kRows) NewLine();
}

// A character written in the last column of row 24 or 25 owes its scroll to the next
// write; any further character or new line pays it first.
void PutChar(uint8_t c) {
  PayDeferred();
  con.cell[con.row - 1][con.col - 1] = c;
  con.written[con.row - 1][con.col - 1] = 1;
  if (++con.col > con.width) WrapCursor();
}

void WrapCursor() {
  LeaveRow();
  if (con.row >= 24) {
    con.deferred = true;
    con.row = 24;
    con.col = 1;
  } else {
    ++con.row;
    con.col = 1;
  }
}

void PrintText(std::string_view text) {
  if (text.empty()) return;  // nothing to fit or write (and no bytes to copy from)
  size_t len = text.size();
  size_t width = static_cast<size_t>(con.width);
  if (!con.deferred && static_cast<size_t>(con.col) + len - 1 > width && len <= width) NewLine();
  if (!con.deferred && static_cast<size_t>(con.col) + len <= width) {
    // The whole text fits before the last column: PutChar's rules come down to a copy.
    std::memcpy(&con.cell[con.row - 1][con.col - 1], text.data(), len);
    std::memset(&con.written[con.row - 1][con.col - 1], 1, len);
    con.col += static_cast<int>(len);
    return;
  }
  for (char c : text) PutChar(static_cast<uint8_t>(c));
}

void NewLine() {
  PayDeferred();
  NextRow();
}

void ClearScreen() {
  std::memset(con.cell, ' ', sizeof con.cell);
  std::memset(con.written, 1, sizeof con.written);
  ++con.clears;
  con.cleared_at = con.scrolls;
  con.deferred = false;
  con.row = 1;
  con.col = 1;
}

void MoveCursor(int row, int col) {
  if (!CursorFits(row, col, con.width)) Raise(ErrorCode::kIllegalFunctionCall);
  // A row whose wrap is owed was left already.
  if (row != -32768 && row > con.row && !con.deferred) LeaveRow();
  if (row != -32768) con.row = row;
  if (col != -32768) con.col = col;
  con.deferred = false;
}

int CursorRow() { return con.row; }
int CursorColumn() { return con.col; }

void CursorBack() {
  PayDeferred();
  if (con.col > 1) {
    --con.col;
  } else if (con.row > 1) {
    --con.row;
    con.col = con.width;
  }
}

void PrintNumber(float v) {
  // One text with its blank, so that the line-fit rule keeps them together. It is kept
  // here rather than on the stack, so that nothing here needs undoing when a call raises:
  // the web edition makes each call that an error might leave through by a trip out of
  // its compiled code.
  static std::string t;
  t = NumberText(v);
  t.push_back(' ');
  PrintText(t);
}
