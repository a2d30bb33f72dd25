// The command line as both hosts read it: which argument ends the reading, and with what.
#include "run/args.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs ParseArgs on a command line built from `args`, with "rgs" in front as the program name, so
// an empty list gives an argc of 1. Each call replaces the strings held from the call before, so a
// script pointer in an earlier result must be read before Parse is called again.
Options Parse(std::vector<std::string> args) {
  static std::vector<std::string> held;  // Options.script points into these
  held = std::move(args);
  std::vector<char*> argv{const_cast<char*>("rgs")};
  // The pointers are taken only after the move into `held`: a short string may keep its characters
  // inside the string object, so a pointer taken from `args` could be left behind.
  for (std::string& a : held) argv.push_back(a.data());
  return ParseArgs(static_cast<int>(argv.size()), argv.data());
}

// The problem is compared in every case, so an empty one also asserts that no message was left.
struct Case {
  std::vector<std::string> args;
  ArgsAction action;
  std::string problem;  // for kUsageError
};

// Some errors end the reading at once and others wait for its end. "--columns 50 --help" is an
// error, since the bad value comes first, but "a b --version" prints the version: the extra b
// counts only if no later argument ends the reading.
TEST(Args, TheFirstEndingArgumentDecides) {
  const Case cases[] = {
      {{"--help", "--nope"}, ArgsAction::kHelp, ""},
      {{"--nope", "--help"}, ArgsAction::kUsageError, "unknown option --nope"},
      {{"a", "b", "--version"}, ArgsAction::kVersion, ""},
      {{"a", "b"}, ArgsAction::kUsageError, "extra argument b"},
      {{"--columns", "50", "--help"}, ArgsAction::kUsageError, "option --columns takes 40 or 80, not 50"},
      {{"--columns="}, ArgsAction::kUsageError, "option --columns needs 40 or 80"},
      {{"--trace"}, ArgsAction::kUsageError, "option --trace needs a file name"},
      {{"--wav", ""}, ArgsAction::kUsageError, "option --wav needs a file name"},
      {{"--check"}, ArgsAction::kUsageError, "option --check needs a script"},
      {{"--", "--help"}, ArgsAction::kRun, ""},
      {{"-"}, ArgsAction::kRun, ""},
      {{"-h", "--nope"}, ArgsAction::kHelp, ""},
      {{"x.rgs", "-V"}, ArgsAction::kVersion, ""},
      {{"-v"}, ArgsAction::kUsageError, "unknown option -v"},
      {{"--errors=exit", "x.rgs"}, ArgsAction::kRun, ""},
      {{"--errors=debug"}, ArgsAction::kUsageError, "option --errors takes exit, not debug"},
      {{"--errors="}, ArgsAction::kUsageError, "option --errors needs exit"},
      // --check and --lsp take none of the options of a run, wherever they stand; a
      // --help or --version still comes first.
      {{"--trace", "t.txt", "--check", "x.rgs"}, ArgsAction::kUsageError,
       "option --trace cannot be used with --check"},
      {{"--check", "x.rgs", "--wav", "t.wav"}, ArgsAction::kUsageError, "option --wav cannot be used with --check"},
      {{"--check", "x.rgs", "--errors=exit"}, ArgsAction::kUsageError,
       "option --errors=exit cannot be used with --check"},
      {{"--check", "x.rgs", "--trace", "t.txt", "--help"}, ArgsAction::kHelp, ""},
      {{"--lsp", "--trace=t.txt"}, ArgsAction::kUsageError, "option --trace cannot be used with --lsp"},
      {{"--errors=exit", "--lsp"}, ArgsAction::kUsageError, "option --errors=exit cannot be used with --lsp"},
      {{"--lsp", "x.rgs"}, ArgsAction::kUsageError, "option --lsp takes no script, not x.rgs"},
      {{"--lsp", "--check", "x.rgs"}, ArgsAction::kUsageError, "options --check and --lsp cannot be used together"},
      {{"--lsp", "--columns", "40"}, ArgsAction::kRun, ""},
  };
  for (const Case& c : cases) {
    Options o = Parse(c.args);
    std::string args;
    // The joined arguments label a failure, as the loop's line alone would not tell which case it
    // was.
    for (const std::string& a : c.args) args += a + " ";
    EXPECT_EQ(o.action, c.action) << args;
    EXPECT_EQ(o.problem, c.problem) << args;
  }
}

TEST(Args, ValuesAndScripts) {
  // An option's value is the next argument whatever it looks like.
  Options o = Parse({"--wav", "--help", "--trace=t.log", "--columns=40", "--errors=exit", "x.rgs"});
  EXPECT_EQ(o.action, ArgsAction::kRun);
  EXPECT_EQ(o.wav, "--help");
  EXPECT_EQ(o.trace, "t.log");
  EXPECT_EQ(o.columns, 40);
  EXPECT_TRUE(o.errors_exit);
  EXPECT_FALSE(o.check);
  EXPECT_STREQ(o.script, "x.rgs");

  // After --check a second name is one more script to check, where a plain run rejects it as an
  // extra argument.
  Options c = Parse({"--columns", "40", "--check", "x.rgs", "y.rgs"});
  EXPECT_EQ(c.action, ArgsAction::kRun);
  EXPECT_EQ(c.columns, 40);
  EXPECT_TRUE(c.check);
  EXPECT_EQ(c.checked, (std::vector<std::string>{"x.rgs", "y.rgs"}));

  Options l = Parse({"--lsp"});
  EXPECT_EQ(l.action, ArgsAction::kRun);
  EXPECT_TRUE(l.lsp);
  EXPECT_EQ(l.script, nullptr);

  // Zero columns means no width was asked for, as the option takes only 40 or 80; a null script
  // makes StartupRun ask for a name.
  Options d = Parse({});
  EXPECT_EQ(d.columns, 0);
  EXPECT_EQ(d.script, nullptr);
}

}  // namespace
