// rgs for the web: its own start and every way its run ends, under Node.js
// or in a page, with the web host's table.
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/console.h"
#include "core/script.h"
#include "diagnostics/check.h"
#include "run/finish.h"
#include "run/host_table.h"
#include "run/startup.h"
#include "run/transcript.h"
#include "web/web.h"
#include "web/web_files.h"
#include "web/web_fs.h"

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

void WebEnd(int status) {
  std::fflush(nullptr);
  web_end(status);
  std::abort();
}

// The web host's table: keys, time, tones, the display and files; no command interpreter,
// so EXEC raises error 5.
Host WebHost() {
  Host h = RunHost();
  h.key_read = WebKeyRead;
  h.key_typed = web_page ? WebKeyTyped : nullptr;
  h.signals = WebSignals;
  h.wait = WebWait;
  h.now_ns = WebNowNs;
  h.direct_calls = true;
  if (web_page) h.note = WebNote;
  h.display_sync = WebDisplaySync;
  h.display_finish = WebDisplayFinish;
  h.out_write = WebOutWrite;
  h.sound_start = WebSoundStart;
  h.tone_queue = WebToneQueue;
  h.tone_stop = WebToneStop;
  h.sound_finish = WebSoundFinish;
  h.sound_device = web_page ? "Web Audio" : nullptr;
  h.file_open = WebFileOpen;
  h.file_regular_size = WebFileRegularSize;
  h.file_read = WebFileRead;
  h.file_seek = WebFileSeek;
  h.file_close = WebFileClose;
  h.file_exists = WebFileExists;
  h.watch_open = WebWatchOpen;
  h.watch_hold = WebWatchHold;
  h.watch_held_valid = WebWatchHeldValid;
  h.watch_sync = WebWatchSync;
  h.outputs_check = WebOutputsCheck;
  h.outputs_check_script = WebOutputsCheckScript;
  h.outputs_discard = WebOutputsDiscard;
  h.output_open = WebOutputOpen;
  h.process_end = WebEnd;
  return h;
}

}  // namespace

int main(int argc, char** argv) {
  web_page = web_in_page() != 0;
  WebFsStart();
  host = WebHost();
  // The arguments as the bytes they were given, for names that are not UTF-8.
  std::vector<std::string> args = WebArguments(argc, argv);
  std::vector<char*> arg_pointers{argv[0]};
  for (std::string& a : args) arg_pointers.push_back(a.data());
  arg_pointers.push_back(nullptr);
  Options opt = StartupArgs(static_cast<int>(args.size() + 1), arg_pointers.data());
  if (opt.lsp) UsageError("option --lsp is the native program's only", false);
  if (web_page && opt.script) WebPageScript(opt.script);
  if (opt.check) EndPrinted(RunCheck(opt.checked));
  StartupScriptArgument(opt);
  WebKeysStart();
  WebSignalsStart();
  con.width = opt.columns ? opt.columns : 80;
  if (web_page) ConsoleInit(con.width, 1, 1);
  else TranscriptStart(true);
  if (web_literal_reopen()) ScriptLiteralReopen(true);
  StartupRun(opt);
}
