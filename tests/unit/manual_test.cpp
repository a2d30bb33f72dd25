// The command reference read from rgs-script(7) for the language server: every command has
// its entry, the operand names a snippet takes, and the troff read into Markdown.
#include "lsp/manual.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ScriptManual, EveryCommandHasItsEntry) {
  const Manual& manual = ScriptManual();
  for (const Command& c : kCommandTable) {
    const ManualEntry* entry = ManualEntryFor(manual, c);
    // This has to be an ASSERT, since the lines below dereference the entry and a null one would
    // crash the run instead of naming the command.
    ASSERT_NE(entry, nullptr) << c.word << " has no entry in the compiled-in rgs-script(7)";
    EXPECT_NE(entry->synopsis.find(std::string(c.word)), std::string::npos) << entry->synopsis;
    EXPECT_FALSE(entry->text.empty()) << c.word;
  }
  // rfind with position 0 can match only at the very start, so this tests for a prefix and leaves
  // the rest of the paragraph free to change.
  EXPECT_EQ(manual.general.rfind("A missing operand raises error 5", 0), 0u) << manual.general;
}

// Goes from the word to its command row and from there to the operand names of its heading.
// Alternatives such as r|x stay one name, and a command without operands gives an empty list.
TEST(ScriptManual, OperandNamesFromTheHeading) {
  struct Case {
    const char* word;
    std::vector<std::string> names;
  } cases[] = {
      {"SET", {"r", "v"}},
      {"FOR", {"label", "r", "start", "end"}},  // the label glued to the word
      {"COSINE", {"r"}},                        // one of three in a heading
      {"TANGENT", {"r"}},
      {"GETKEY", {"r|x", "prompt"}},
      {"STOP", {}},
      {"IFSTR", {"x", "label", "text"}},
  };
  const Manual& manual = ScriptManual();
  for (const Case& c : cases) {
    const Command* row = FindCommandRow(c.word);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(ManualOperands(manual, *row), c.names) << c.word;
  }
}

TEST(ScriptManual, TroffIntoMarkdown) {
  // Backslashes are doubled for C++, so \\fB reaches the function as \fB. The two-font macros join
  // their arguments without a blank: .BR GETSTR , gives a bold word with the comma right behind
  // it. A blank has to come from a quoted argument, as in "SET ".
  struct Case {
    const char* troff;
    const char* markdown;
  } cases[] = {
      {"plain text", "plain text"},
      {"Numeric registers \\fB1\\fP to \\fB9\\fP", "Numeric registers **1** to **9**"},
      {".B CLR", "**CLR**"},
      {".I text", "*text*"},
      {".BR GETSTR ,", "**GETSTR**,"},
      {".IR end \\- start +1", "*end*-*start*+1"},
      {".BI LBL label\\fR.\\fP", "`LBLlabel`."},       // a form to type, its full stop outside
      {".BI \"SET \" \"r v\"", "`SET r v`"},
      {"an arrow \\(-> and quotes \\(lqx\\(rq", "an arrow \u2192 and quotes \u201cx\u201d"},
      {"\\[u2665] is 3", "\u2665 is 3"},
      {"a_b *c* [d] \\e", "a\\_b \\*c\\* \\[d\\] \\\\"},  // Markdown's own characters
  };
  for (const Case& c : cases) EXPECT_EQ(TroffInline(c.troff), c.markdown) << c.troff;
}

TEST(ScriptManual, EntriesWithExamplesAndLists) {
  // A small page with one section of commands and a second section after it, to show where entries
  // begin and end.
  Manual m = ParseManual(".SH COMMANDS\n"
                         "Intro.\n"
                         "A missing operand raises error 5.\n"
                         ".SS Some\n"
                         ".TP\n"
                         ".BI \"ABS \" r\n"
                         "Replaces\n"
                         ".I r\n"
                         "by its magnitude.\n"
                         ".RS\n"
                         ".EX\n"
                         "SET 1 -4\n"
                         "DISPNUM 1      \\(->  4\n"
                         ".EE\n"
                         ".RE\n"
                         ".TP\n"
                         ".B CLR\n"
                         "Blanks.\n"
                         ".IP \\(bu 2\n"
                         "one\n"
                         ".SH NEXT SECTION\n"
                         ".TP\n"
                         ".B STOP\n");
  // Stops the test here if an entry is missing, because the lines below index both.
  ASSERT_EQ(m.entries.size(), 2u);
  EXPECT_EQ(m.entries[0].synopsis, "ABS r");
  // Text lines are joined by blanks, but the example keeps its line breaks and its runs of blanks
  // inside the fence.
  EXPECT_EQ(m.entries[0].text, "Replaces *r* by its magnitude.\n\n```rgs\nSET 1 -4\nDISPNUM 1      \u2192  4\n```");
  EXPECT_EQ(m.entries[1].text, "Blanks.\n\n- one");
  // The introductory line before it, "Intro.", is not part of the general text.
  EXPECT_EQ(m.general, "A missing operand raises error 5.");
  EXPECT_EQ(m.by_word.count("STOP"), 0u);  // outside the section
  // The map holds an index into the entries: ABS is 0, so CLR is 1. at() throws if the word is
  // missing.
  EXPECT_EQ(m.by_word.at("CLR"), 1u);
}

}  // namespace
