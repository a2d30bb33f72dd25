// The console: a 25-row screen model with its own cursor, wrap, scroll and line-fit rules.
#pragma once
#include <cstdint>
#include <string_view>

constexpr int kRows = 25;
constexpr int kMaxCols = 80;

struct Console {
  int width = 80;                         // 80, or 40 in the narrow text mode
  uint8_t cell[kRows][kMaxCols];          // code page 437 codes; colours never change
  // Cells the console has written (blanks too) since start or since a front end forgot
  // them, so a terminal knows which old text it must draw over and which it may keep.
  uint8_t written[kRows][kMaxCols];
  int row = 1, col = 1;                   // the interpreter's cursor, 1-based
  bool deferred = false;                  // a scroll is owed; the cursor counts as row 24, column 1
  bool cursor_visible = false;            // shown only while a line is typed
  uint64_t scrolls = 0;                   // scrolls so far, so a front end can follow them
  uint64_t clears = 0;                    // ClearScreen calls so far, likewise
  uint64_t cleared_at = 0;                // `scrolls` at the last ClearScreen
  void (*scroll_out)(const uint8_t* row) = nullptr;  // told of row 1 as it leaves the window
  void (*row_left)(int row) = nullptr;    // told of the cursor's row as the cursor leaves it downwards
};

extern Console con;

void ConsoleInit(int width, int row, int col);  // take over a display with the cursor here
void PutChar(uint8_t c);
// The cursor past the last column: on to the next row's start; at the bottom to row 24,
// column 1 with the scroll owed to the next write.
void WrapCursor();
void PrintText(std::string_view text);  // line-fit rule, then PutChar for each character
void NewLine();
void ClearScreen();
void MoveCursor(int row, int col);  // -32768 keeps a coordinate; out of range raises 5
// True when MoveCursor takes the coordinates on a console of this width.
inline bool CursorFits(int row, int col, int width) {
  return (row == -32768 || (row >= 1 && row <= kRows)) && (col == -32768 || (col >= 1 && col <= width));
}
int CursorRow();
int CursorColumn();
void CursorBack();      // one cell back, carrying out an owed scroll first (line editing)
void PrintNumber(float v);  // NumberText and one blank, through PrintText
