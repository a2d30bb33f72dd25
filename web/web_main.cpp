// rgs for the web: its own start and every way its run ends, under Node.js
// or in a page, with the web host's table.
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/console.h"
#include "core/script.h"
#include "core/state.h"
#include "core/trace.h"
#include "diagnostics/check.h"
#include "diagnostics/report.h"
#include "run/args.h"
#include "platform/display.h"
#include "platform/files.h"
#include "contract/host.h"
#include "platform/outputs.h"
#include "run/startup.h"
#include "web/web.h"

bool web_page = false;

// Is this run in a page (the page's glue is there) or under Node.js?
EM_JS(int, web_in_page, (), { return Module.rgsPage ? 1 : 0; });

// The end: under Node.js the process ends with `status` (by its signal for 128 + N); in a
// page the page is told, and this run waits for ever (the page starts a new one).
EM_ASYNC_JS(void, web_end, (int status), {
  if (Module.rgsPage) {
    Module.rgsPage.ended(status);
    return new Promise(function () {});
  }
  if (Module.rgsRawKeys) process.stdin.setRawMode(false);  // the terminal's own mode again
  if (status > 128) {
    var names = require('os').constants.signals;
    for (var n in names)
      if (names[n] === status - 128) {
        process.removeAllListeners(n);  // the signal's own action again, not the run's listener
        // A Ctrl+C typed in raw mode reached this program alone: the whole job gets it, as
        // the terminal would have sent it, so that a shell script running it stops too.
        process.kill(status === 130 && Module.rgsRawKeys ? 0 : process.pid, n);
      }
  }
  process.exit(status);
});

// Under Node.js: is RGS_LITERAL_REOPEN set (not empty, not 0) in the environment? The tests
// compare the held script with a real reopen at every jump.
EM_JS(int, web_literal_reopen, (), {
  if (Module.rgsPage) return 0;
  var v = process.env.RGS_LITERAL_REOPEN;
  return v && v !== '0' ? 1 : 0;
});

namespace {

[[noreturn]] void WebEnd(int status) {
  std::fflush(nullptr);
  web_end(status);
  std::abort();
}

constexpr const char* kVersion = RGS_VERSION;  // project()'s version, from CMakeLists.txt

void Version() {
  std::printf("rgs %s\n", kVersion);
  std::printf("sound: %s\n", web_page ? "Web Audio" : "--wav only (built without an audio library)");
}

// The end of the run, behind HostExit.
[[noreturn]] void WebExit(int status) {
  bool quiet = status == 2 || status == 5;  // a usage error or a failed write: nothing more is written
  if (quiet && !web_page) HeadlessStop();
  WebSoundFinish(status == 0, !quiet);  // after STOP the last tone is waited for
  TraceFinish();
  if (web_page) WebDisplaySync();
  else HeadlessFinish();
  if (status == 3 && DebuggerAfterReport) {
    std::fputs("rgs: input ended at the debugger prompt\n", stderr);
    status = 4;
  } else if (status == 3) {
    std::fputs("rgs: input ended\n", stderr);
  }
  WebEnd(status);
}

// The web host's table: keys, time, tones, the display and files; no command interpreter,
// so EXEC raises error 5.
Host WebHost() {
  Host h;
  h.key_wait = WebKeyWait;
  h.key_poll = WebKeyPoll;
  h.attention = WebAttention;
  h.display_sync = WebDisplaySync;
  h.display_headless = [] { return !web_page; };
  h.mode_enter = [] {};
  h.mode_leave = [] {};
  h.note = WebNote;
  h.delay = WebDelay;
  h.now_ns = WebNowNs;
  h.tone_queue = WebToneQueue;
  h.tone_stop = WebToneStop;
  h.shell_program = []() -> const char* { return nullptr; };
  h.shell_run = [](const char*, const std::string&, TextSink) { return 5; };
  h.file_open = [](const std::string& name, std::string* resolved) { return FileOpen(name, resolved); };
  h.file_regular_size = FileRegularSize;
  h.file_read = FileRead;
  h.file_seek = FileSeek;
  h.file_close = FileClose;
  h.file_exists = FileExists;
  h.watch_open = WebWatchOpen;
  h.watch_hold = WebWatchHold;
  h.watch_held_valid = WebWatchHeldValid;
  h.watch_sync = WebWatchSync;
  h.exit = WebExit;
  return h;
}

}  // namespace

int main(int argc, char** argv) {
  web_page = web_in_page() != 0;
  host = WebHost();
  const Startup startup{WebEnd, Version, WebSoundStart};
  Options opt = StartupArgs(argc, argv, startup);
  if (opt.check) WebEnd(RunCheck(opt.checked));
  StartupScriptArgument(opt);
  WebKeysStart();
  WebSignalsStart();
  con.width = opt.columns ? opt.columns : 80;
  if (web_page) ConsoleInit(con.width, 1, 1);
  else DisplayStartHeadless();
  if (web_literal_reopen()) ScriptLiteralReopen(true);
  StartupRun(opt, startup);
}
