// The input core: the key buffer, its decoder, the Ctrl+S count and the statement-boundary look.
#include "run/key_input.h"

#include <cstring>

#include "run/key_decoder.h"

namespace {

struct KeyInput {
  bool eof = false;          // no more bytes will come
  int debug_requests = 0;    // Ctrl+S met while keys were read, not yet honoured
  int64_t synced_ns = 0;     // when a statement boundary last brought the display up to date
  int64_t watched_ns = 0;    // without a ticker: when the script's file was last looked at
  uint8_t buf[4096];
  size_t pos = 0, len = 0;
  KeyDecoder decoder;
};

KeyInput input;

// Frames at a statement boundary at most this often; a ticker asks every 10 ms.
constexpr int64_t kFrameNs = 18 * 1000 * 1000;
// Without a ticker: a jump looks at the script's file again this often, so it sees every
// change made 10 ms before.
constexpr int64_t kWatchNs = 5 * 1000 * 1000;

void RaiseAttention() { host_attention.store(true, std::memory_order_relaxed); }

// Typed keys are taken out of order here: Ctrl+C, Ctrl+S and Ctrl+Z act at once, wherever they
// stand in the typed-ahead bytes. The Ctrl+S and Ctrl+Z bytes stay where they are, for the
// decoder to pass over as no key: between a CR and an LF they keep the LF an Enter of its own.
void TakeControls(size_t from) {
  for (size_t r = from; r < input.len; ++r) {
    uint8_t b = input.buf[r];
    if (b == 3) HostExit(130);
    if (b == 26 && host.suspend) host.suspend();
    if (b == 19) {
      ++input.debug_requests;
      RaiseAttention();
    }
  }
}

// True when an unread byte is in the buffer, once what the input holds ready has been
// read without waiting.
bool UnreadReady() {
  if (input.pos < input.len) return true;
  if (input.eof) return false;
  KeyInputFill(0);
  return input.pos < input.len;
}

// Consumes a decoded event: true with the key for a key; a Ctrl+S becomes the debugger
// request and a Ctrl+C ends the run; other bytes are dropped.
bool Take(const Decoded& d, Key& key) {
  input.pos += d.used;
  // Another byte is next now: the next statement boundary looks whether it is a Ctrl+S.
  if (!host.keys_terminal) RaiseAttention();
  switch (d.event) {
    case KeyEvent::kKey:
      key = d.key;
      return true;
    case KeyEvent::kDebug:
      // A typed Ctrl+S made its request as it was read.
      if (!host.keys_terminal) ++input.debug_requests;
      RaiseAttention();
      return false;
    case KeyEvent::kInterrupt: HostExit(130);
    default: return false;
  }
}

// A key typed on a keyboard the host decodes itself: true with the key; a Ctrl+S becomes
// the request, a Ctrl+C ends the run.
bool TypedKey(Key& key) {
  if (!host.key_typed) return false;
  for (;;) {
    int t = host.key_typed(false);
    if (t == kTypedNone) return false;
    if (t == kTypedInterrupt) HostExit(130);
    if (t == kTypedDebug) {
      ++input.debug_requests;
      RaiseAttention();
      continue;
    }
    key.code = static_cast<uint8_t>(t & 0xFF);
    key.ext = static_cast<uint8_t>(t >> 8 & 0xFF);
    return true;
  }
}

// The Ctrl+S and Ctrl+C typed meanwhile on such a keyboard.
void TypedControls() {
  if (!host.key_typed) return;
  for (int t; (t = host.key_typed(true)) != kTypedNone;) {
    if (t == kTypedInterrupt) HostExit(130);
    if (t == kTypedDebug) {
      ++input.debug_requests;
      RaiseAttention();
    }
  }
}

// Headless input: true (and the byte consumed) when a Ctrl+S is the next unread byte, by
// the decoder's rule for a statement boundary.
bool CtrlSIsNext() {
  for (;;) {
    // A regular file always answers; a pipe may have nothing yet, and a later boundary
    // looks again.
    if (!UnreadReady()) return false;
    KeyEvent e = input.decoder.AtBoundary(input.buf[input.pos]);
    if (e == KeyEvent::kKey) return false;
    ++input.pos;
    if (e == KeyEvent::kInterrupt) HostExit(130);  // the Ctrl+C is taken: it ended the run
    if (e == KeyEvent::kDebug) return true;
  }
}

}  // namespace

void KeyInputStart() {
  input = KeyInput{};
  input.decoder.terminal = host.keys_terminal;
  input.decoder.read_char = host.keys_terminal ? host.key_char : nullptr;
  RaiseAttention();  // the next boundary looks at the keys
}

bool KeyInputFill(int wait_ms) {
  if (input.eof) return false;
  if (input.pos > 0) {
    std::memmove(input.buf, input.buf + input.pos, input.len - input.pos);
    input.len -= input.pos;
    input.pos = 0;
  }
  if (input.len == sizeof input.buf) {
    // A full buffer takes no more bytes, but signals are still looked at.
    if (host.signals) host.signals();
    return true;
  }
  size_t had = input.len;
  long got = host.key_read(input.buf + input.len, sizeof input.buf - input.len, wait_ms);
  if (got < 0) return true;  // nothing yet
  if (got == 0) {
    input.eof = true;
    return false;
  }
  input.len += static_cast<size_t>(got);
  RaiseAttention();
  if (host.keys_terminal) TakeControls(had);
  return true;
}

bool KeyInputTakesTyped() {
  return host.keys_terminal && !input.eof && !(input.pos == 0 && input.len == sizeof input.buf);
}

bool KeyInputDebugPending() { return input.debug_requests > 0; }

bool KeyInputBytesRead() { return input.len > 0 || input.eof; }

bool KeyInputInterrupts() {
  if (host.signals) host.signals();
  if (host.keys_terminal) KeyInputFill(0);
  TypedControls();
  return input.debug_requests > 0;
}

void KeyInputGiveBack() {
  if (host.keys_terminal || !host.key_unread) return;
  // An LF that belongs to the CR of the last key went with that key.
  bool lf_next = false;
  if (input.decoder.after_cr) {
    if (input.pos < input.len) {
      if (input.buf[input.pos] == 10) ++input.pos;
    } else {
      lf_next = true;
    }
  }
  host.key_unread(input.len - input.pos, lf_next);
  input.pos = input.len = 0;  // given back once, also when the end is begun again
  input.eof = true;
}

const uint8_t* KeyInputPending(size_t& n) {
  n = input.len - input.pos;
  return input.buf + input.pos;
}

void KeyInputCut(size_t at, size_t n) {
  uint8_t* p = input.buf + input.pos + at;
  std::memmove(p, p + n, input.len - input.pos - at - n);
  input.len -= n;
}

void KeyInputExpectReports(int n) { input.decoder.want_report = n; }

int KeyInputReportsAwaited() { return input.decoder.want_report; }

Key KeyWait() {
  for (;;) {
    Decoded d = input.decoder.Next(input.buf + input.pos, input.len - input.pos, input.eof);
    if (d.event == KeyEvent::kNeedMore) {
      if (input.pos == input.len) {
        if (input.eof) break;
        host.display_sync();
        KeyInputFill(-1);
        continue;
      }
      // An unfinished sequence: the rest normally follows at once; a lone ESC is told
      // from Alt+letter by this pause.
      size_t had = input.len - input.pos;
      KeyInputFill(host.keys_regular ? -1 : host.esc_delay_ms);
      if (input.len - input.pos != had) continue;
      d = input.decoder.Next(input.buf + input.pos, had, true);
    }
    Key key;
    if (Take(d, key)) return key;
  }
  // The key bytes have ended. A keyboard the host decodes itself goes on from here.
  if (host.key_typed) {
    for (;;) {
      Key key;
      if (TypedKey(key)) return key;
      host.display_sync();
      host.wait(-1);
    }
  }
  // A terminal's input ends only when the terminal hangs up: the run ends as SIGHUP ends
  // it, whichever of the two is seen first.
  HostExit(host.keys_terminal ? 128 + 1 : 3);
}

bool KeyPoll(Key& key) {
  for (;;) {
    if (!UnreadReady()) break;
    Decoded d = input.decoder.Next(input.buf + input.pos, input.len - input.pos, input.eof);
    if (d.event == KeyEvent::kNeedMore) {
      if (!host.keys_regular) return false;  // the rest of a sequence is on its way
      // A regular file holds the rest already, or ends here.
      size_t had = input.len - input.pos;
      KeyInputFill(-1);
      if (input.len - input.pos != had) continue;
      d = input.decoder.Next(input.buf + input.pos, had, true);
    }
    if (Take(d, key)) return true;
  }
  return input.eof && TypedKey(key);
}

bool KeyInputBoundaryLook() {
  // The flag is cleared first, so that whatever raises it from here on is looked at next
  // time: the ticker's beat (for a host without one, the statement cycle's after each
  // batch of statements), a key taken, bytes read, a request. While the next unread byte
  // stays the same, nothing needs looking at again.
  host_attention.store(false, std::memory_order_relaxed);
  // SIGTERM and kin end the run between statements. A signal raises the flag where it
  // comes at any time; a host without a ticker takes its signals in its waits.
  if (host.signals) host.signals();
  if (host.keys_terminal) KeyInputFill(0);  // a typed Ctrl+S becomes the request wherever it stands
  int64_t now = host.now_ns();
  if (!host.ticker && now - input.watched_ns >= kWatchNs) {
    input.watched_ns = now;
    watch_attention.store(true, std::memory_order_release);
  }
  // A terminal follows the model, and a transcript gets the rows that have left the
  // window, also while the script runs without ever waiting.
  if (now - input.synced_ns >= kFrameNs) {
    input.synced_ns = now;
    host.display_sync();
    if (!host.ticker) host.wait(0);  // the host's own events get a turn
    TypedControls();
  }
  // One request for each Ctrl+S: when the debugger returns, the check is made again, and a
  // second request opens it again. Headless bytes are looked at as they have arrived (a
  // regular file's are there to be read on).
  bool asked = input.debug_requests > 0 || (!host.keys_terminal && CtrlSIsNext());
  if (input.debug_requests > 0) --input.debug_requests;
  if (asked) RaiseAttention();
  return asked;
}
