// The terminal session: raw mode, signals, job control, and leaving the window for the shell.
#include "platform/terminal.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/console.h"
#include "contract/host.h"
#include "platform/charset.h"
#include "platform/display.h"
#include "platform/signals.h"
#include "platform/sleep.h"
#include "platform/terminal_state.h"
#include "platform/terminfo.h"
#include "run/dialogue_log.h"
#include "run/key_input.h"
#include "run/transcript.h"

Terminal term;

namespace {

// Written by the crash handler, which can only use async-signal-safe calls: a CAN that
// ends a sequence a frame was cut in, synchronized output off, the whole screen for
// scrolling, the keypad back, the cursor shown.
char crash_bytes[96];
size_t crash_size = 0;

void SetCrashBytes() {
  std::string b = "\x18\x1b[?2026l\x1b[r" + term.keypad_off + "\x1b[?25h\r\n";
  crash_size = std::min(b.size(), sizeof crash_bytes);
  std::memcpy(crash_bytes, b.data(), crash_size);
}

void ReadSize() {
  winsize ws{};
  if (ioctl(1, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    term.rows = ws.ws_row;
    term.cols = ws.ws_col;
  }
}

void SetRaw(bool on) {
  if (!term.raw) return;
  tcsetattr(0, TCSADRAIN, on ? &term.rawmode : &term.saved);
}

// ---- signals: the handlers only write the self-pipe and raise the attention flag ----

void OnSignal(int sig) {
  int keep = errno;
  uint8_t b = static_cast<uint8_t>(sig);
  if (term.wake[1] >= 0) (void)!write(term.wake[1], &b, 1);
  host_signalled.store(true, std::memory_order_relaxed);
  host_attention.store(true, std::memory_order_relaxed);
  errno = keep;
}

// A crash cannot wait for the main loop: put the terminal back and die by the signal.
void OnCrash(int sig) {
  if (term.window) (void)!write(1, crash_bytes, crash_size);
  if (term.dialogue >= 0) (void)!write(term.dialogue, term.keypad_off.data(), term.keypad_off.size());
  if (term.raw) tcsetattr(0, TCSANOW, &term.saved);
  if (term.saved_stderr >= 0) dup2(term.saved_stderr, 2);
  signal(sig, SIG_DFL);
  raise(sig);
}

void Handle(int sig, void (*fn)(int)) {
  struct sigaction sa{};
  sa.sa_handler = fn;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = static_cast<int>(fn == OnCrash ? SA_RESETHAND : SA_RESTART);  // an unsigned bit mask
  sigaction(sig, &sa, nullptr);
}

void Unblock(int sig) {
  sigset_t s;
  sigemptyset(&s);
  sigaddset(&s, sig);
  pthread_sigmask(SIG_UNBLOCK, &s, nullptr);
}

void InstallSignals() {
  if (term.wake[0] < 0 && pipe2(term.wake, O_CLOEXEC | O_NONBLOCK) != 0) return;
  for (int s : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH}) Handle(s, OnSignal);
  for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) Handle(s, OnCrash);
}

// ---- standard error held back while the window is live ----

void HoldStderr() {
  if (!isatty(2)) return;
  char path[] = "/tmp/rgs-stderr-XXXXXX";
  int fd = mkostemp(path, O_APPEND | O_CLOEXEC);
  if (fd < 0) return;
  unlink(path);
  term.saved_stderr = fcntl(2, F_DUPFD_CLOEXEC, 3);
  dup2(fd, 2);
  term.held_stderr = fd;
}

void ReleaseStderr(bool replay) {
  if (term.saved_stderr < 0) return;
  std::fflush(nullptr);  // buffered streams on standard error go into the held file first
  dup2(term.saved_stderr, 2);
  if (!replay) return;
  char buf[4096];
  off_t at = 0;
  for (;;) {
    ssize_t n = pread(term.held_stderr, buf, sizeof buf, at);
    if (n <= 0) break;
    WriteAll(2, buf, static_cast<size_t>(n));
    at += n;
  }
  if (ftruncate(term.held_stderr, 0) != 0) return;
}

// ---- leaving and taking back the terminal ----

// Keypad transmit mode on or off: with the window's frames, or on the dialogue's terminal.
void Keypad(bool on) {
  const std::string& k = on ? term.keypad_on : term.keypad_off;
  if (term.window) term.frame += k;
  else if (term.dialogue >= 0) WriteAll(term.dialogue, k.data(), k.size());
}

// Leaves the window: the final frame, the cursor shown where the shell's next line goes
// (or at the console cursor for a command), the keypad and the terminal's own mode. At the
// end of the run (`final`) a terminal too small for the window gets the final screen.
void Leave(bool to_shell, bool final) {
  if (term.window) {
    FlushAll();  // what the terminal has not taken of the last frame
    Frame();
    std::string& f = term.frame;
    if (to_shell) {
      PlacePrompt(f);
      if (final && term.notice) WriteFinalScreen();
    } else if (!term.notice && TerminalRowOf(con.row) >= 0) {
      MoveTo(f, TerminalRowOf(con.row) + 1, con.col);
    } else if (term.notice && !term.below_notice) {
      // No window to write in: the command's output goes on the lines below the notice.
      f += "\r\n";
      term.below_notice = true;
    }
    f += "\x1b[?25h";
    term.cursor_on = true;
  }
  Keypad(false);
  if (term.window) {
    FlushAll();
    term.cur_row = term.cur_col = 0;
  }
  if (to_shell && term.raw) DropLateAnswers();
  SetRaw(false);
  ReleaseStderr(to_shell);
}

// The end of the run: the terminal handed back, and a word on rows the view left out.
void EndWindow() {
  if (!term.window && !term.raw) return;
  std::string unshown = term.window ? UnshownRows() : "";
  Leave(true, true);
  term.window = false;
  term.raw = false;
  if (!unshown.empty()) {
    unshown += "\n";
    WriteAll(2, unshown.data(), unshown.size());
  }
}

void Resume(bool redraw) {
  SetRaw(true);
  Keypad(true);
  if (term.window) Flush();
  if ((term.dumb || term.dialogue >= 0) && redraw) DialogueLogResume();
  if (term.window && term.saved_stderr >= 0) dup2(term.held_stderr, 2);
  if (term.window && redraw) {
    ReadSize();
    term.redraw = true;
    Frame();
  }
}

// Ctrl+Z or SIGTSTP: the shell gets its terminal back, the whole process group stops
// (a make running rgs too), and the window comes back when it runs again.
void Suspend() {
  DialogueLogSuspend();
  Leave(true, false);
  signal(SIGTSTP, SIG_DFL);
  Unblock(SIGTSTP);
  kill(0, SIGTSTP);  // stops here until continued; at once onward in an orphaned group
  Handle(SIGTSTP, OnSignal);
  Resume(true);
}

// The main thread's side of the signal handlers.
void OnWake() {
  uint8_t sigs[64];
  ssize_t n;
  while ((n = read(term.wake[0], sigs, sizeof sigs)) > 0) {
    for (ssize_t i = 0; i < n; ++i) {
      int sig = sigs[i];
      switch (sig) {
        case SIGWINCH: {
          // A command is drawing on the terminal: the window waits until it has ended.
          if (term.command) {
            term.resized = true;
            break;
          }
          int r = term.rows, c = term.cols;
          ReadSize();
          if (r != term.rows || c != term.cols) {
            term.redraw = true;
            Frame();
          }
          break;
        }
        case SIGCONT:
          if (term.command) {
            term.continued = true;
            break;
          }
          Resume(true);
          break;
        case SIGTSTP:
          Suspend();
          break;
        default: {  // SIGTERM, SIGHUP, SIGINT, SIGQUIT: put the terminal back, then die by it
          term.ending = true;
          HostExit(128 + sig);  // the terminal put back, then ended by the signal
        }
      }
    }
  }
}

bool DumbTerminal() {
  const char* t = std::getenv("TERM");
  return !t || !*t || std::strcmp(t, "dumb") == 0;
}

// Line feeds on the terminal's bottom row: the screen moves up by n, into the scrollback.
void FeedLines(int n) {
  if (n <= 0) return;
  term.frame += "\x1b[" + std::to_string(term.rows) + ";1H";
  term.frame.append(static_cast<size_t>(n), '\n');
}

// The terminal of standard output opened again for the frames: a descriptor of its own,
// so that writing without blocking changes nothing for the shell, which shares fd 1.
void OpenOutput() {
  const char* name = ttyname(1);
  int fd = name ? open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK) : -1;
  struct stat a, b;
  if (fd >= 0 && (fstat(fd, &a) != 0 || fstat(1, &b) != 0 || a.st_rdev != b.st_rdev)) {
    close(fd);
    fd = -1;
  }
  term.out = fd >= 0 ? fd : 1;
}

// Writes what waits for the terminal; with `wait`, until it has taken all. A terminal that
// is gone, or that takes nothing for half a second once a signal has come, gets nothing
// more of it. True when nothing waits any more.
bool WritePending(bool wait) {
  int64_t stuck_since = 0;  // since when the terminal has taken nothing, once the run ends
  while (term.pending_at < term.pending.size()) {
    ssize_t w = write(term.out, term.pending.data() + term.pending_at, term.pending.size() - term.pending_at);
    if (w > 0) {
      term.pending_at += static_cast<size_t>(w);
      stuck_since = 0;
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && errno == EAGAIN) {
      term.congested = true;
      if (!wait) return false;
      // A terminal's room for output is seen by poll only once it has taken nearly all,
      // so the write is tried again every few milliseconds as it takes some. A signal
      // meanwhile: the run ends soon, and a terminal that takes nothing cannot hold it.
      int64_t now = MonotonicNs();
      if (term.ending || host_signalled.load(std::memory_order_relaxed)) {
        if (!stuck_since) stuck_since = now;
        if (now - stuck_since > 500 * 1000000LL) break;
      }
      timespec d{0, 2 * 1000 * 1000};
      nanosleep(&d, nullptr);
      continue;
    }
    break;
  }
  term.pending.clear();
  term.pending_at = 0;
  return true;
}

void DumbWrite(const char* p, size_t n) { WriteAll(1, p, n); }
void DialogueWrite(const char* p, size_t n) { WriteAll(term.dialogue, p, n); }

}  // namespace

void WriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    p += w;
    n -= static_cast<size_t>(w);
  }
}

void Flush() {
  term.pending += term.frame;
  term.frame.clear();
  WritePending(false);
}

void FlushAll() {
  Flush();
  WritePending(true);
}

bool OutputWaits() { return term.pending_at < term.pending.size(); }

int DisplayWaitFd() { return term.window && OutputWaits() ? term.out : -1; }

void DisplayWritable() {
  WritePending(false);
  if (!OutputWaits() && term.frame_due) Frame();
}

void TerminalKeysStart() {
  if (term.raw || tcgetattr(0, &term.saved) != 0) return;
  termios r = term.saved;
  r.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | BRKINT | INPCK | ISTRIP);
  // The keyboard's signals arrive as bytes: a Ctrl+Z stops the job only once the
  // terminal has been handed back (see Suspend).
  r.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | ISIG | IEXTEN);
  r.c_cflag |= CS8;
  r.c_cc[VMIN] = 1;
  r.c_cc[VTIME] = 0;
  term.rawmode = r;
  term.raw = true;
  std::atexit(EndWindow);
  SignalsStart();
  SetRaw(true);
}

void SignalsStart() {
  InstallSignals();
  SignalSetWake(term.wake[0], OnWake);
}

void TerminalStart(int columns) {
  con.width = columns ? columns : 80;
  if (DumbTerminal()) {
    // No cursor positioning: the dialogue as a log, and the final screen after it.
    term.dumb = true;
    TerminalKeysStart();
    TranscriptStart(false, false, CharsetGlyphs());
    DialogueLogStart(CharsetGlyphs(), DumbWrite);
    return;
  }
  term.drawn = true;
  TerminalKeysStart();
  OpenOutput();
  KeypadStrings k = TerminfoKeypad(1);
  term.keypad_on = k.on;
  term.keypad_off = k.off;
  SetCrashBytes();
  ReadSize();
  int row = 1, col = 1;
  term.frame.clear();
  if (!AskCursor(row, col)) {
    // No answer: the cursor is taken to be on the last row after a line feed there, so
    // that earlier text moves up instead of being drawn over.
    FeedLines(1);
    row = term.rows;
    col = 1;
  }
  row = row < 1 ? 1 : row > term.rows ? term.rows : row;
  col = col < 1 ? 1 : col > con.width ? con.width : col;
  // Nothing on the terminal is erased: the console starts at its cursor, and a cursor
  // below the window is first brought up to it, older lines going into the scrollback.
  term.frame += term.keypad_on;
  if (term.cols < con.width || term.rows < 2) {
    FeedLines(row - 1);  // the notice then stands on row 1, over nothing
    row = 1;
    term.earlier = 0;
  } else if (row >= kRows) {
    // The new line the console makes on row 25 is done by the terminal itself, so row 1
    // goes into the scrollback instead of being lost: line feeds bring the cursor row up
    // to row 24, and a blank row inserted there puts it back on row 25, text and all.
    FeedLines(row - (kRows - 1));
    term.frame += "\x1b[" + std::to_string(kRows - 1) + ";1H\x1b[L";
    row = kRows;
    term.earlier = col > 1 ? kRows : kRows - 2;
  } else {
    term.earlier = row - (col > 1 ? 0 : 1);
  }
  FlushAll();
  term.top = 1;
  term.pin = false;
  HoldStderr();
  term.window = true;
  ConsoleInit(con.width, row, col);
  ForgetScreen(false);
  con.scroll_out = KeepScrolledRow;
}

void TerminalDialogueStart() {
  // The terminal the keys come from; as a rule the controlling terminal, /dev/tty.
  const char* name = ttyname(0);
  term.dialogue = open(name ? name : "/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (term.dialogue < 0) return;
  if (!DumbTerminal()) {
    KeypadStrings k = TerminfoKeypad(term.dialogue);
    term.keypad_on = k.on;
    term.keypad_off = k.off;
  }
  Keypad(true);
  DialogueLogStart(CharsetGlyphs(), DialogueWrite);
}

void DisplaySync() {
  if (term.window) {
    Frame();
    return;
  }
  HeadlessFlush();
  DialogueLogSync();
}

void DisplayFinish() {
  EndWindow();
  if (term.drawn) return;
  DialogueLogEnd(term.dumb);  // on a dumb terminal the final screen follows
  HeadlessFinish();
}

void HostModeEnter() {
  if (!term.window) {
    HeadlessFlush();
    DialogueLogSuspend();
    Keypad(false);
    SetRaw(false);
  } else {
    Leave(false, false);
  }
  // The command and rgs stop together, as the shell's job.
  struct sigaction dfl{};
  dfl.sa_handler = SIG_DFL;
  sigaction(SIGTSTP, &dfl, &term.tstp);
  term.command = true;
}

void HostModeLeave() {
  term.command = false;
  sigaction(SIGTSTP, &term.tstp, nullptr);
  Resume(false);
  if (!term.window) DialogueLogResume();
  if (term.window) {
    // The command wrote on the terminal; what it left stays until the console draws over it.
    ForgetScreen(false);
    std::memset(con.written, 0, sizeof con.written);
  }
  // A resize or a stop and continue while the command ran: the window is drawn anew now.
  if (term.resized || term.continued) {
    int r = term.rows, c = term.cols;
    ReadSize();
    if (term.continued || r != term.rows || c != term.cols) {
      term.redraw = true;
      Frame();
    }
    term.resized = term.continued = false;
  }
}
