// An editor's document as the script it stands for: UTF-16 positions both ways over UTF-8,
// eight-bit text and every kind of line end, and edits.
#include "lsp/document.h"

#include <gtest/gtest.h>

#include <string>

namespace {

Document Doc(const std::string& text, bool eight_bit = false) {
  Document d;
  d.eight_bit = eight_bit;
  SetText(d, text);
  return d;
}

TEST(LspDocument, PositionsBothWays) {
  struct Case {
    const char* name;
    std::string text;
    bool eight_bit;
    Position editor;     // an editor position
    ScriptPlace script;  // the script place it stands for
  } cases[] = {
      {"ASCII, CR LF", "SET 1 2\r\nGOTO x\r\n", false, {1, 5}, {1, 5}},
      {"LF only", "SET 1 2\nGOTO x\n", false, {1, 5}, {1, 5}},
      {"box glyphs: one character each", "DISPLAY \u2554\u2550\u2557 x\r\nSTOP", false, {0, 12}, {0, 12}},
      {"outside the BMP: two units, one character", "SET \U0001F600\u2554 1\n", false, {0, 7}, {0, 6}},
      {"eight-bit text: one byte a character", "SET \u00c9 1\r\n", true, {0, 6}, {0, 6}},
      {"CR only", "SET 1 2\rGOTO x\rSTOP", false, {2, 2}, {2, 2}},
      // A line feed inside a CR line: the editor's line 2 is the rest of script line 1.
      {"an LF inside a CR line", "SET 1 2\rDISPLAY a\nDISPLAY b\rSTOP\r", false, {2, 3}, {1, 13}},
  };
  for (const Case& c : cases) {
    Document d = Doc(c.text, c.eight_bit);
    ScriptPlace place;
    ASSERT_TRUE(ToScript(d, c.editor, place)) << c.name;
    EXPECT_EQ(place.line, c.script.line) << c.name;
    EXPECT_EQ(place.column, c.script.column) << c.name;
    Position back = ToEditor(d, c.script);
    EXPECT_EQ(back.line, c.editor.line) << c.name;
    EXPECT_EQ(back.character, c.editor.character) << c.name;
  }
}

TEST(LspDocument, LinesPastTheEndAndColumnsPastTheLine) {
  Document d = Doc("SET 1 2\r\nSTOP\r\n");
  ASSERT_EQ(d.editor.size(), 3u);  // the empty line after the last line end
  ScriptPlace place;
  EXPECT_FALSE(ToScript(d, {3, 0}, place));
  ASSERT_TRUE(ToScript(d, {1, 99}, place));
  EXPECT_EQ(place.line, 1u);
  EXPECT_EQ(place.column, 4u);  // the end of "STOP"
  Position end = ToEditor(d, {0, 99});
  EXPECT_EQ(end.character, 7u);
}

TEST(LspDocument, ScriptBytesAsTheRunReadsThem) {
  // UTF-8 stays as the editor holds it; eight-bit text is its bytes again, and a character
  // above U+00FF becomes its code page 437 code, or "?".
  EXPECT_EQ(ScriptBytes("SET \u00c9", false), "SET \xc3\x89");
  EXPECT_EQ(ScriptBytes("SET \u00c9\u2554\U0001F600", true), "SET \xc9\xc9?");
  Document d = Doc("DISPLAY \u2554\r\n");
  EXPECT_EQ(d.check.lines[0].raw, "DISPLAY \xc9");  // decoded as the interpreter decodes it
  Document e = Doc("DISPLAY \u00c9\r\n", true);
  EXPECT_EQ(e.check.lines[0].raw, "DISPLAY \xc9");
}

TEST(LspDocument, EditsInUtf16) {
  Document d = Doc("DISPLAY \U0001F600 x\r\nDISPLY y\r\n");
  ASSERT_TRUE(EditText(d, {{0, 11}, {0, 12}}, "z"));  // after the two units of the emoji and a blank
  ASSERT_TRUE(EditText(d, {{1, 0}, {1, 6}}, "DISPLAY"));
  EXPECT_EQ(d.text, "DISPLAY \U0001F600 z\r\nDISPLAY y\r\n");
  EXPECT_FALSE(EditText(d, {{5, 0}, {5, 1}}, "x"));
  EXPECT_FALSE(EditText(d, {{1, 2}, {1, 1}}, "x"));  // its end before its start
  Analyse(d);
  ASSERT_EQ(d.check.found.size(), 1u);  // the typo mended: only the missing STOP is left
  EXPECT_EQ(d.check.found[0].code, "no-stop");
  EXPECT_EQ(LineEndOf(d), "\r\n");
  Position end = TextEnd(d);
  EXPECT_EQ(end.line, 2u);
  EXPECT_EQ(end.character, 0u);
}

}  // namespace
