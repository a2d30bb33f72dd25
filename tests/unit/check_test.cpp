// The checker's line reader and the findings it must not make.
#include "diagnostics/check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

TEST(CheckLines, FollowTheInterpretersLineRules) {
  struct Case {
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"", {}},
      {"A", {"A"}},
      {"A\r", {"A"}},
      {"A\r\nB", {"A", "B"}},
      {"A\rB\r", {"A", "B"}},
      {"A\r\n\nB\r\n", {"A", "\nB"}},   // only the first LF belongs to the line end
      {"A\nB\n", {"A\nB\n"}},           // LF alone ends nothing
      {"\r\r", {"", ""}},
      {"A\r\n\x1a" "B\r\n", {"A"}},     // nothing after a Ctrl-Z is read
      {"A\x1a\r\nB", {"A"}},
      {std::string("A\0B\r", 4), {std::string("A\0B", 3)}},
  };
  for (const Case& c : cases) EXPECT_EQ(ScriptLines(c.bytes), c.lines) << "bytes: " << c.bytes;
}

// Lines the statement cycle runs or skips on purpose: none of them is a finding.
TEST(CheckFindings, NoneForWhatTheInterpreterAccepts) {
  const char* scripts[] = {
      "STOP",
      "stop now\r\n",
      "\r\n   \r\nSTOP",                                 // empty and blank lines
      "REM a remark\r\n' another\r\n-- and another\r\nSTOP",
      "DISPLAY GOTO x, SETSTR q and NEXT abc\r\nSTOP",   // texts are not statements
      "SETSTR a GOTO nowhere\r\nSTOP",
      "EXEC set 99 1\r\nSTOP",
      "GOTO end\r\nLBLend\r\nSTOP",
      "GOTO end\r\nSTOP\r\nLBLend\r\nGOTO end2\r\nLBLend2\r\nSTOP",
      "GOTO x\r\nlblx\r\nLBLx\r\nSTOP",                  // a marker the search skips is no command either
      "FORab 1 1 3\r\nNEXT ab 1\r\nSTOP",
      "FORx 1 1 3\r\nNEXT x 1\r\nSTOP",
      "FORMAT 1 1 3\r\nSTOP",                              // runs as FOR: "FOR" selects the loop handler
      "DOw\r\nWHILE 1 0 w\r\nSTOP",
      "IF x 0 y\r\nLBLy\r\nSTOP",                          // "x" reads as 0: register 0
      "IF 10 0 y\r\nLBLy\r\nSTOP",
      "GETKEY a\r\nGETKEY 5\r\nSTOP",
      "SWAPSTR a word\r\nSNSDISP word 1 word\r\nSTOP",
      "WHILE 1 0\r\nSTOP",                                 // its label is taken only when the loop ends
      "IFSTR a x\r\nSTOP\r\nLBLx",
  };
  for (const char* s : scripts) {
    std::vector<Finding> found = CheckScript(s);
    EXPECT_TRUE(found.empty()) << "script: " << s << "\nfirst finding: line "
                               << (found.empty() ? 0 : found[0].line) << ": "
                               << (found.empty() ? "" : found[0].text);
  }
}

// Paths to STOP: each script either reaches it or, by the flow of its jumps, cannot.
TEST(CheckFindings, StopReachedOnlyAlongRealPaths) {
  struct Case {
    const char* script;
    bool reachable;
  } cases[] = {
      {"GOTO a\r\nSTOP\r\nLBLa\r\nGOTO a", false},           // GOTO never falls through
      {"IF 1 0 a\r\nSTOP\r\nLBLa\r\nGOTO a", true},          // IF may or may not jump
      {"IF 11 0 a\r\nLBLa\r\nGOTO b\r\nLBLb\r\nGOTO b\r\nSTOP", false},
      {"GOTO nowhere\r\nSTOP", false},                        // restart at line 1, forever
      {"GOTO\r\nSTOP", true},                                  // error 5, then the next line
      {"FORa 1 1 2\r\nNEXT a 11\r\nSTOP", false},             // no register: NEXT always jumps
      {"FORa 1 1 2\r\nNEXT a 1\r\nSTOP", true},
      {"NEXT abc 1\r\nSTOP", true},                            // the count may end the loop
      {"WHILE 01 0 x\r\nGOTO y\r\nDOx\r\nSTOP\r\nLBLy\r\nGOTO y", false},
      {"WHILE 1 0 x\r\nGOTO y\r\nDOx\r\nSTOP\r\nLBLy\r\nGOTO y", true},
      {"GOTO last\r\nSTOP\r\nLBLlast", false},                 // past the end: error 62 at every read
  };
  for (const Case& c : cases) {
    bool unreachable = false;
    for (const Finding& f : CheckScript(c.script))
      unreachable |= f.text.find("STOP cannot be reached") != std::string::npos;
    EXPECT_EQ(!unreachable, c.reachable) << "script: " << c.script;
  }
}

}  // namespace
