// rgs: the command line, start-up and every way the run ends.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/console.h"
#include "console/keyboard.h"
#include "core/cycle.h"
#include "core/error.h"
#include "core/script.h"
#include "core/state.h"
#include "core/trace.h"
#include "diagnostics/check.h"
#include "diagnostics/report.h"
#include "platform/args.h"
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

// The command line read: --help, --version and a usage error end the run here.
Options ReadArgs(int argc, char** argv) {
  Options o = ParseArgs(argc, argv);
  wav_output.path = o.wav;
  trace_output.path = o.trace;
  switch (o.action) {
    case ArgsAction::kHelp:
      std::fputs(UsageText(), stdout);
      std::exit(0);
    case ArgsAction::kVersion:
      Version();
      std::exit(0);
    case ArgsAction::kUsageError:
      UsageError(o.problem, true);
    case ArgsAction::kRun:
      break;
  }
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
  Options opt = ReadArgs(argc, argv);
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
