// Key input of the web host: the bytes of headless keys for the input core, then in a page typed keys.
#include <emscripten.h>

#include <cstring>

#include "run/key_input.h"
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

// In a page: the next typed key as code | ext << 8, a Ctrl+S as kTypedDebug, a Ctrl+C as
// kTypedInterrupt, or kTypedNone (-1) when nothing has been typed. `controls` takes only the Ctrl+S and
// Ctrl+C presses, wherever they stand, and leaves the keys.
EM_JS(int, web_take_typed, (int controls), {
  return Module.rgsPage ? Module.rgsPage.takeTyped(controls) : -1;
});

// Under Node.js: are the keys typed in a terminal (put in raw mode by web_keys_regular)?
EM_JS(int, web_keys_raw, (), { return Module.rgsRawKeys ? 1 : 0; });

void WebKeysStart() {
  host.keys_regular = web_keys_regular() != 0;
  host.keys_terminal = web_keys_raw() != 0;  // typed in a terminal: decoded as any terminal's
  host.ticker = false;
  if (!web_page) EM_ASM({ Module.rgsKeysRegular = $0; }, host.keys_regular ? 1 : 0);
  KeyInputStart();
}

long WebKeyRead(uint8_t* buf, size_t n, int wait_ms) {
  int got = web_read_keys(buf, static_cast<int>(n), wait_ms);
  WebSignals();
  return got;
}

int WebKeyTyped(bool controls) { return web_take_typed(controls ? 1 : 0); }
