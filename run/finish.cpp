// The end of a run: the finishing order every host shares, the status lines, --version.
#include "run/finish.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "contract/host.h"
#include "core/trace.h"
#include "diagnostics/report.h"
#include "run/key_input.h"
#include "run/transcript.h"

namespace {

constexpr const char* kVersion = RGS_VERSION;  // project()'s version, from CMakeLists.txt

[[noreturn]] void ProcessEnd(int status) {
  host.process_end(status);
  std::abort();  // an end that came back: the host table is wrong
}

}  // namespace

void RunExit(int status) {
  bool signalled = status > 128;
  bool quiet = status == 2 || status == 5;  // a usage error or a failed write: nothing more is written
  if (quiet) HeadlessStop();
  if (signalled) HeadlessEnding();
  host.sound_finish(status == 0, !quiet);  // after STOP the last tone is waited for
  TraceFinish();
  host.display_finish();
  KeyInputGiveBack();
  if (status == 3 && DebuggerAfterReport) {
    std::fputs("rgs: input ended at the debugger prompt\n", stderr);
    status = 4;
  } else if (status == 3) {
    std::fputs("rgs: input ended\n", stderr);
  }
  std::fflush(nullptr);
  ProcessEnd(status);
}

void EndPrinted(int status) {
  errno = 0;
  bool failed = std::fflush(stdout) != 0 || std::ferror(stdout);
  if (failed) {
    std::fprintf(stderr, "rgs: cannot write standard output: %s\n", std::strerror(errno ? errno : EIO));
    std::_Exit(5);  // the failed lines stay unwritten: nothing flushes them again
  }
  ProcessEnd(status);
}

void PrintVersion() {
  std::printf("rgs %s\n", kVersion);
  if (host.sound_device) std::printf("sound: %s (the default audio device), and --wav\n", host.sound_device);
  else std::printf("sound: --wav only (built without an audio library)\n");
}
