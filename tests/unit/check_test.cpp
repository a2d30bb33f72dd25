// The checker's line reader and the findings it must not make.
#include "diagnostics/check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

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
      "GOTO end\r\nREM skipped\r\nLBLend\r\nGOTO end2\r\nLBLend2\r\nSTOP",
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
      "IFSTR a x\r\nSTOP\r\nLBLx\r\nSTOP",
      "#!/usr/bin/env rgs\nSTOP\n",                       // a shebang line, LF line ends
      "#!/usr/bin/env rgs\r\nSTOP\r\n",
      "DISPLAY \xc9\xcd\xbb\r\nDISPLAY \xc8\xb3\xcd\xbc\r\nSTOP",  // box bytes, some UTF-8 by chance
      "DISPLAY Caf\xc3\xa9 \xe2\x99\xa5\nSTOP\n",             // UTF-8 text, decoded
  };
  for (const char* s : scripts) {
    std::vector<Finding> found = CheckScript(s);
    EXPECT_TRUE(found.empty()) << "script: " << s << "\nfirst finding: line "
                               << (found.empty() ? 0 : found[0].line) << ": "
                               << (found.empty() ? "" : found[0].text);
  }
}

// Text that the reading takes otherwise than an editor shows it: the line of the finding.
TEST(CheckFindings, LineFeedsAndUtf8ThatAreNotReadAsSuch) {
  struct Case {
    std::string script;
    bool regular;
    long line;     // the line of the finding, 0 for none
    const char* text;
  } cases[] = {
      {"SET 1 5\r\nSTOP\r\nDISPLAY added\n", true, 3, "line feed"},      // appended with echo
      {"SET 1 5\r\n\nSTOP\r\n", true, 2, "line feed"},
      {"SET 1 5\nSTOP\n", false, 1, "line feed"},                        // a FIFO keeps CR line ends
      {"SET 1 5\nSTOP\n", true, 0, "line feed"},
      {"DISPLAY Caf\xc3\xa9\r\nDISPLAY \x82\r\nSTOP", true, 1, "line 2 holds a byte that is not UTF-8"},
      {"DISPLAY \x82\r\nDISPLAY \xe2\x99\xa5\r\nSTOP", true, 2, "code page 437"},
      {"DISPLAY Caf\xc3\xa9\r\nSTOP", false, 1, "not a regular file"},
      {"DISPLAY Caf\xc3\xa9\r\nSTOP", true, 0, "code page 437"},
  };
  for (const Case& c : cases) {
    long line = 0;
    for (const Finding& f : CheckScript(c.script, c.regular))
      if (f.text.find(c.text) != std::string::npos) line = f.line;
    EXPECT_EQ(line, c.line) << "script: " << c.script;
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
