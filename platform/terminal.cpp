// The terminal session: raw mode, signals, job control, and leaving the window for the shell.
#include "platform/terminal.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/console.h"
#include "platform/display.h"
#include "contract/host.h"
#include "platform/signals.h"
#include "platform/terminal_state.h"
#include "run/key_input.h"
#include "run/transcript.h"

Terminal term;

namespace {

// Written by the crash handler, which can only use async-signal-safe calls.
constexpr char kRestoreBytes[] = "\x1b[?2026l\x1b[r\x1b[?25h\r\n";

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
  if (term.window) (void)!write(1, kRestoreBytes, sizeof kRestoreBytes - 1);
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

// Leaves the window: the final frame, the cursor shown where the shell's next line goes
// (or at the console cursor for a command), the terminal's own mode.
void Leave(bool to_shell) {
  if (term.window) {
    Frame();
    std::string& f = term.frame;
    if (to_shell) {
      PlacePrompt(f);
    } else if (!term.notice && TerminalRowOf(con.row) >= 0) {
      MoveTo(f, TerminalRowOf(con.row) + 1, con.col);
    } else if (term.notice && !term.below_notice) {
      // No window to write in: the command's output goes on the lines below the notice.
      f += "\r\n";
      term.below_notice = true;
    }
    f += "\x1b[?25h";
    term.cursor_on = true;
    Flush();
    term.cur_row = term.cur_col = 0;
  }
  SetRaw(false);
  ReleaseStderr(to_shell);
}

// The end of the run: the terminal handed back, and a word on rows the view left out.
void EndWindow() {
  if (!term.window && !term.raw) return;
  std::string unshown = term.window ? UnshownRows() : "";
  Leave(true);
  term.window = false;
  term.raw = false;
  if (!unshown.empty()) {
    unshown += "\n";
    WriteAll(2, unshown.data(), unshown.size());
  }
}

void Resume(bool redraw) {
  SetRaw(true);
  if (term.dumb && redraw) HeadlessResume();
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
  if (term.dumb) HeadlessSuspend();
  Leave(true);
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
  WriteAll(1, term.frame.data(), term.frame.size());
  term.frame.clear();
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
    // No cursor positioning: the transcript, with the cursor row shown while keys are awaited.
    term.dumb = true;
    TerminalKeysStart();
    TranscriptStart(false);
    return;
  }
  term.drawn = true;
  TerminalKeysStart();
  ReadSize();
  int row = 1, col = 1;
  if (!AskCursor(row, col)) row = col = 1;
  row = row < 1 ? 1 : row > term.rows ? term.rows : row;
  col = col < 1 ? 1 : col > con.width ? con.width : col;
  // Nothing on the terminal is erased: the console starts at its cursor, and a cursor
  // below the window is first brought up to it, older lines going into the scrollback.
  term.frame.clear();
  bool follow_first_scroll = true;
  if (term.cols < con.width || term.rows < 2) {
    FeedLines(row - 1);  // the notice then stands on row 1, over nothing
    row = 1;
  } else if (row >= kRows) {
    // The new line the console makes on row 25 is done by the terminal itself, so row 1
    // goes into the scrollback instead of being lost: line feeds bring the cursor row up
    // to row 24, and a blank row inserted there puts it back on row 25, text and all.
    FeedLines(row - (kRows - 1));
    term.frame += "\x1b[" + std::to_string(kRows - 1) + ";1H\x1b[L";
    row = kRows;
    follow_first_scroll = false;
  }
  Flush();
  ForgetScreen(false);
  term.top = 1;
  term.pin = false;
  HoldStderr();
  term.window = true;
  uint64_t before = con.scrolls;
  ConsoleInit(con.width, row, col);
  term.scrolls = follow_first_scroll ? before : con.scrolls;
  term.clears = con.clears;
}

void DisplaySync() {
  if (term.window) {
    Frame();
    return;
  }
  HeadlessFlush();
  if (term.dumb) HeadlessCursorRow();
}

void DisplayFinish() {
  EndWindow();
  if (!term.drawn) HeadlessFinish();
}

void HostModeEnter() {
  if (!term.window) {
    HeadlessFlush();
    SetRaw(false);
  } else {
    Leave(false);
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
