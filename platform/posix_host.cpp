// The host table of the POSIX program, and the ways its process ends.
#include "platform/posix_host.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/audio.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/key_bytes.h"
#include "platform/outputs.h"
#include "platform/shell.h"
#include "platform/signals.h"
#include "platform/sleep.h"
#include "platform/speaker.h"
#include "platform/watch.h"
#include "run/host_table.h"
#include "run/transcript.h"

namespace {

// Waits until standard output takes bytes, then writes. A signal meanwhile is acted on (a
// reader that has stopped reading cannot hold off SIGTERM); once a signal ends the run,
// a reader that takes nothing for half a second gets nothing more.
long StdoutWrite(const char* p, size_t n, bool ending) {
  for (;;) {
    int wake = SignalWakeFd();
    pollfd pfd[2] = {{1, POLLOUT, 0}, {wake, POLLIN, 0}};
    int r = poll(pfd, wake >= 0 && !ending ? 2 : 1, ending ? 500 : -1);
    if (r == 0) return 0;
    if ((r < 0 && errno != EINTR) || (r > 0 && pfd[0].revents)) break;  // the write tells what is wrong
    if (r > 0) SignalWake();
  }
  for (;;) {
    ssize_t w = write(1, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w == 0) errno = EIO;
    return w > 0 ? w : -1;
  }
}

// The pause that tells a lone ESC from the start of a key's sequence: RGS_ESCDELAY
// milliseconds, as ncurses programs take ESCDELAY, for a link slower than the default allows.
int EscDelayMs(int fallback) {
  const char* v = std::getenv("RGS_ESCDELAY");
  if (!v || !*v) return fallback;
  char* end = nullptr;
  long ms = std::strtol(v, &end, 10);
  return *end || ms < 0 || ms > 60000 ? fallback : static_cast<int>(ms);
}

}  // namespace

Host PosixHost() {
  Host h = RunHost();
  h.esc_delay_ms = EscDelayMs(h.esc_delay_ms);
  h.key_read = KeyBytesRead;
  h.key_unread = KeyBytesUnread;
  h.signals = [] { HostSignals(); };
  h.wait = SleepOrSignal;
  h.now_ns = MonotonicNs;
  h.suspend = [] { raise(SIGTSTP); };  // the terminal's code suspends as on SIGTSTP
  h.display_sync = DisplaySync;
  h.display_finish = DisplayFinish;
  h.mode_enter = HostModeEnter;
  h.mode_leave = HostModeLeave;
  h.out_write = StdoutWrite;
  h.sound_start = SoundStart;
  h.tone_queue = ToneQueue;
  h.tone_stop = ToneStop;
  h.sound_finish = SoundFinish;
  h.sound_device = AudioBackend();
  h.shell_program = ShellProgram;
  h.shell_run = ShellRun;
  h.file_open = [](const std::string& name, std::string* resolved) { return FileOpen(name, resolved); };
  h.file_regular_size = FileRegularSize;
  h.file_read = FileRead;
  h.file_seek = FileSeek;
  h.file_close = FileClose;
  h.file_exists = FileExists;
  h.watch_open = WatchOpen;
  h.watch_hold = WatchHold;
  h.watch_held_valid = WatchHeldValidSlow;
  h.watch_sync = WatchSync;
  h.outputs_check = OutputsCheck;
  h.outputs_check_script = OutputsCheckScript;
  h.outputs_discard = OutputsDiscard;
  h.output_open = OutputOpen;
  h.process_end = ProcessEnd;
  return h;
}

void ProcessEnd(int status) {
  int sig = status > 128 && status < 128 + NSIG ? status - 128 : 0;
  if (!sig) std::exit(status);
  // Ended by the signal itself, so that a calling shell sees it (and a loop stops).
  std::fflush(nullptr);
  signal(sig, SIG_DFL);
  sigset_t s;
  sigemptyset(&s);
  sigaddset(&s, sig);
  sigprocmask(SIG_UNBLOCK, &s, nullptr);
  // Ctrl+C typed in raw mode reached rgs alone: the whole job gets it, as the terminal
  // would have sent it, so that a shell script running rgs stops too.
  if (sig == SIGINT && host.keys_terminal && tcgetpgrp(0) == getpgrp()) kill(0, SIGINT);
  raise(sig);
  _exit(status);
}
