// The command line: the usage text and the reading of the options, pure so that both the
// native program and the web edition take it as it is.
#include "run/args.h"

#include <utility>

namespace {

constexpr const char* kUsage =
    "usage: rgs [--columns 40|80] [--wav FILE] [--trace FILE] [--errors=exit] [SCRIPT]\n"
    "       rgs --check SCRIPT...\n"
    "       rgs --lsp\n"
    "       rgs --help | -h | --version | -V\n"
    "\n"
    "Runs an RGS script on a 25 x 80 text console. Without SCRIPT it asks for the\n"
    "file name; \".RGS\" is added to a name without a \".\".\n"
    "\n"
    "  --columns 40|80  console width (default 80)\n"
    "  --wav FILE       also render the speaker's tones into a WAV file\n"
    "  --trace FILE     write every statement, jump and error to FILE\n"
    "  --errors=exit    end the run with status 4 at the first error report,\n"
    "                   instead of opening the debugger (for CI jobs)\n"
    "  --check SCRIPT   report likely faults in each SCRIPT without running it\n"
    "  --lsp            serve an editor the language server protocol on standard\n"
    "                   input and output\n"
    "  -h, --help       show this help\n"
    "  -V, --version    show the version\n"
    "\n"
    "With standard input or output not a terminal, keys are read from standard\n"
    "input and the screen is written to standard output as a transcript.\n"
    "Exit status: 0 after STOP, 1 when the script cannot be opened, 2 for a usage\n"
    "error, 3 when input ends while a key is awaited, 4 when it ends at the debugger\n"
    "prompt after an error (or at the first error with --errors=exit), 5 when a write\n"
    "fails, 128+N when signal N ends the run (130 for Ctrl+C).\n"
    "\n"
    "The manual pages: rgs(1) for the program, rgs-script(7) for the language.\n";

// Ends the reading with a usage error; the options read so far stay as they were.
Options& Fail(Options& o, std::string problem) {
  o.action = ArgsAction::kUsageError;
  o.problem = std::move(problem);
  return o;
}

}  // namespace

const char* UsageText() { return kUsage; }

Options ParseArgs(int argc, char** argv) {
  Options o;
  bool options_done = false;  // after "--" every argument is a script
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    std::string value;
    std::string missing;  // set when an option's value is absent or empty
    // An option with a value: "--name VALUE" or "--name=VALUE".
    auto take = [&](const char* name, const char* what) {
      std::string n = name;
      if (a == n) {
        if (i + 1 < argc) value = argv[++i];
      } else if (a.rfind(n + "=", 0) == 0) {
        value = a.substr(n.size() + 1);
      } else {
        return false;
      }
      if (value.empty()) missing = "option " + n + " needs " + what;
      return true;
    };
    if (options_done || a.size() < 2 || a[0] != '-') {
      if (!o.script) o.script = argv[i];
      o.checked.push_back(argv[i]);
    } else if (a == "--") {
      options_done = true;
    } else if (a == "--help" || a == "-h") {
      o.action = ArgsAction::kHelp;
      return o;
    } else if (a == "--version" || a == "-V") {
      o.action = ArgsAction::kVersion;
      return o;
    } else if (take("--columns", "40 or 80")) {
      if (!missing.empty()) return Fail(o, missing);
      if (value == "40") o.columns = 40;
      else if (value == "80") o.columns = 80;
      else return Fail(o, "option --columns takes 40 or 80, not " + value);
    } else if (take("--wav", "a file name")) {
      if (!missing.empty()) return Fail(o, missing);
      o.wav = value;
    } else if (take("--trace", "a file name")) {
      if (!missing.empty()) return Fail(o, missing);
      o.trace = value;
    } else if (take("--errors", "exit")) {
      if (!missing.empty()) return Fail(o, missing);
      if (value != "exit") return Fail(o, "option --errors takes exit, not " + value);
      o.errors_exit = true;
    } else if (a == "--check") {
      o.check = true;
    } else if (a == "--lsp") {
      o.lsp = true;
    } else {
      return Fail(o, "unknown option " + a);
    }
  }
  // --check and --lsp read no keys and run nothing: the options of a run are no use to them.
  if (o.check && o.lsp) return Fail(o, "options --check and --lsp cannot be used together");
  if (o.check || o.lsp) {
    std::string with = o.check ? " cannot be used with --check" : " cannot be used with --lsp";
    if (!o.wav.empty()) return Fail(o, "option --wav" + with);
    if (!o.trace.empty()) return Fail(o, "option --trace" + with);
    if (o.errors_exit) return Fail(o, "option --errors=exit" + with);
  }
  if (o.lsp && o.script) return Fail(o, "option --lsp takes no script, not " + std::string(o.script));
  if (o.check && !o.script) return Fail(o, "option --check needs a script");
  if (!o.check && o.checked.size() > 1) return Fail(o, "extra argument " + o.checked[1]);
  return o;
}
