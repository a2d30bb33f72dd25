// The terminal front end: raw mode, signals, and frames that send only what changed.
#include "platform/terminal.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "console/console.h"
#include "platform/cp437.h"
#include "platform/display.h"
#include "platform/host.h"
#include "platform/input.h"

namespace {

// What a terminal cell is known to show, beside a code page 437 code.
constexpr uint16_t kUnknown = 0x100;  // whatever was there before: kept while the model is blank
constexpr uint16_t kStale = 0x101;    // must be drawn, whatever the model holds

struct Terminal {
  bool raw = false;       // the keyboard is in raw mode (saved holds the mode to restore)
  bool window = false;    // the console is drawn on the terminal
  termios saved{};        // the terminal's own mode
  termios rawmode{};
  int rows = 25, cols = 80;  // terminal size
  int top = 1;               // console row shown on the terminal's first row
  bool sync = false;         // the terminal knows synchronized output (mode 2026)
  bool too_small = false;    // a message stands where the window would be
  bool full = false;         // the next frame starts from a cleared screen
  bool drawn = false;        // the console went to the terminal, not to a transcript
  uint16_t shown[kRows][kMaxCols];
  uint64_t scrolls = 0, clears = 0;  // the model's counters at the last frame
  int cur_row = 0, cur_col = 0;      // terminal cursor after the last frame; 0: unknown
  bool cursor_on = true;             // the terminal's cursor is visible
  std::string frame;                 // one frame's bytes, written with one call
  int wake[2] = {-1, -1};            // self-pipe: signal handlers write the signal number
  int saved_stderr = -1;             // standard error while the window is live goes...
  int held_stderr = -1;              // ...into this unlinked file, replayed at the end
};

Terminal term;

// Written by the crash handler, which can only use async-signal-safe calls.
constexpr char kRestoreBytes[] = "\x1b[?2026l\x1b[r\x1b[?25h\r\n";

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

void MoveTo(std::string& f, int row, int col) {
  if (row == term.cur_row && col == term.cur_col) return;
  f += "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
  term.cur_row = row;
  term.cur_col = col;
}

void ReadSize() {
  winsize ws{};
  if (ioctl(1, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    term.rows = ws.ws_row;
    term.cols = ws.ws_col;
  }
}

int ViewRows() { return term.rows < kRows ? term.rows : kRows; }

void SetRaw(bool on) {
  if (!term.raw) return;
  tcsetattr(0, TCSADRAIN, on ? &term.rawmode : &term.saved);
}

// ---- signals: the handlers only write the self-pipe and raise the attention flag ----

void OnSignal(int sig) {
  int keep = errno;
  uint8_t b = static_cast<uint8_t>(sig);
  if (term.wake[1] >= 0) (void)!write(term.wake[1], &b, 1);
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
  sa.sa_flags = fn == OnCrash ? SA_RESETHAND : SA_RESTART;
  sigaction(sig, &sa, nullptr);
}

void InstallSignals() {
  if (term.wake[0] < 0) {
    if (pipe2(term.wake, O_CLOEXEC | O_NONBLOCK) != 0) return;
    input.wake_fd = term.wake[0];
  }
  for (int s : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH}) Handle(s, OnSignal);
  for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) Handle(s, OnCrash);
}

// Frames at least 30 times a second during long output: the ticker only raises the flag
// that the statement cycle tests anyway, so a running script pays no clock call.
void StartTicker() {
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &old);  // signals go to the interpreter thread
  std::thread([] {
    timespec d{0, 25 * 1000 * 1000};
    for (;;) {
      nanosleep(&d, nullptr);
      host_attention.store(true, std::memory_order_relaxed);
    }
  }).detach();
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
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

// ---- frames ----

void MarkAll(uint16_t v) {
  for (auto& row : term.shown)
    for (auto& c : row) c = v;
}

// A terminal too small for the window gets one clear line instead of a broken window.
void DrawTooSmall() {
  term.frame += "\x1b[?25l\x1b[H\x1b[2J";
  std::string msg = "rgs: the console needs " + std::to_string(con.width) + " columns; this terminal has " +
                    std::to_string(term.cols);
  if (static_cast<int>(msg.size()) > term.cols) msg.resize(static_cast<size_t>(term.cols));
  term.frame += msg;
  term.cur_row = term.cur_col = 0;
  term.cursor_on = false;
}

void Frame() {
  if (!term.window) return;
  bool small = term.cols < con.width || term.rows < 2;
  if (small) {
    if (!term.too_small || term.full) {
      DrawTooSmall();
      Flush();
    }
    term.too_small = true;
    term.full = false;
    return;
  }
  if (term.too_small) {
    term.too_small = false;
    term.full = true;
  }
  std::string body;
  // A terminal shorter than 25 rows shows the rows around the cursor.
  int h = ViewRows();
  int top = term.top;
  if (con.row < top) top = con.row;
  if (con.row > top + h - 1) top = con.row - h + 1;
  if (top != term.top) {
    term.top = top;
    term.full = true;
  }
  if (term.full) {
    body += "\x1b[r\x1b[H\x1b[2J";
    term.cur_row = term.cur_col = 0;
    MarkAll(' ');
    term.full = false;
  }
  if (con.clears != term.clears) {
    // The old content of the terminal is gone from the model as well.
    for (auto& row : term.shown)
      for (auto& c : row)
        if (c == kUnknown) c = kStale;
    term.clears = con.clears;
  }
  uint64_t k = con.scrolls - term.scrolls;
  term.scrolls = con.scrolls;
  if (k >= 24) {
    for (int r = 0; r < 24; ++r)
      for (auto& c : term.shown[r]) c = kStale;
  } else if (k > 0) {
    // Follow the scroll with the terminal's own: the visible part of rows 1 to 24 as a
    // scrolling region, so long output costs a line feed a line.
    int n = static_cast<int>(k);
    int rb = 25 - top < h ? 25 - top : h;  // terminal rows of the region: 1 to rb
    if (rb >= 2) {
      body += "\x1b[1;" + std::to_string(rb) + "r\x1b[" + std::to_string(rb) + ";1H";
      body.append(k, '\n');
      body += "\x1b[r";
      term.cur_row = term.cur_col = 0;
    }
    int first = top - 1, last = top - 1 + rb - 1;  // console rows (from 0) in the region
    for (int r = 0; r < 24; ++r) {
      bool moved = rb >= 2 && r >= first && r <= last;
      if (!moved) {
        for (auto& c : term.shown[r]) c = kStale;
      } else if (r + n <= last) {
        std::memcpy(term.shown[r], term.shown[r + n], sizeof term.shown[r]);
      } else {
        for (auto& c : term.shown[r]) c = ' ';
      }
    }
  }
  for (int r = top; r < top + h; ++r) {
    const uint8_t* want = con.cell[r - 1];
    uint16_t* have = term.shown[r - 1];
    int trow = r - top + 1;
    for (int c = 0; c < con.width; ++c) {
      bool differs = have[c] != want[c] && !(have[c] == kUnknown && want[c] == ' ');
      if (!differs) continue;
      MoveTo(body, trow, c + 1);
      // Short runs of unchanged, known cells are cheaper to rewrite than to skip.
      int end = c + 1;
      for (int look = c + 1; look < con.width && look <= end + 4; ++look) {
        if (have[look] == kUnknown) break;
        if (have[look] != want[look]) end = look + 1;
      }
      for (; c < end; ++c) {
        AppendGlyph(body, want[c]);
        have[c] = want[c];
      }
      --c;
      term.cur_col = end + 1;
      if (term.cur_col > term.cols) term.cur_row = term.cur_col = 0;  // a pending wrap
    }
  }
  bool in_view = con.row >= top && con.row < top + h;
  bool show = con.cursor_visible && in_view;
  std::string& f = term.frame;
  if (body.empty()) {
    // Nothing drawn: only the cursor may have to move, appear or go.
    if (in_view) MoveTo(f, con.row - top + 1, con.col);
    if (show != term.cursor_on) f += show ? "\x1b[?25h" : "\x1b[?25l";
    term.cursor_on = show;
    if (!f.empty()) Flush();
    return;
  }
  if (term.sync) f += "\x1b[?2026h";
  if (term.cursor_on) f += "\x1b[?25l";  // never a cursor flying over the cells drawn
  f += body;
  if (in_view) MoveTo(f, con.row - top + 1, con.col);
  if (show) f += "\x1b[?25h";
  term.cursor_on = show;
  if (term.sync) f += "\x1b[?2026l";
  Flush();
}

// Leaves the window for the shell: final frame, cursor on the line below the window,
// cursor shown, the terminal's own mode.
void Leave(bool below) {
  if (term.window) {
    Frame();
    std::string& f = term.frame;
    f += "\x1b[r";
    term.cur_row = term.cur_col = 0;
    if (term.too_small) {
      // The message goes; the final screen follows as plain lines.
      f += "\x1b[H\x1b[2J";
      for (int r = 0; r < kRows; ++r) {
        int end = con.width;
        while (end > 0 && (con.cell[r][end - 1] == ' ' || con.cell[r][end - 1] == 0 || con.cell[r][end - 1] == 255))
          --end;
        for (int c = 0; c < end; ++c) AppendGlyph(f, con.cell[r][c]);
        f += "\r\n";
      }
      term.full = true;
    } else if (below) {
      int last = ViewRows();
      if (last < term.rows) {
        f += "\x1b[" + std::to_string(last + 1) + ";1H\x1b[J";
      } else {
        f += "\x1b[" + std::to_string(last) + ";1H\r\n";
      }
    } else {
      MoveTo(f, con.row - term.top + 1, con.col);
      term.cur_row = term.cur_col = 0;
    }
    f += "\x1b[?25h";
    term.cursor_on = true;
    Flush();
  }
  SetRaw(false);
  ReleaseStderr(below);
}

void Resume(bool redraw) {
  SetRaw(true);
  if (term.window && term.saved_stderr >= 0) dup2(term.held_stderr, 2);
  if (term.window && redraw) {
    ReadSize();
    term.full = true;
    Frame();
  }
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
          int r = term.rows, c = term.cols;
          ReadSize();
          if (r != term.rows || c != term.cols) {
            term.full = true;
            Frame();
          }
          break;
        }
        case SIGCONT:
          Resume(true);
          break;
        case SIGTSTP: {
          Leave(true);
          signal(SIGTSTP, SIG_DFL);
          sigset_t s;
          sigemptyset(&s);
          sigaddset(&s, SIGTSTP);
          pthread_sigmask(SIG_UNBLOCK, &s, nullptr);
          raise(SIGTSTP);  // stops here until continued
          Handle(SIGTSTP, OnSignal);
          Resume(true);
          break;
        }
        default: {  // SIGTERM, SIGHUP, SIGINT, SIGQUIT: put the terminal back, then die by it
          if (sig == SIGHUP) {
            term.window = false;  // nobody is looking any more
          }
          Leave(true);
          signal(sig, SIG_DFL);
          sigset_t s;
          sigemptyset(&s);
          sigaddset(&s, sig);
          pthread_sigmask(SIG_UNBLOCK, &s, nullptr);
          raise(sig);
          _exit(128 + sig);
        }
      }
    }
  }
}

void AtExit() {
  if (term.raw || term.window) {
    Leave(true);
    term.window = false;
    term.raw = false;
  }
}

// Asks for the cursor position (and whether synchronized output is known) and waits
// at most about 100 ms for the answers; keys typed meanwhile stay in the input in their order.
bool AskCursor(int& row, int& col) {
  // The second position report comes after the mode reply, if the terminal has one; a
  // terminal that cannot parse the mode query prints a stray byte, erased afterwards.
  const char ask[] = "\x1b[6n\x1b[?2026$p\x1b[6n";
  WriteAll(1, ask, sizeof ask - 1);
  timespec t0;
  clock_gettime(CLOCK_MONOTONIC, &t0);
  bool got = false;
  int reports = 0;
  for (;;) {
    // Replies are cut out of the buffer wherever they stand.
    for (size_t i = input.pos; i + 2 < input.len;) {
      uint8_t* p = input.buf;
      if (p[i] != 27 || p[i + 1] != '[') {
        ++i;
        continue;
      }
      size_t j = i + 2;
      bool priv = j < input.len && p[j] == '?';
      if (priv) ++j;
      int v[3] = {0, 0, 0};
      int nv = 0;
      while (j < input.len && ((p[j] >= '0' && p[j] <= '9') || p[j] == ';')) {
        if (p[j] == ';') {
          if (++nv > 2) break;
        } else {
          v[nv] = v[nv] * 10 + (p[j] - '0');
          if (v[nv] > 100000) v[nv] = 100000;
        }
        ++j;
      }
      size_t end = 0;
      if (!priv && nv == 1 && j < input.len && p[j] == 'R') {
        if (reports++ == 0) {
          row = v[0];
          col = v[1];
        }
        got = true;
        end = j + 1;
      } else if (priv && nv == 1 && v[0] == 2026 && j + 1 < input.len && p[j] == '$' && p[j + 1] == 'y') {
        term.sync = v[1] == 1 || v[1] == 2;
        end = j + 2;
      }
      if (!end) {
        ++i;
        continue;
      }
      std::memmove(p + i, p + end, input.len - end);
      input.len -= end - i;
    }
    if (reports >= 2) break;
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    long ms = (t.tv_sec - t0.tv_sec) * 1000 + (t.tv_nsec - t0.tv_nsec) / 1000000;
    if (ms >= 100) break;
    if (!InputFill(static_cast<int>(100 - ms))) break;
  }
  // A late answer is dropped by the decoder, never read as a key.
  input.decoder.want_report = reports >= 2 ? 0 : 2 - reports;
  return got;
}

}  // namespace

void TerminalKeysStart() {
  if (term.raw || tcgetattr(0, &term.saved) != 0) return;
  termios r = term.saved;
  r.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | BRKINT | INPCK | ISTRIP);
  r.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | ISIG | IEXTEN);
  r.c_cflag |= CS8;
  r.c_cc[VMIN] = 1;
  r.c_cc[VTIME] = 0;
  term.rawmode = r;
  term.raw = true;
  std::atexit(AtExit);
  InstallSignals();
  input.on_wake = OnWake;
  SetRaw(true);
  StartTicker();
}

void TerminalStart(int columns) {
  term.drawn = true;
  TerminalKeysStart();
  ReadSize();
  con.width = columns ? columns : term.cols >= 40 && term.cols < 80 ? 40 : 80;
  int row = 1, col = 1;
  if (!AskCursor(row, col)) row = col = 1;
  if (row < 1) row = 1;
  if (col < 1) col = 1;
  if (row > kRows) row = kRows;
  if (col > con.width) col = con.width;
  bool inside = row <= term.rows;
  // What the terminal shows above the cursor stays until the console writes there; from
  // the cursor on the window starts blank.
  MarkAll(kUnknown);
  term.frame.clear();
  if (inside && term.cols >= con.width) {
    term.frame += "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H\x1b[J";
    for (int r = row; r <= kRows; ++r)
      for (int c = (r == row ? col : 1); c <= kMaxCols; ++c) term.shown[r - 1][c - 1] = ' ';
  }
  Flush();
  term.cur_row = term.cur_col = 0;
  term.top = 1;
  HoldStderr();
  term.window = true;
  term.drawn = true;
  ConsoleInit(con.width, row, col);
  term.scrolls = 0;
  term.clears = con.clears;
}

void DisplaySync() {
  if (term.window) Frame();
  else HeadlessFlush();
}

void DisplayFinish() {
  if (term.window || term.raw) {
    Leave(true);
    term.window = false;
    term.raw = false;
  }
  if (!term.drawn) HeadlessFinish();
}

void HostModeEnter() {
  if (!term.window) {
    HeadlessFlush();
    SetRaw(false);
    return;
  }
  Leave(false);
}

void HostModeLeave() {
  Resume(false);
  if (term.window) {
    // The command wrote on the terminal; what it left stays until the console draws over it.
    MarkAll(kUnknown);
    term.clears = con.clears;
    term.cur_row = term.cur_col = 0;
    term.full = false;
  }
}
