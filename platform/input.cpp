// Key input shared by terminal and headless use: one buffer, one decoder, the Ctrl+S check.
#include "platform/input.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

KeyInput input;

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
  if (input.len == sizeof input.buf) return true;
  if (timeout_ms >= 0) {
    pollfd pfd{input.fd, POLLIN, 0};
    int r = poll(&pfd, 1, timeout_ms);
    if (r == 0) return true;
    if (r < 0) return errno == EINTR;
  }
  ssize_t got = read(input.fd, input.buf + input.len, sizeof input.buf - input.len);
  if (got > 0) {
    input.len += static_cast<size_t>(got);
  } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
    input.eof = true;
    return false;
  }
  return true;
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
      // An unfinished sequence: the rest normally follows at once.
      size_t had = input.len - input.pos;
      InputFill(50);
      if (input.len - input.pos != had) continue;
      d = input.decoder.Next(input.buf + input.pos, had, true);
    }
    input.pos += d.used;
    switch (d.event) {
      case KeyEvent::kKey: return d.key;
      case KeyEvent::kDebug: input.debug_request = true; break;
      case KeyEvent::kInterrupt: HostExit(130);
      default: break;
    }
  }
}

bool DebugRequested() {
  if (input.debug_request) {
    input.debug_request = false;
    return true;
  }
  // Headless: a Ctrl+S is honoured when it is the next unread byte.
  if (input.pos == input.len) {
    if (input.eof || input.poll_countdown-- > 0) return false;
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
