// Key input of the web host: headless bytes through the one key decoder, then typed keys.
#include <emscripten.h>

#include <cstring>

#include "platform/input.h"
#include "run/key_decoder.h"
#include "web/web.h"

// Is standard input a regular file (under Node.js)? Its bytes are then read as they are
// needed, so each key is seen at the same statement every run. A terminal is put in raw
// mode, so keys come as they are typed (Ctrl+C and Ctrl+S among them), not as lines.
EM_JS(int, web_keys_regular, (), {
  if (Module.rgsPage) return 1;
  if (process.stdin.isTTY) {
    process.stdin.setRawMode(true);
    Module.rgsRawKeys = true;
    return 0;
  }
  try {
    return require('fs').fstatSync(0).isFile() ? 1 : 0;
  } catch (e) {
    return 1;  // no standard input: a read ends it at once
  }
});

// Reads key bytes into buf: 0 at their end. Under Node.js a regular file is read at
// once; a pipe or a terminal gives what has arrived, waiting up to `wait_ms` for some
// (-1: until some come), and -1 when none came meanwhile. In a page: the address's keys,
// all at once, then 0.
EM_ASYNC_JS(int, web_read_keys, (uint8_t* buf, int max, int wait_ms), {
  if (Module.rgsPage) return Module.rgsPage.takeKeyBytes(HEAPU8, buf, max);
  var fs = require('fs');
  if (Module.rgsKeysRegular) {
    for (;;) {
      try {
        return fs.readSync(0, HEAPU8, buf, max, null);
      } catch (e) {
        if (e.code !== 'EAGAIN') return 0;  // a closed or unreadable input ends it
        if (Module.rgsSignal) return -1;
        await new Promise(function (r) { setTimeout(r, 2); });
      }
    }
  }
  var s = Module.rgsStdin;
  if (!s) {
    s = Module.rgsStdin = {chunks: [], ended: false, wake: null};
    var poke = function () { if (s.wake) s.wake(); };
    process.stdin.on('data', function (c) {
      if (Module.rgsRawKeys && c.includes(26)) {
        // A typed Ctrl+Z is no key: the job stops, as a terminal's own Ctrl+Z stops it, with
        // the terminal in its own mode meanwhile and raw mode again when it runs on.
        c = c.filter(function (b) { return b !== 26; });
        process.stdin.setRawMode(false);
        process.kill(0, 'SIGTSTP');
        process.stdin.setRawMode(true);
      }
      if (c.length) s.chunks.push(c);
      poke();
    });
    process.stdin.on('end', function () { s.ended = true; poke(); });
    process.stdin.on('error', function () { s.ended = true; poke(); });
  }
  if (!s.chunks.length && !s.ended && !Module.rgsSignal) {
    await new Promise(function (r) {
      s.wake = Module.rgsWake = r;  // a signal ends the wait too
      if (wait_ms >= 0) setTimeout(r, wait_ms);
    });
    s.wake = Module.rgsWake = null;
  }
  if (!s.chunks.length) {
    if (!s.ended) return -1;
    process.stdin.pause();
    return 0;
  }
  var c = s.chunks[0], n = Math.min(max, c.length);
  HEAPU8.set(c.subarray(0, n), buf);
  if (n < c.length) s.chunks[0] = c.subarray(n);
  else s.chunks.shift();
  return n;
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
  bool regular = true;          // they come from a regular file (or the page's address)
  int debug_requests = 0;       // Ctrl+S met while keys were read, not yet honoured
  int64_t looked_ns = 0;        // when the page was last given a turn
  int64_t watched_ns = 0;       // when the script's file was last asked to be looked at
  unsigned statements = 0;      // statements since the clock was last read
  KeyDecoder decoder;
} in;

// Reads more headless bytes, from a pipe waiting up to wait_ms for them (-1: until they
// come); false once they have ended.
bool Fill(int wait_ms = -1) {
  if (in.eof) return false;
  if (in.pos > 0) {
    std::memmove(in.buf, in.buf + in.pos, in.len - in.pos);
    in.len -= in.pos;
    in.pos = 0;
  }
  if (in.len == sizeof in.buf) return true;
  int got = web_read_keys(in.buf + in.len, static_cast<int>(sizeof in.buf - in.len), wait_ms);
  WebSignals();
  if (got < 0) return true;  // nothing yet from a pipe
  if (got == 0) {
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
    case KeyEvent::kDebug: ++in.debug_requests; return false;
    case KeyEvent::kInterrupt: HostExit(130);
    default: return false;
  }
}

// The next headless key, or false once those bytes are all taken. Without `wait`, also
// false when a pipe has not brought the next key yet.
bool HeadlessKey(Key& key, bool wait) {
  for (;;) {
    if (in.pos == in.len) {
      if (!Fill(wait || in.regular ? -1 : 0)) return false;
      if (in.pos == in.len) {
        if (!wait) return false;
        continue;
      }
    }
    Decoded d = in.decoder.Next(in.buf + in.pos, in.len - in.pos, in.eof);
    if (d.event == KeyEvent::kNeedMore) {
      if (!wait && !in.regular) return false;  // the rest of a sequence is on its way
      size_t had = in.len - in.pos;
      // The rest of a sequence normally follows at once; a lone ESC is told from one by
      // this pause.
      Fill(in.regular ? -1 : 50);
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
      ++in.debug_requests;
      continue;
    }
    host.watch_sync();
    key.code = static_cast<uint8_t>(t & 0xFF);
    key.ext = static_cast<uint8_t>(t >> 8 & 0xFF);
    return true;
  }
}

// Headless input: true (and the byte consumed) when a Ctrl+S is the next unread byte, by
// the decoder's rule for a statement boundary.
bool CtrlSIsNext() {
  for (;;) {
    if (in.pos == in.len && (!Fill(in.regular ? -1 : 0) || in.pos == in.len)) return false;
    KeyEvent e = in.decoder.AtBoundary(in.buf[in.pos]);
    if (e == KeyEvent::kInterrupt) HostExit(130);
    if (e == KeyEvent::kKey) return false;
    ++in.pos;
    if (e == KeyEvent::kDebug) return true;
  }
}

// A page is given a turn (its events, a frame of the screen) this often while a script runs.
constexpr int64_t kTurnNs = 18 * 1000 * 1000;
// The script's file is looked at again by the next jump this often, so that a jump sees
// every change made 10 ms before it.
constexpr int64_t kWatchNs = 5 * 1000 * 1000;
// The clock is read once in this many statements.
constexpr unsigned kStatementsPerLook = 256;

}  // namespace

// Under Node.js: are the keys typed in a terminal (put in raw mode by web_keys_regular)?
EM_JS(int, web_keys_raw, (), { return Module.rgsRawKeys ? 1 : 0; });

void WebKeysStart() {
  in.regular = web_keys_regular() != 0;
  in.decoder.terminal = web_keys_raw() != 0;  // Alt+letter decoded, as from any terminal
  if (!web_page) EM_ASM({ Module.rgsKeysRegular = $0; }, in.regular ? 1 : 0);
  host_attention.store(true, std::memory_order_relaxed);
}

Key WebKeyWait() {
  Key key;
  if (HeadlessKey(key, true)) return key;
  if (!web_page) HostExit(3);  // standard input ended while a key was awaited
  for (;;) {
    if (TypedKey(key)) return key;
    host.display_sync();
    WebWait(-1);
  }
}

bool WebKeyPoll(Key& key) {
  if (HeadlessKey(key, false)) return true;
  return web_page && TypedKey(key);
}

bool WebTypedControls() {
  bool asked = false;
  for (int t; (t = web_take_typed(1)) >= 0;) {
    if (t == kTypedInterrupt) HostExit(130);
    if (t == kTypedDebug) {
      ++in.debug_requests;
      asked = true;
    }
  }
  return asked;
}

// Made at every statement boundary (the flag stays raised): the next headless byte is
// looked at, and now and then the clock, for the page's turn and for the script's file.
bool WebAttention() {
  if (++in.statements >= kStatementsPerLook) {
    in.statements = 0;
    int64_t now = WebNowNs();
    if (now - in.watched_ns >= kWatchNs) {
      in.watched_ns = now;
      watch_attention.store(true, std::memory_order_release);
    }
    if (now - in.looked_ns >= kTurnNs) {
      in.looked_ns = now;
      if (web_page) {
        host.display_sync();
        WebWait(0);
        WebTypedControls();
      } else {
        host.display_sync();  // the rows that have left the window, also while no key is asked for
        if (!in.regular && !in.eof && in.pos == in.len) Fill(0);  // a pipe: what has arrived meanwhile
        else WebWait(0);  // a turn of Node's event loop, where a signal is noted
      }
    }
  }
  // A pipe's bytes are looked at as they have arrived; a regular file is read on.
  bool look = in.pos < in.len || (in.regular && !in.eof);
  // One request for each Ctrl+S: a second opens the prompt again when G returns.
  bool asked = in.debug_requests > 0 || (look && CtrlSIsNext());
  if (in.debug_requests > 0) --in.debug_requests;
  return asked;
}

// The transcript's waits look at the platform's wake descriptor; the web host has none.
int InputWakeFd() { return -1; }
void InputWake() {}
