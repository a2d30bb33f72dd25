// Key input of the web host: headless bytes through the one key decoder, then typed keys.
#include <emscripten.h>

#include <cstring>

#include "platform/input.h"
#include "platform/keys.h"
#include "web/web.h"

// Under Node.js: reads standard input into buf, blocking; 0 at its end. In a page: the
// bytes of the address's keys, all at once, then 0.
EM_JS(int, web_read_keys, (uint8_t* buf, int max), {
  if (Module.rgsPage) return Module.rgsPage.takeKeyBytes(HEAPU8, buf, max);
  var fs = require('fs');
  for (;;) {
    try {
      return fs.readSync(0, HEAPU8, buf, max, null);
    } catch (e) {
      if (e.code === 'EAGAIN') {  // a descriptor set not to block: wait a little
        Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, 2);
        continue;
      }
      if (e.code === 'EOF') return 0;
      return 0;  // a closed or unreadable input ends it
    }
  }
});

// In a page: the next typed key as code | ext << 8, a Ctrl+S as 0x10000, a Ctrl+C as
// 0x20000, or -1 when nothing has been typed. `controls` takes only the Ctrl+S and
// Ctrl+C presses, wherever they stand, and leaves the keys.
EM_JS(int, web_take_typed, (int controls), {
  return Module.rgsPage ? Module.rgsPage.takeTyped(controls) : -1;
});

namespace {

constexpr int kTypedDebug = 0x10000, kTypedInterrupt = 0x20000;

struct WebInput {
  uint8_t buf[4096];
  size_t pos = 0, len = 0;
  bool eof = false;             // the headless bytes are all taken
  bool debug_request = false;   // a Ctrl+S met while keys were read, not yet honoured
  int64_t looked_ns = 0;        // when the page was last given a turn
  unsigned statements = 0;      // statements since the clock was last read
  KeyDecoder decoder;
} in;

bool Fill() {
  if (in.eof) return false;
  if (in.pos > 0) {
    std::memmove(in.buf, in.buf + in.pos, in.len - in.pos);
    in.len -= in.pos;
    in.pos = 0;
  }
  if (in.len == sizeof in.buf) return true;
  int got = web_read_keys(in.buf + in.len, static_cast<int>(sizeof in.buf - in.len));
  if (got <= 0) {
    in.eof = true;
    return false;
  }
  in.len += static_cast<size_t>(got);
  return true;
}

// A decoded event consumed: true with the key for a key.
bool Take(const Decoded& d, Key& key) {
  in.pos += d.used;
  switch (d.event) {
    case KeyEvent::kKey:
      host.watch_sync();
      key = d.key;
      return true;
    case KeyEvent::kDebug: in.debug_request = true; return false;
    case KeyEvent::kInterrupt: HostExit(130);
    default: return false;
  }
}

// The next headless key, or false once those bytes are all taken (with `wait` unset, also
// when the next key is not there yet).
bool HeadlessKey(Key& key) {
  for (;;) {
    if (in.pos == in.len && !Fill()) return false;
    Decoded d = in.decoder.Next(in.buf + in.pos, in.len - in.pos, in.eof);
    if (d.event == KeyEvent::kNeedMore) {
      size_t had = in.len - in.pos;
      Fill();  // the rest of a sequence comes with the next bytes, if any
      if (in.len - in.pos != had) continue;
      d = in.decoder.Next(in.buf + in.pos, had, true);
    }
    if (Take(d, key)) return true;
  }
}

// A typed key of a page: true with the key; a Ctrl+S becomes the request, a Ctrl+C ends
// the run.
bool TypedKey(Key& key) {
  for (;;) {
    int t = web_take_typed(0);
    if (t < 0) return false;
    if (t == kTypedInterrupt) HostExit(130);
    if (t == kTypedDebug) {
      in.debug_request = true;
      continue;
    }
    host.watch_sync();
    key.code = static_cast<uint8_t>(t & 0xFF);
    key.ext = static_cast<uint8_t>(t >> 8 & 0xFF);
    return true;
  }
}

// Headless input: true (and the byte consumed) when a Ctrl+S is the next unread byte; an
// LF that belongs to the CR before it is skipped first.
bool CtrlSIsNext() {
  for (;;) {
    if (in.pos == in.len && !Fill()) return false;
    uint8_t b = in.buf[in.pos];
    if (b == 10 && in.decoder.after_cr) {
      ++in.pos;
      in.decoder.after_cr = false;
      continue;
    }
    if (b == 3) HostExit(130);
    if (b != 19) return false;
    ++in.pos;
    in.decoder.after_cr = false;
    return true;
  }
}

// A page is given a turn (its events, a frame of the screen) this often while a script runs.
constexpr int64_t kTurnNs = 18 * 1000 * 1000;
// The clock is read once in this many statements.
constexpr unsigned kStatementsPerLook = 256;

}  // namespace

void WebKeysStart() {
  in.decoder.terminal = false;
  host_attention.store(true, std::memory_order_relaxed);
}

Key WebKeyWait() {
  Key key;
  if (HeadlessKey(key)) return key;
  if (!web_page) HostExit(3);  // standard input ended while a key was awaited
  for (;;) {
    if (TypedKey(key)) return key;
    host.display_sync();
    WebWait(-1);
  }
}

bool WebKeyPoll(Key& key) {
  if (HeadlessKey(key)) return true;
  return web_page && TypedKey(key);
}

bool WebTypedControls() {
  bool asked = false;
  for (int t; (t = web_take_typed(1)) >= 0;) {
    if (t == kTypedInterrupt) HostExit(130);
    if (t == kTypedDebug) asked = in.debug_request = true;
  }
  return asked;
}

// Made at every statement boundary (the flag stays raised): the next headless byte is
// looked at, and now and then the clock, for the page's turn and for the script's file.
bool WebAttention() {
  if (++in.statements >= kStatementsPerLook) {
    in.statements = 0;
    int64_t now = WebNowNs();
    if (now - in.looked_ns >= kTurnNs) {
      in.looked_ns = now;
      watch_attention.store(true, std::memory_order_release);
      if (web_page) {
        host.display_sync();
        WebWait(0);
        WebTypedControls();
      }
    }
  }
  bool asked = in.debug_request || (!in.eof || in.pos < in.len ? CtrlSIsNext() : false);
  in.debug_request = false;
  return asked;
}

// The transcript's waits look at the platform's wake descriptor; the web host has none.
int InputWakeFd() { return -1; }
void InputWake() {}
