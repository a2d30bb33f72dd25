// The command line as both hosts read it: which argument ends the reading, and with what.
#include "run/args.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

Options Parse(std::vector<std::string> args) {
  static std::vector<std::string> held;  // Options.script points into these
  held = std::move(args);
  std::vector<char*> argv{const_cast<char*>("rgs")};
  for (std::string& a : held) argv.push_back(a.data());
  return ParseArgs(static_cast<int>(argv.size()), argv.data());
}

struct Case {
  std::vector<std::string> args;
  ArgsAction action;
  std::string problem;  // for kUsageError
};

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
  };
  for (const Case& c : cases) {
    Options o = Parse(c.args);
    EXPECT_EQ(o.action, c.action) << c.args[0];
    EXPECT_EQ(o.problem, c.problem) << c.args[0];
  }
}

TEST(Args, ValuesAndScripts) {
  // An option's value is the next argument whatever it looks like.
  Options o = Parse({"--wav", "--help", "--trace=t.log", "--columns=40", "--check", "x.rgs", "y.rgs"});
  EXPECT_EQ(o.action, ArgsAction::kRun);
  EXPECT_EQ(o.wav, "--help");
  EXPECT_EQ(o.trace, "t.log");
  EXPECT_EQ(o.columns, 40);
  EXPECT_TRUE(o.check);
  EXPECT_STREQ(o.script, "x.rgs");
  EXPECT_EQ(o.checked, (std::vector<std::string>{"x.rgs", "y.rgs"}));

  Options d = Parse({});
  EXPECT_EQ(d.columns, 0);
  EXPECT_EQ(d.script, nullptr);
}

}  // namespace
