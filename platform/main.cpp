// rgs: the program's own start (terminal or headless) and every way its run ends.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/console.h"
#include "core/script.h"
#include "core/state.h"
#include "core/trace.h"
#include "diagnostics/check.h"
#include "diagnostics/report.h"
#include "run/args.h"
#include "platform/audio.h"
#include "platform/display.h"
#include "contract/host.h"
#include "platform/input.h"
#include "platform/outputs.h"
#include "platform/platform_host.h"
#include "platform/speaker.h"
#include "run/startup.h"
#include "platform/terminal.h"

namespace {

constexpr const char* kVersion = RGS_VERSION;  // project()'s version, from CMakeLists.txt

void Version() {
  std::printf("rgs %s\n", kVersion);
  const char* audio = AudioBackend();
  if (audio) std::printf("sound: %s (the default audio device), and --wav\n", audio);
  else std::printf("sound: --wav only (built without an audio library)\n");
}

// The end of --help, --version and --check, whose printed lines are their result: a write
// that failed is reported, never taken for success.
[[noreturn]] void EndPrinted(int status) {
  errno = 0;
  bool failed = std::fflush(stdout) != 0 || std::ferror(stdout);
  if (failed) {
    std::fprintf(stderr, "rgs: cannot write standard output: %s\n", std::strerror(errno ? errno : EIO));
    std::_Exit(5);  // the failed lines stay unwritten: nothing flushes them again
  }
  std::exit(status);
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
  InputGiveBack();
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

// A standard descriptor that the caller closed is held by /dev/null before anything is
// opened, so that no file of the run (the script, --trace, --wav, a pipe) takes its number:
// the keys then end at once, and writes to it fail (opened for reading only) as writes to
// a closed descriptor do, instead of landing in that file.
void HoldClosedStandardFds() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    int got = open("/dev/null", O_RDONLY);
    if (got >= 0 && got != fd) {
      dup2(got, fd);
      close(got);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  HoldClosedStandardFds();
  host = PlatformHost(ProgramExit);
  const Startup startup{EndPrinted, Version, SoundStart};
  Options opt = StartupArgs(argc, argv, startup);
  if (opt.check) EndPrinted(RunCheck(opt.checked));
  StartupScriptArgument(opt);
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
  StartupRun(opt, startup);
}
