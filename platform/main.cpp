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
#include "diagnostics/check.h"
#include "platform/charset.h"
#include "platform/key_bytes.h"
#include "platform/lsp_main.h"
#include "platform/posix_host.h"
#include "platform/terminal.h"
#include "run/finish.h"
#include "run/startup.h"
#include "run/transcript.h"

namespace {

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
  host = PosixHost();
  Options opt = StartupArgs(argc, argv);
  // --lsp hands the process to the language server, which answers until the editor's exit.
  if (opt.lsp) EndPrinted(RunLanguageServer());
  if (opt.check) EndPrinted(RunCheck(opt.checked));
  StartupScriptArgument(opt);
  // Both sides terminals: the console is drawn on the terminal. Keys from a terminal
  // with the screen going to a pipe: raw keys and a transcript. Keys from a pipe: the
  // transcript, wherever it goes.
  bool keys_tty = isatty(0) != 0, screen_tty = isatty(1) != 0;
  if (keys_tty) {
    // Typed keys, and whatever a terminal shows, are in the locale's character set.
    CharsetStart();
    host.key_char = CharsetReader();
  }
  KeyBytesStart(0, keys_tty);
  if (keys_tty && screen_tty) {
    TerminalStart(opt.columns);
  } else {
    con.width = opt.columns ? opt.columns : 80;
    if (keys_tty) {
      TerminalKeysStart();
      TerminalDialogueStart();  // the dialogue shown on the terminal the keys come from
    } else {
      SignalsStart();
    }
    TranscriptStart(true);
  }
  // Tests compare the in-memory script with a real reopen at every jump.
  if (const char* v = std::getenv("RGS_LITERAL_REOPEN"); v && *v && *v != '0') ScriptLiteralReopen(true);
  StartupRun(opt);
}
