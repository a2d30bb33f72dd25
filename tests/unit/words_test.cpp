// Statement words: WordOf and NumberWord on a statement read as it is and on a decoded
// line, line normalisation and the default extension of a typed script name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cycle.h"
#include "contract/errors.h"
#include "core/decoded_line.h"
#include "core/state.h"
#include "core/words.h"

namespace {

constexpr const char* kError5 = "<error 5>";

// One call and what it gives: the word, or kError5; and the statement text afterwards.
struct Call {
  int n;
  std::string word;
  std::string text_after;
};

struct WordsCase {
  std::string text;  // already normalised, as the cycle hands it over
  std::vector<Call> calls;
};

const WordsCase kWordsCases[] = {
    {"SET 1 5",
     {{1, "SET", "SET 1 5"},  // word 1 never changes the text
      {2, "1", "SET 1 5 "},   // word 2 appends the blank
      {3, "5", "SET 1 5 "},
      {4, kError5, "SET 1 5 "},  // the word just past the last
      {5, "SET", "SET 1 5 "},    // and beyond it the words come round again
      {6, "1", "SET 1 5 "}}},
    {"SET 1 5 ", {{2, "1", "SET 1 5 "}, {3, "5", "SET 1 5 "}, {4, kError5, "SET 1 5 "}}},  // no second blank
    {"CLR", {{1, "CLR", "CLR"}, {2, kError5, "CLR "}}},  // the blank stays after the error
    {"GOTO x", {{2, "x", "GOTO x "}, {3, kError5, "GOTO x "}}},
    {"", {{1, "", ""}, {2, kError5, " "}}},
    {"SET\t1 5", {{1, "SET\t1", "SET\t1 5"}, {2, "5", "SET\t1 5 "}, {3, kError5, "SET\t1 5 "}}},  // a tab is no blank
    {"W a b c d e f g h i",  // more words than a decoded line keeps at hand
     {{9, "h", "W a b c d e f g h i "},
      {10, "i", "W a b c d e f g h i "},
      {11, kError5, "W a b c d e f g h i "},
      {12, "W", "W a b c d e f g h i "},
      {13, "a", "W a b c d e f g h i "}}},
};

std::string Ask(int n) {
  try {
    return std::string(WordOf(n));
  } catch (const RunError& e) {
    return e.code == 5 ? kError5 : "<error " + std::to_string(e.code) + ">";
  }
}

// The statement as the cycle holds it: read as it is, or decoded once into `code`.
void Hold(const std::string& text, bool decoded, DecodedLine& code) {
  if (!decoded) {
    SetStatementText(text);
    return;
  }
  DecodeLine(text, code);
  StatementText = Statement{code.text.data(), code.len, code.length_with_blank, &code};
}

TEST(WordOf, WordsAppendedBlankAndTheMissingWord) {
  for (bool decoded : {false, true}) {
    for (const WordsCase& c : kWordsCases) {
      DecodedLine code;
      Hold(c.text, decoded, code);
      for (const Call& call : c.calls) {
        std::string where = "\"" + c.text + "\" word " + std::to_string(call.n) + (decoded ? " (decoded)" : "");
        EXPECT_EQ(Ask(call.n), call.word) << where;
        EXPECT_EQ(std::string(StatementText.view()), call.text_after) << where;
      }
    }
  }
}

// A text read from a fixed position after an operand word has been taken holds the
// appended blank; read before, it does not.
TEST(WordOf, FixedPositionTextSeesTheAppendedBlank) {
  for (bool decoded : {false, true}) {
    DecodedLine code;
    Hold("APPEND a xyz", decoded, code);
    EXPECT_EQ(std::string(TextFrom(10)), "xyz");
    EXPECT_EQ(std::string(WordOf(2)), "a");
    EXPECT_EQ(std::string(TextFrom(10)), "xyz ");
    EXPECT_EQ(std::string(TextFrom(14)), "");  // past the end: the empty text
  }
}

// NumberWord is ReadNumber of WordOf: the same blank, the same error for the missing word,
// also when a decoded line has its numbers remembered from an earlier run.
TEST(NumberWord, ReadsTheWordWithWordOfsEffects) {
  for (bool decoded : {false, true}) {
    DecodedLine code;
    for (int round = 0; round < 2; ++round) {
      Hold("SET 1 2.5", decoded, code);
      EXPECT_EQ(NumberWord(3), 2.5f);
      EXPECT_EQ(std::string(StatementText.view()), "SET 1 2.5 ");
      EXPECT_EQ(NumberWord(5), 0.0f);  // word 1, "SET", reads as 0
      int error = 0;
      try {
        NumberWord(4);
      } catch (const RunError& e) {
        error = e.code;
      }
      EXPECT_EQ(error, 5) << (decoded ? "decoded" : "as read") << " round " << round;
    }
  }
}

TEST(Normalise, LeadingBlanksRunsOfBlanksAndTheFirstWordsCase) {
  const struct {
    std::string line, text;
  } cases[] = {
      {"   set   1    5", "SET 1 5"},
      {"Display  Hello   World", "DISPLAY Hello World"},  // only the first word changes case
      {"display keeps CASE   ", "DISPLAY keeps CASE "},     // one trailing blank is left
      {"stop", "STOP"},
      {"\t  stop  x", "\t stop x"},  // a tab is kept and is the whole first word
      {"for\xe4x y", "FOR\xe4X y"},  // only a to z change, bytes from 128 up stay
      {"a{z`b c", "A{Z`B c"},        // the bytes next to a and z stay
      {"     ", ""},
      {"", ""},
      {"x", "X"},
  };
  for (const auto& c : cases) {
    std::string t = c.line;
    Normalise(t);
    EXPECT_EQ(t, c.text) << '"' << c.line << '"';
  }
}

TEST(DefaultExtension, AddedOnlyToANameWithoutADot) {
  const struct {
    std::string name, path;
  } cases[] = {
      {"demo", "demo.RGS"},
      {"demo.txt", "demo.txt"},
      {"demo.", "demo."},
      {"..\\scripts\\demo", "..\\scripts\\demo"},  // the dot of a directory counts too
      {"demo ", "demo .RGS"},
      {"", ".RGS"},
  };
  for (const auto& c : cases) EXPECT_EQ(DefaultExtension(c.name), c.path) << '"' << c.name << '"';
}

}  // namespace
