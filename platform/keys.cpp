// The key decoder: CSI and SS3 sequences of xterm-like terminals, UTF-8, control bytes.
#include "platform/keys.h"

#include "platform/cp437.h"

namespace {

constexpr uint8_t kEsc = 27;

Decoded Make(KeyEvent ev, size_t used, uint8_t code = 0, uint8_t ext = 0) {
  Decoded d;
  d.event = ev;
  d.used = used;
  d.key.code = code;
  d.key.ext = ext;
  return d;
}

Decoded Extended(size_t used, uint8_t ext) { return Make(KeyEvent::kKey, used, 0, ext); }

// The PC extended code for a final letter (arrows, Home, End, F1-F4).
int LetterKey(uint8_t c) {
  switch (c) {
    case 'A': return 72;  // Up
    case 'B': return 80;  // Down
    case 'C': return 77;  // Right
    case 'D': return 75;  // Left
    case 'H': return 71;  // Home
    case 'F': return 79;  // End
    case 'P': return 59;  // F1
    case 'Q': return 60;
    case 'R': return 61;
    case 'S': return 62;  // F4
    default: return -1;
  }
}

// The PC extended code for CSI n ~ (and the rxvt finals ^, $, @).
int TildeKey(int n) {
  switch (n) {
    case 1: case 7: return 71;  // Home
    case 2: return 82;          // Ins
    case 3: return 83;          // Del
    case 4: case 8: return 79;  // End
    case 5: return 73;          // PgUp
    case 6: return 81;          // PgDn
    case 11: return 59; case 12: return 60; case 13: return 61; case 14: return 62;
    case 15: return 63; case 17: return 64; case 18: return 65; case 19: return 66;
    case 20: return 67; case 21: return 68;
    case 23: return 133; case 24: return 134;  // F11, F12
    default: return -1;
  }
}

// Alt+letter and Alt+digit: the PC extended codes of the keyboard rows.
int AltKey(uint8_t c) {
  static const char kRows[] = "qwertyuiop\0\0\0\0asdfghjkl\0\0\0\0\0zxcvbnm";
  if (c >= 'A' && c <= 'Z') c = static_cast<uint8_t>(c + 32);
  if (c >= 'a' && c <= 'z') {
    for (int i = 0; i < static_cast<int>(sizeof kRows); ++i)
      if (kRows[i] == c) return 16 + i;
  }
  if (c >= '1' && c <= '9') return 120 + (c - '1');
  if (c == '0') return 129;
  return -1;
}

// A CSI sequence: ESC [ params intermediates final.
Decoded Csi(KeyDecoder& kd, const uint8_t* p, size_t n, bool at_end) {
  size_t i = 2;
  // The Linux console sends F1-F5 as ESC [ [ A .. E.
  if (i < n && p[i] == '[') {
    if (i + 1 >= n) return at_end ? Make(KeyEvent::kKey, 1, kEsc) : Make(KeyEvent::kNeedMore, 0);
    uint8_t f = p[i + 1];
    if (f >= 'A' && f <= 'E') return Extended(i + 2, static_cast<uint8_t>(59 + (f - 'A')));
    return Make(KeyEvent::kDropped, i + 2);
  }
  int params[4] = {0, 0, 0, 0};
  int count = 0;
  bool any = false;
  while (i < n && p[i] >= 0x30 && p[i] <= 0x3F) {
    if (p[i] >= '0' && p[i] <= '9') {
      if (count < 4 && params[count] < 10000) params[count] = params[count] * 10 + (p[i] - '0');
      any = true;
    } else if (p[i] == ';') {
      ++count;
    }
    ++i;
  }
  while (i < n && p[i] >= 0x20 && p[i] <= 0x2F) ++i;
  if (i >= n) return at_end ? Make(KeyEvent::kKey, 1, kEsc) : Make(KeyEvent::kNeedMore, 0);
  uint8_t f = p[i];
  size_t used = i + 1;
  if (f < 0x40 || f > 0x7E) {
    // Not a valid final byte (rxvt's $ for shifted keys aside): drop what was read.
    if (f == '$' && any) {
      int k = TildeKey(params[0]);
      if (k >= 0) return Extended(used, static_cast<uint8_t>(k));
    }
    return Make(KeyEvent::kDropped, i);
  }
  if (f == 'R' && count == 1 && kd.want_report) {
    kd.want_report = false;
    Decoded d = Make(KeyEvent::kReport, used);
    d.row = params[0];
    d.col = params[1];
    return d;
  }
  if (f == '~' || f == '^' || f == '@') {
    int k = TildeKey(params[0]);
    return k >= 0 ? Extended(used, static_cast<uint8_t>(k)) : Make(KeyEvent::kDropped, used);
  }
  // Letters: arrows, Home, End and F1-F4, with or without a modifier parameter
  // (CSI 1;5A). A report that nobody asked for is never a key.
  if (f == 'R' && count == 1 && params[0] != 1) return Make(KeyEvent::kDropped, used);
  int k = LetterKey(f);
  if (k >= 0 && (!any || params[0] == 1)) return Extended(used, static_cast<uint8_t>(k));
  return Make(KeyEvent::kDropped, used);
}

// A UTF-8 character typed in a terminal, mapped to its code page 437 code.
Decoded Utf8(const uint8_t* p, size_t n, bool at_end) {
  uint8_t b = p[0];
  size_t len = b >= 0xF0 && b < 0xF8 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
  if (len == 0) return Make(KeyEvent::kDropped, 1);  // a stray continuation byte
  char32_t cp = b & (0x7F >> len);
  for (size_t i = 1; i < len; ++i) {
    if (i >= n) return at_end ? Make(KeyEvent::kDropped, i) : Make(KeyEvent::kNeedMore, 0);
    if ((p[i] & 0xC0) != 0x80) return Make(KeyEvent::kDropped, i);
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  int code = Cp437FromUnicode(cp);
  if (code < 0) return Make(KeyEvent::kDropped, len);
  return Make(KeyEvent::kKey, len, static_cast<uint8_t>(code));
}

}  // namespace

Decoded KeyDecoder::Next(const uint8_t* p, size_t n, bool at_end) {
  if (n == 0) return Make(KeyEvent::kNeedMore, 0);
  uint8_t b = p[0];
  bool cr_before = after_cr;
  after_cr = false;
  if (b == 10 && cr_before) return Make(KeyEvent::kDropped, 1);
  if (b == 13 || b == 10) {
    after_cr = b == 13;
    return Make(KeyEvent::kKey, 1, 13);
  }
  if (b == 127 || b == 8) return Make(KeyEvent::kKey, 1, 8);
  if (b == 19) return Make(KeyEvent::kDebug, 1);
  if (b == 3) return Make(KeyEvent::kInterrupt, 1);
  if (b == kEsc) {
    if (n < 2) return at_end ? Make(KeyEvent::kKey, 1, kEsc) : Make(KeyEvent::kNeedMore, 0);
    if (p[1] == '[') return Csi(*this, p, n, at_end);
    if (p[1] == 'O') {
      if (n < 3) return at_end ? Make(KeyEvent::kKey, 1, kEsc) : Make(KeyEvent::kNeedMore, 0);
      int k = LetterKey(p[2]);
      return k >= 0 ? Extended(3, static_cast<uint8_t>(k)) : Make(KeyEvent::kDropped, 3);
    }
    if (terminal) {
      int k = AltKey(p[1]);
      if (k >= 0) return Extended(2, static_cast<uint8_t>(k));
    }
    return Make(KeyEvent::kKey, 1, kEsc);
  }
  if (b >= 128 && terminal) return Utf8(p, n, at_end);
  return Make(KeyEvent::kKey, 1, b);
}
