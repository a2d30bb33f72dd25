// rgs: the command line, start-up and every way the run ends.
#include <signal.h>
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
#include "platform/audio.h"
#include "platform/display.h"
#include "platform/host.h"
#include "platform/input.h"
#include "platform/outputs.h"
#include "platform/platform_host.h"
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
      "error, 3 when input ends while a key is awaited, 4 when it ends at the debugger\n"
      "prompt after an error, 5 when a write fails, 128+N when signal N ends the run\n"
      "(130 for Ctrl+C).\n",
      kUsageLine);
}

void Version() {
  std::printf("rgs %s\n", kVersion);
  const char* audio = AudioBackend();
  if (audio) std::printf("sound: %s (the default audio device), and --wav\n", audio);
  else std::printf("sound: --wav only (built without an audio library)\n");
}

// A usage error: one line naming the problem, nothing on standard output, status 2.
// Found before the run starts or, for a script typed at the prompt, once its name is known.
[[noreturn]] void UsageError(const std::string& problem, bool see_help) {
  std::fprintf(stderr, "rgs: %s%s\n", problem.c_str(), see_help ? " (see rgs --help)" : "");
  OutputsDiscard();
  HostExit(2);
}

struct Options {
  int columns = 0;  // 0: the default for the display
  bool check = false;  // --check: the scripts are read, not run
  const char* script = nullptr;
  std::vector<std::string> checked;  // the scripts --check reads
};

Options ParseArgs(int argc, char** argv) {
  Options o;
  bool options_done = false;  // after "--" every argument is a script
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    std::string value;
    // An option with a value: "--name VALUE" or "--name=VALUE".
    auto take = [&](const char* name, const char* what) {
      std::string n = name;
      if (a == n) {
        if (i + 1 >= argc) UsageError("option " + n + " needs " + what, true);
        value = argv[++i];
      } else if (a.rfind(n + "=", 0) == 0) {
        value = a.substr(n.size() + 1);
      } else {
        return false;
      }
      if (value.empty()) UsageError("option " + n + " needs " + what, true);
      return true;
    };
    if (options_done || a.size() < 2 || a[0] != '-') {
      if (!o.script) o.script = argv[i];
      o.checked.push_back(argv[i]);
    } else if (a == "--") {
      options_done = true;
    } else if (a == "--help") {
      Usage();
      std::exit(0);
    } else if (a == "--version") {
      Version();
      std::exit(0);
    } else if (take("--columns", "40 or 80")) {
      if (value == "40") o.columns = 40;
      else if (value == "80") o.columns = 80;
      else UsageError("option --columns takes 40 or 80, not " + value, true);
    } else if (take("--wav", "a file name")) {
      wav_output.path = value;
    } else if (take("--trace", "a file name")) {
      trace_output.path = value;
    } else if (a == "--check") {
      o.check = true;
    } else {
      UsageError("unknown option " + a, true);
    }
  }
  if (o.check && !o.script) UsageError("option --check needs a script", true);
  if (!o.check && o.checked.size() > 1) UsageError("extra argument " + o.checked[1], true);
  return o;
}

// The outputs are written only once they are known not to be the script.
void CheckOutputsAgainst(const std::string& path) {
  std::string problem = OutputsCheckScript(path);
  if (!problem.empty()) UsageError(problem, false);
}

// Opens the outputs; a failure now is still a usage error, ended cleanly by HostExit.
void StartOutputs() {
  std::string problem;
  std::FILE* wav = OutputOpen(wav_output, problem);
  std::FILE* trace = problem.empty() ? OutputOpen(trace_output, problem) : nullptr;
  if (!problem.empty()) {
    if (wav) std::fclose(wav);
    UsageError(problem, false);
  }
  SoundStart(wav, wav_output.path.c_str());
  if (trace) TraceOpen(trace, trace_output.path.c_str());
}

// The program's end of the run, behind HostExit.
[[noreturn]] void ProgramExit(int status) {
  // Every step below is done once: an exit that begins inside another (a signal while the
  // last tones play, a write that fails) carries on from where that one was.
  int sig = status > 128 && status < 128 + NSIG ? status - 128 : 0;
  bool quiet = status == 2 || status == 5;  // a usage error or a failed write: nothing more is written
  if (quiet) HeadlessStop();
  if (sig) HeadlessEnding();
  SoundFinish(status == 0, !quiet);  // after STOP the last tone is waited for
  TraceFinish();
  DisplayFinish();
  if (status == 3 && DebuggerAfterReport) {
    std::fputs("rgs: input ended at the debugger prompt\n", stderr);
    status = 4;
  } else if (status == 3) {
    std::fputs("rgs: input ended\n", stderr);
  }
  if (sig) {
    // Ended by the signal itself, so that a calling shell sees it (and a loop stops).
    std::fflush(nullptr);
    signal(sig, SIG_DFL);
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, sig);
    sigprocmask(SIG_UNBLOCK, &s, nullptr);
    // Ctrl+C typed in raw mode reached rgs alone: the whole job gets it, as the terminal
    // would have sent it, so that a shell script running rgs stops too.
    if (sig == SIGINT && InputTerminal() && tcgetpgrp(0) == getpgrp()) kill(0, SIGINT);
    raise(sig);
    _exit(status);
  }
  std::exit(status);
}

}  // namespace

int main(int argc, char** argv) {
  host = PlatformHost(ProgramExit);
  Options opt = ParseArgs(argc, argv);
  if (opt.check) return RunCheck(opt.checked);
  // The output files are checked before anything starts: a usage error leaves nothing
  // written and no thread running.
  if (std::string problem = OutputsCheck(); !problem.empty()) UsageError(problem, false);
  if (opt.script) {
    ScriptPath = ArgumentScriptPath(opt.script);
    CheckOutputsAgainst(ScriptPath);
  }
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
    else SignalsStart();
    DisplayStartHeadless();
  }
  // Tests compare the in-memory script with a real reopen at every jump.
  if (const char* v = std::getenv("RGS_LITERAL_REOPEN"); v && *v && *v != '0') ScriptLiteralReopen(true);

  if (!opt.script) {
    for (const char* p = "FILENAME?"; *p; ++p) PutChar(static_cast<uint8_t>(*p));
    std::string line = ReadLine();
    NewLine();
    ScriptPath = DefaultExtension(TextField(line));
    ScriptPathTyped = true;
    CheckOutputsAgainst(ScriptFileName());
  }
  StartOutputs();
  try {
    ScriptOpen();
  } catch (const RunError& e) {
    ReportValues v;
    v.code = e.code;
    PrintReportLines(v);
    ReportCannotOpen(e.code);
    HostExit(1);
  }
  StatementCycle();
}
