// rgs: the command line, start-up and every way the run ends.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/keyboard.h"
#include "core/cycle.h"
#include "core/error.h"
#include "core/script.h"
#include "core/state.h"
#include "core/trace.h"
#include "diagnostics/check.h"
#include "diagnostics/report.h"
#include "platform/display.h"
#include "platform/host.h"
#include "platform/input.h"
#include "platform/sound.h"
#include "platform/terminal.h"

namespace {

constexpr const char* kVersion = RGS_VERSION;  // project()'s version, from CMakeLists.txt
constexpr const char* kUsageLine =
    "usage: rgs [--columns 40|80] [--wav FILE] [--trace FILE] [SCRIPT]";

void Usage() {
  std::printf(
      "%s\n"
      "       rgs --check SCRIPT...\n"
      "       rgs --help | --version\n"
      "\n"
      "Runs an RGS script on a 25 x 80 text console. Without SCRIPT it asks for the\n"
      "file name; \".RGS\" is added to a name without a \".\".\n"
      "\n"
      "  --columns 40|80  console width (default 80)\n"
      "  --wav FILE       also render the speaker's tones into a WAV file\n"
      "  --trace FILE     write every statement, jump and error to FILE\n"
      "  --check SCRIPT   report likely faults in each SCRIPT without running it\n"
      "  --help           show this help\n"
      "  --version        show the version\n"
      "\n"
      "With standard input or output not a terminal, keys are read from standard\n"
      "input and the screen is written to standard output as a transcript.\n"
      "Exit status: 0 after STOP, 1 when the script cannot be opened, 2 for a usage\n"
      "error, 3 when input ends while a key is awaited, 130 after Ctrl+C.\n",
      kUsageLine);
}

[[noreturn]] void UsageError() {
  std::fprintf(stderr, "%s\n", kUsageLine);
  std::exit(2);
}

struct Options {
  int columns = 0;  // 0: the default for the display
  std::string wav, trace;
  bool check = false;  // --check: the scripts are read, not run
  const char* script = nullptr;
  std::vector<std::string> checked;  // the scripts --check reads
};

Options ParseArgs(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    std::string value;
    auto take = [&](const char* name) {
      std::string n = name;
      if (a == n) {
        if (i + 1 >= argc) UsageError();
        value = argv[++i];
        return true;
      }
      if (a.rfind(n + "=", 0) == 0) {
        value = a.substr(n.size() + 1);
        return true;
      }
      return false;
    };
    if (a == "--help") {
      Usage();
      std::exit(0);
    } else if (a == "--version") {
      std::printf("rgs %s\n", kVersion);
      std::exit(0);
    } else if (take("--columns")) {
      if (value == "40") o.columns = 40;
      else if (value == "80") o.columns = 80;
      else UsageError();
    } else if (take("--wav")) {
      o.wav = value;
    } else if (take("--trace")) {
      o.trace = value;
    } else if (a == "--check") {
      o.check = true;
    } else if (a == "--") {
      if (i + 1 != argc - 1 || o.script) UsageError();
      o.script = argv[++i];
      o.checked.push_back(o.script);
    } else if (a.size() > 1 && a[0] == '-') {
      UsageError();
    } else if (!o.script) {
      o.script = argv[i];
      o.checked.push_back(argv[i]);
    } else if (o.check) {
      o.checked.push_back(argv[i]);
    } else {
      UsageError();
    }
  }
  if (o.check && !o.script) UsageError();
  return o;
}

}  // namespace

void HostExit(int status) {
  SoundFinish(status == 0);
  DisplayFinish();
  if (status == 3) std::fputs("rgs: input ended\n", stderr);
  std::exit(status);
}

int main(int argc, char** argv) {
  Options opt = ParseArgs(argc, argv);
  if (opt.check) return RunCheck(opt.checked);
  // Both sides terminals: the console is drawn on the terminal. Keys from a terminal
  // with the screen going to a pipe: raw keys and a transcript. Keys from a pipe: the
  // transcript, wherever it goes.
  bool keys_tty = isatty(0) != 0, screen_tty = isatty(1) != 0;
  InputInit(0, keys_tty);
  if (keys_tty && screen_tty) {
    TerminalStart(opt.columns);
  } else {
    con.width = opt.columns ? opt.columns : 80;
    if (keys_tty) TerminalKeysStart();
    DisplayStartHeadless();
  }
  SoundStart(opt.wav.empty() ? nullptr : opt.wav.c_str());
  if (!opt.trace.empty()) TraceOpen(opt.trace.c_str());
  // Tests compare the in-memory script with a real reopen at every jump.
  if (const char* v = std::getenv("RGS_LITERAL_REOPEN"); v && *v && *v != '0') ScriptLiteralReopen(true);

  std::string name;
  if (opt.script) {
    name = ArgumentScriptPath(opt.script);
  } else {
    for (const char* p = "FILENAME?"; *p; ++p) PutChar(static_cast<uint8_t>(*p));
    std::string line = ReadLine();
    NewLine();
    name = DefaultExtension(TextField(line));
  }
  ScriptPath = name;
  try {
    ScriptOpen();
  } catch (const RunError& e) {
    ReportValues v;
    v.code = e.code;
    PrintReportLines(v);
    HostExit(1);
  }
  StatementCycle();
}
