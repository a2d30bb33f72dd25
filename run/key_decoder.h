// The one key decoder: input bytes from a terminal or a pipe become PC keys.
#pragma once
#include <cstddef>
#include <cstdint>

#include "contract/host.h"
#include "contract/utf8.h"

enum class KeyEvent {
  kKey,        // key holds a PC key
  kDebug,      // Ctrl+S: the request for the debugger
  kInterrupt,  // Ctrl+C: the run ends
  kReport,     // a cursor-position report: row and col
  kDropped,    // bytes that make no key (an unknown sequence, an LF after CR)
  kNeedMore,   // a sequence has begun and more bytes may complete it
};

struct Decoded {
  KeyEvent event = KeyEvent::kDropped;
  Key key;
  size_t used = 0;  // bytes consumed from the front of the input
  int row = 0, col = 0;
};

struct KeyDecoder {
  bool terminal = false;   // Alt+letter decoded, and bytes that start no UTF-8 character dropped
  bool after_cr = false;   // the last byte decoded was a CR, so an LF belongs to it
  int want_report = 0;       // cursor-position reports asked for and not yet seen
  // Reads a typed character of a terminal's own character set; null: UTF-8.
  Utf8Read (*read_char)(const uint8_t* p, size_t n) = nullptr;

  // Decodes the front of p[0..n). With at_end set, no more bytes are coming soon, so a
  // lone ESC is the Escape key and an unfinished sequence is not waited for.
  Decoded Next(const uint8_t* p, size_t n, bool at_end);

  // Headless input at a statement boundary, the next unread byte b: an LF that belongs to
  // the CR before it is skipped (kDropped: consume it and look again), a Ctrl+S is the
  // request (kDebug: consume it; that ends the CR's claim, so an LF after it is Enter), a
  // Ctrl+C ends the run (kInterrupt); any other byte waits for a key read (kKey, nothing
  // consumed).
  KeyEvent AtBoundary(uint8_t b);
};
