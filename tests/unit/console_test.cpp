// The console model: wrap, the scroll window, the deferred scroll, line fit and cursor moves.
#include "console/console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "contract/errors.h"

namespace {

// Rows that scrolled out of the window, oldest first, copied by Record through con.scroll_out.
// SetUp empties the list, so its size counts the scrolls of one test.
std::vector<std::string> scrolled;

// The row comes as a bare pointer, so con.width gives the length to copy.
void Record(const uint8_t* row) {
  scrolled.emplace_back(reinterpret_cast<const char*>(row), static_cast<size_t>(con.width));
}

// Takes a row number from 1 and drops trailing blanks. On a blank row find_last_not_of gives npos,
// and npos + 1 wraps to 0, so the result is "".
std::string Row(int r) {
  std::string s(reinterpret_cast<const char*>(con.cell[r - 1]), static_cast<size_t>(con.width));
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scrolled.clear();
    ConsoleInit(80, 1, 1);
    con.scroll_out = Record;
  }
  // con outlives the fixture, so the hook is taken out after each test.
  void TearDown() override { con.scroll_out = nullptr; }
};

TEST_F(ConsoleTest, WrapsAfterColumn80) {
  PrintText(std::string(81, 'x'));  // longer than a line: starts at the cursor and wraps
  EXPECT_EQ(Row(1), std::string(80, 'x'));
  EXPECT_EQ(Row(2), "x");
  EXPECT_EQ(CursorRow(), 2);
  EXPECT_EQ(CursorColumn(), 2);
}

TEST_F(ConsoleTest, ControlCodesAreGlyphs) {
  PrintText(std::string("a\r\n\tb\x07", 6));
  EXPECT_EQ(CursorColumn(), 7);
  EXPECT_EQ(con.cell[0][1], 13);
  EXPECT_EQ(con.cell[0][2], 10);
}

// A text fits when column + length - 1 is at most 80: 73 + 8 - 1 = 80 stays on row 3, 75 + 8 - 1 =
// 82 moves to row 4. With 81 characters no row could hold it, so it starts at the cursor.
TEST_F(ConsoleTest, LineFitMovesWholeTextToNextLine) {
  struct Case {
    int col;
    size_t len;
    int row_after;  // row where the text starts
  } cases[] = {{75, 8, 4}, {73, 8, 3}, {75, 6, 3}, {2, 80, 4}, {2, 81, 3}, {80, 0, 3}};
  for (const Case& c : cases) {
    MoveCursor(3, c.col);
    PrintText(std::string(c.len, 'y'));
    // An empty text writes no cell to look at; the cursor must stay put, even in column 80.
    if (c.len == 0) {
      EXPECT_EQ(CursorRow(), 3);
      EXPECT_EQ(CursorColumn(), c.col);
      continue;
    }
    int start_col = c.row_after == 3 ? c.col : 1;
    EXPECT_EQ(con.cell[c.row_after - 1][start_col - 1], 'y') << c.col << " " << c.len;
    // Wipes the y's so that they cannot satisfy the check of the next case.
    ClearScreen();
  }
}

TEST_F(ConsoleTest, ScrollKeepsRow25) {
  MoveCursor(25, 1);
  PrintText("bottom");
  MoveCursor(1, 1);
  PrintText("top");
  MoveCursor(24, 1);
  PrintText("last");
  NewLine();  // from row 24: the window scrolls, row 25 stays
  ASSERT_EQ(scrolled.size(), 1u);
  EXPECT_EQ(scrolled[0].substr(0, 3), "top");
  EXPECT_EQ(Row(23), "last");
  EXPECT_EQ(Row(24), "");
  EXPECT_EQ(Row(25), "bottom");
  EXPECT_EQ(CursorRow(), 24);
}

TEST_F(ConsoleTest, NewLineOnRow25ScrollsTheWindowAbove) {
  MoveCursor(25, 1);
  PrintText("status");
  NewLine();
  EXPECT_EQ(scrolled.size(), 1u);
  EXPECT_EQ(Row(25), "status");
  EXPECT_EQ(CursorRow(), 24);
  EXPECT_EQ(CursorColumn(), 1);
}

// 75 + 6 - 1 = 80 fills the row. The cursor already counts as column 1, yet the text stays on row
// 24 until more output comes.
TEST_F(ConsoleTest, ScrollIsDeferredAfterColumn80OfRow24) {
  MoveCursor(24, 75);
  PrintText("abcdef");  // ends exactly in column 80
  EXPECT_TRUE(con.deferred);
  EXPECT_TRUE(scrolled.empty());
  EXPECT_EQ(CursorRow(), 24);
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(Row(24).substr(74), "abcdef");
  PutChar('z');  // the owed scroll happens first
  EXPECT_EQ(scrolled.size(), 1u);
  EXPECT_EQ(Row(23).substr(74), "abcdef");
  EXPECT_EQ(Row(24), "z");
}

// The owed scroll lifts the text to row 23, then the new line's own scroll lifts it to row 22.
TEST_F(ConsoleTest, DeferredScrollThenNewLineLeavesAnEmptyRow) {
  MoveCursor(24, 75);
  PrintText("abcdef");
  NewLine();
  EXPECT_EQ(scrolled.size(), 2u);
  EXPECT_EQ(Row(22).substr(74), "abcdef");
  EXPECT_EQ(Row(23), "");
}

TEST_F(ConsoleTest, MoveCursorClearsDeferredScrollWithoutScrolling) {
  MoveCursor(24, 80);
  PutChar('q');
  ASSERT_TRUE(con.deferred);
  MoveCursor(-32768, 5);  // keeps the row the cursor counts as: 24
  EXPECT_FALSE(con.deferred);
  EXPECT_TRUE(scrolled.empty());
  EXPECT_EQ(CursorRow(), 24);
  EXPECT_EQ(CursorColumn(), 5);
}

TEST_F(ConsoleTest, LineFitNeverBreaksWhileScrollIsDeferred) {
  MoveCursor(24, 80);
  PutChar('q');
  PrintText(std::string(80, 'w'));  // counts as column 1: fits, no extra new line
  EXPECT_EQ(scrolled.size(), 1u);
  EXPECT_EQ(Row(24), std::string(80, 'w'));
}

// -32768 keeps a coordinate, but -32767 is merely out of range. In {5, 0} the row is valid and
// must still not be taken, and in {30, -32768} the kept column does not excuse the bad row.
TEST_F(ConsoleTest, MoveCursorValidatesBothBeforeMoving) {
  MoveCursor(7, 9);
  struct Case {
    int row, col;
  } bad[] = {{0, 5}, {26, 5}, {5, 0}, {5, 81}, {-1, 5}, {-32767, 1}, {30, -32768}};
  for (const Case& c : bad) {
    EXPECT_THROW(MoveCursor(c.row, c.col), RunError);
    EXPECT_EQ(CursorRow(), 7);
    EXPECT_EQ(CursorColumn(), 9);
  }
  MoveCursor(-32768, -32768);
  EXPECT_EQ(CursorRow(), 7);
  MoveCursor(25, 80);
  EXPECT_EQ(CursorRow(), 25);
  EXPECT_EQ(CursorColumn(), 80);
}

TEST_F(ConsoleTest, ClearScreenBlanksAllRows) {
  MoveCursor(25, 1);
  PrintText("x");
  MoveCursor(24, 80);
  // Leaves a scroll owed, which ClearScreen has to drop.
  PutChar('y');
  ClearScreen();
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(Row(r), "");
  EXPECT_FALSE(con.deferred);
  EXPECT_EQ(CursorRow(), 1);
  EXPECT_EQ(CursorColumn(), 1);
}

TEST_F(ConsoleTest, CursorBackCrossesRowsAndStopsAtHome) {
  MoveCursor(3, 1);
  CursorBack();
  EXPECT_EQ(CursorRow(), 2);
  EXPECT_EQ(CursorColumn(), 80);
  MoveCursor(1, 1);
  CursorBack();
  EXPECT_EQ(CursorRow(), 1);
  EXPECT_EQ(CursorColumn(), 1);
}

TEST_F(ConsoleTest, StartOnRow25MovesToRow24) {
  ConsoleInit(80, 25, 1);
  EXPECT_EQ(CursorRow(), 24);
  EXPECT_EQ(CursorColumn(), 1);
}

TEST_F(ConsoleTest, FortyColumnMode) {
  ConsoleInit(40, 1, 1);
  // Set again after the second ConsoleInit, in the same order as in SetUp.
  con.scroll_out = Record;
  PrintText(std::string(41, 'n'));
  EXPECT_EQ(CursorRow(), 2);
  EXPECT_EQ(CursorColumn(), 2);
  EXPECT_THROW(MoveCursor(1, 41), RunError);
  MoveCursor(1, 38);
  PrintText("abcd");  // 38 + 4 - 1 > 40: to the next line first
  // The 41st n stood in this cell, so the a also shows that the moved text overwrites.
  EXPECT_EQ(con.cell[1][0], 'a');
}

// The trailing blank counts: 75 + 8 - 1 = 82 moves to the next row, 73 + 8 - 1 = 80 just fits. Row
// cuts that blank from the compared text.
TEST_F(ConsoleTest, PrintNumberFitsWithItsBlank) {
  MoveCursor(1, 75);
  PrintNumber(123456.0f);  // " 123456 " is eight characters
  EXPECT_EQ(Row(2), " 123456");
  MoveCursor(5, 73);
  PrintNumber(123456.0f);
  EXPECT_EQ(Row(5).substr(72), " 123456");
}

}  // namespace
