// Key input shared by terminal and headless use: one buffer, one decoder, the Ctrl+S check.
#include "platform/input.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/watch.h"

KeyInput input;
std::atomic<bool> host_attention{true};

namespace {

// Typed keys are taken out of order here: Ctrl+C and Ctrl+S act at once, wherever they
// stand in the typed-ahead bytes.
void TakeControls(size_t from) {
  size_t w = from;
  for (size_t r = from; r < input.len; ++r) {
    uint8_t b = input.buf[r];
    if (b == 3) HostExit(130);
    if (b == 19) {
      input.debug_request = true;
      host_attention.store(true, std::memory_order_relaxed);
      continue;
    }
    input.buf[w++] = b;
  }
  input.len = w;
}

}  // namespace

void InputInit(int fd, bool terminal) {
  input.fd = fd;
  input.terminal = terminal;
  input.decoder.terminal = terminal;
}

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
  if (r == 0 || !(pfd[0].revents & (POLLIN | POLLHUP | POLLERR))) return true;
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
  switch (d.event) {
    case KeyEvent::kKey:
      WatchSync();  // a script changed while the keys were awaited is read anew
      key = d.key;
      return true;
    case KeyEvent::kDebug:
      input.debug_request = true;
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
        if (input.eof) HostExit(3);
        DisplaySync();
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
    if (input.pos == input.len) {
      if (input.eof) return false;
      InputFill(0);
      if (input.pos == input.len) return false;
    }
    Decoded d = input.decoder.Next(input.buf + input.pos, input.len - input.pos, input.eof);
    if (d.event == KeyEvent::kNeedMore) return false;  // the rest of a sequence is on its way
    if (Take(d, key)) return true;
  }
}

bool DebugRequestedSlow() {
  if (input.terminal) {
    // The common case: one relaxed load. The ticker sets the flag some 40 times a second.
    if (!host_attention.load(std::memory_order_relaxed)) return false;
    host_attention.store(false, std::memory_order_relaxed);
    InputFill(0);
    DisplaySync();
    bool asked = input.debug_request;
    input.debug_request = false;
    return asked;
  }
  if (input.debug_request) {
    input.debug_request = false;
    return true;
  }
  // Headless: a Ctrl+S is honoured when it is the next unread byte.
  if (input.pos == input.len) {
    if (input.eof) {
      // Nothing more can come: quiet until a key read sets a request.
      host_attention.store(false, std::memory_order_relaxed);
      return false;
    }
    if (input.poll_countdown-- > 0) return false;
    input.poll_countdown = 1024;
    InputFill(0);
    if (input.pos == input.len) return false;
  }
  if (input.decoder.after_cr && input.buf[input.pos] == 10) {
    ++input.pos;
    input.decoder.after_cr = false;
    if (input.pos == input.len) return false;
  }
  uint8_t b = input.buf[input.pos];
  if (b == 19) {
    ++input.pos;
    return true;
  }
  if (b == 3) HostExit(130);
  return false;
}
