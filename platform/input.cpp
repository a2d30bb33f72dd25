// Key input shared by terminal and headless use: one buffer, one decoder, the Ctrl+S check.
#include "platform/input.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "contract/host.h"
#include "platform/sleep.h"
#include "platform/watch.h"

std::atomic<bool> host_attention{true};

namespace {

struct KeyInput {
  int fd = 0;
  bool terminal = false;     // a terminal: Alt keys, Ctrl+S looked for in all typed bytes
  bool eof = false;          // no more bytes will come
  int debug_requests = 0;      // Ctrl+S met while keys were read, not yet honoured
  int64_t synced_ns = 0;       // when a statement boundary last brought the display up to date
  // The tickers and the signal handlers raise host_attention (contract/host.h).
  int wake_fd = -1;             // read end of the signal self-pipe, polled beside fd
  void (*on_wake)() = nullptr;  // handles what the self-pipe announced
  uint8_t buf[4096];
  size_t pos = 0, len = 0;
  KeyDecoder decoder;
};

KeyInput input;

// Typed keys are taken out of order here: Ctrl+C, Ctrl+S and Ctrl+Z act at once, wherever they
// stand in the typed-ahead bytes. The Ctrl+S and Ctrl+Z bytes stay where they are, for the
// decoder to pass over as no key: between a CR and an LF they keep the LF an Enter of its own.
void TakeControls(size_t from) {
  for (size_t r = from; r < input.len; ++r) {
    uint8_t b = input.buf[r];
    if (b == 3) HostExit(130);
    if (b == 26) raise(SIGTSTP);  // the terminal code suspends as on SIGTSTP
    if (b == 19) {
      ++input.debug_requests;
      host_attention.store(true, std::memory_order_relaxed);
    }
  }
}

// Bytes from a pipe or a terminal may come at any moment, also while a script runs
// without asking for keys, and the display is due its update. This ticker makes the
// statement boundary look every 10 ms; it only raises the flag that the boundary tests
// anyway, so a running script pays no clock call and no system call for it. A regular
// file's next byte is the same at every look, so its keys still come at the same
// statement every run. Detached, and it holds nothing.
void StartTicker() {
  static bool started = false;
  if (started) return;
  started = true;
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &old);  // signals go to the interpreter thread
  std::thread([] {
    timespec d{0, 10 * 1000 * 1000};
    for (;;) {
      nanosleep(&d, nullptr);
      host_attention.store(true, std::memory_order_relaxed);
    }
  }).detach();
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

// True when an unread byte is in the buffer, once what the input holds ready has been
// read without waiting.
bool UnreadReady() {
  if (input.pos < input.len) return true;
  if (input.eof) return false;
  InputFill(0);
  return input.pos < input.len;
}

}  // namespace

void InputInit(int fd, bool terminal) {
  input.fd = fd;
  input.terminal = terminal;
  input.eof = false;
  input.debug_requests = 0;
  input.synced_ns = 0;
  input.wake_fd = -1;
  input.on_wake = nullptr;
  input.pos = input.len = 0;
  input.decoder = KeyDecoder{};
  input.decoder.terminal = terminal;
  host_attention.store(true, std::memory_order_relaxed);  // the next boundary looks at the keys
  if (fd >= 0) StartTicker();
}

void InputSetWake(int fd, void (*on_wake)()) {
  input.wake_fd = fd;
  input.on_wake = on_wake;
}

int InputWakeFd() { return input.wake_fd; }

void InputWake() {
  if (input.on_wake) input.on_wake();
}

bool InputTerminal() { return input.terminal; }

bool InputTakesTyped() {
  return input.terminal && !input.eof && !(input.pos == 0 && input.len == sizeof input.buf);
}

bool InputDebugPending() { return input.debug_requests > 0; }

bool InputBytesRead() { return input.len > 0 || input.eof; }

void InputGiveBack() {
  if (input.terminal || input.fd < 0) return;
  // An LF that belongs to the CR of the last key went with that key.
  off_t skip = 0;
  if (input.decoder.after_cr) {
    if (input.pos < input.len) {
      if (input.buf[input.pos] == 10) ++input.pos;
    } else if (off_t at = lseek(input.fd, 0, SEEK_CUR); at >= 0) {
      uint8_t b = 0;
      if (pread(input.fd, &b, 1, at) == 1 && b == 10) skip = 1;
    }
  }
  // A pipe cannot take its bytes back: the seek fails and changes nothing.
  lseek(input.fd, skip - static_cast<off_t>(input.len - input.pos), SEEK_CUR);
  input.pos = input.len = 0;  // given back once, also when the end is begun again
  input.eof = true;
}

const uint8_t* InputPending(size_t& n) {
  n = input.len - input.pos;
  return input.buf + input.pos;
}

void InputCut(size_t at, size_t n) {
  uint8_t* p = input.buf + input.pos + at;
  std::memmove(p, p + n, input.len - input.pos - at - n);
  input.len -= n;
}

void InputExpectReports(int n) { input.decoder.want_report = n; }

bool InputFill(int timeout_ms) {
  if (input.eof) return false;
  if (input.pos > 0) {
    std::memmove(input.buf, input.buf + input.pos, input.len - input.pos);
    input.len -= input.pos;
    input.pos = 0;
  }
  bool full = input.len == sizeof input.buf;
  if (full && input.wake_fd < 0) return true;
  // A full buffer takes no more bytes, but signals are still looked at.
  pollfd pfd[2] = {{full ? -1 : input.fd, POLLIN, 0}, {input.wake_fd, POLLIN, 0}};
  int r = poll(pfd, input.wake_fd >= 0 ? 2 : 1, full ? 0 : timeout_ms < 0 ? -1 : timeout_ms);
  if (r < 0) return errno == EINTR;
  if (input.wake_fd >= 0 && (pfd[1].revents & POLLIN) && input.on_wake) input.on_wake();
  // A closed descriptor (POLLNVAL) fails the read below and so ends the input.
  if (r == 0 || !(pfd[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) return true;
  size_t had = input.len;
  ssize_t got = read(input.fd, input.buf + input.len, sizeof input.buf - input.len);
  if (got > 0) {
    input.len += static_cast<size_t>(got);
    host_attention.store(true, std::memory_order_relaxed);
    if (input.terminal) TakeControls(had);
  } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
    input.eof = true;
    return false;
  }
  return true;
}

// Consumes a decoded event: true with the key for a key; a Ctrl+S becomes the debugger
// request and a Ctrl+C ends the run; other bytes are dropped.
static bool Take(const Decoded& d, Key& key) {
  input.pos += d.used;
  // Another byte is next now: the next statement boundary looks whether it is a Ctrl+S.
  if (!input.terminal) host_attention.store(true, std::memory_order_relaxed);
  switch (d.event) {
    case KeyEvent::kKey:
      host.watch_sync();  // a script changed while the keys were awaited is read anew
      key = d.key;
      return true;
    case KeyEvent::kDebug:
      // A typed Ctrl+S made its request as it was read.
      if (!input.terminal) ++input.debug_requests;
      host_attention.store(true, std::memory_order_relaxed);
      return false;
    case KeyEvent::kInterrupt: HostExit(130);
    default: return false;
  }
}

Key KeyWait() {
  for (;;) {
    Decoded d = input.decoder.Next(input.buf + input.pos, input.len - input.pos, input.eof);
    if (d.event == KeyEvent::kNeedMore) {
      if (input.pos == input.len) {
        // A terminal's input ends only when the terminal hangs up: the run ends as SIGHUP
        // ends it, whichever of the two is seen first.
        if (input.eof) HostExit(input.terminal ? 128 + SIGHUP : 3);
        host.display_sync();
        InputFill(-1);
        continue;
      }
      // An unfinished sequence: the rest normally follows at once; a lone ESC is told
      // from Alt+letter by this pause.
      size_t had = input.len - input.pos;
      InputFill(50);
      if (input.len - input.pos != had) continue;
      d = input.decoder.Next(input.buf + input.pos, had, true);
    }
    Key key;
    if (Take(d, key)) return key;
  }
}

bool KeyPoll(Key& key) {
  for (;;) {
    if (!UnreadReady()) return false;
    Decoded d = input.decoder.Next(input.buf + input.pos, input.len - input.pos, input.eof);
    if (d.event == KeyEvent::kNeedMore) return false;  // the rest of a sequence is on its way
    if (Take(d, key)) return true;
  }
}

namespace {

// Headless input: true (and the byte consumed) when a Ctrl+S is the next unread byte, by
// the decoder's rule for a statement boundary.
bool CtrlSIsNext() {
  for (;;) {
    // A regular file always answers; a pipe may have nothing yet, and the input ticker
    // brings the boundary back here soon.
    if (!UnreadReady()) return false;
    KeyEvent e = input.decoder.AtBoundary(input.buf[input.pos]);
    if (e == KeyEvent::kKey) return false;
    ++input.pos;
    if (e == KeyEvent::kInterrupt) HostExit(130);  // the Ctrl+C is taken: it ended the run
    if (e == KeyEvent::kDebug) return true;
  }
}

// Frames at a statement boundary at most this often; the input ticker asks every 10 ms.
constexpr int64_t kFrameNs = 18 * 1000 * 1000;

}  // namespace

bool DebugRequestedSlow() {
  HostSignals();  // SIGTERM and kin end the run between statements
  // Cleared first, so that whatever raises it from here on is looked at next time. While
  // the next unread byte stays the same, nothing needs looking at again.
  host_attention.store(false, std::memory_order_relaxed);
  if (input.terminal) InputFill(0);  // a typed Ctrl+S becomes the request wherever it stands
  // A terminal follows the model, and a transcript gets the rows that have left the
  // window, also while the script runs without ever waiting.
  int64_t now = MonotonicNs();
  if (now - input.synced_ns >= kFrameNs) {
    input.synced_ns = now;
    host.display_sync();
  }
  // One request for each Ctrl+S: when the debugger returns, the check is made again, and a
  // second request opens it again.
  bool asked = input.debug_requests > 0 || (!input.terminal && CtrlSIsNext());
  if (input.debug_requests > 0) --input.debug_requests;
  if (asked) host_attention.store(true, std::memory_order_relaxed);
  return asked;
}
