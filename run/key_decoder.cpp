// The key decoder: CSI and SS3 sequences of xterm-like terminals, UTF-8, control bytes.
#include "run/key_decoder.h"

#include "contract/utf8.h"
#include "contract/cp437.h"

namespace {

constexpr uint8_t kEsc = 27;

// Modifier bits as xterm counts them in its parameter (value - 1); meta counts as Alt.
constexpr int kShift = 1, kAlt = 2, kCtrl = 4, kMeta = 8;

Decoded Make(KeyEvent ev, size_t used, uint8_t code = 0, uint8_t ext = 0) {
  Decoded d;
  d.event = ev;
  d.used = used;
  d.key.code = code;
  d.key.ext = ext;
  return d;
}

Decoded Extended(size_t used, uint8_t ext) { return Make(KeyEvent::kKey, used, 0, ext); }

// The PC keyboard gives a modified cursor or function key its own extended code.
struct Modified {
  uint8_t plain, shift, ctrl, alt;
};
constexpr Modified kModified[] = {
    {72, 72, 141, 152},   {80, 80, 145, 160},   {75, 75, 115, 155},   {77, 77, 116, 157},
    {71, 71, 119, 151},   {79, 79, 117, 159},   {73, 73, 132, 153},   {81, 81, 118, 161},
    {82, 82, 146, 162},   {83, 83, 147, 163},   {133, 135, 137, 139}, {134, 136, 138, 140},
};

// The extended code of a key with modifiers: Alt wins over Ctrl, Ctrl over Shift.
int WithModifiers(int ext, int mods) {
  if (mods == 0 || ext < 0) return ext;
  bool alt = (mods & (kAlt | kMeta)) != 0, ctrl = (mods & kCtrl) != 0, shift = (mods & kShift) != 0;
  if (ext >= 59 && ext <= 68) {  // F1-F10: Shift 84-93, Ctrl 94-103, Alt 104-113
    int base = alt ? 104 : ctrl ? 94 : shift ? 84 : 59;
    return base + (ext - 59);
  }
  for (const Modified& m : kModified) {
    if (m.plain == ext) return alt ? m.alt : ctrl ? m.ctrl : shift ? m.shift : m.plain;
  }
  return ext;
}

// The PC extended code for a final letter (arrows, Home, End, F1-F4, keypad 5, Shift+Tab).
int LetterKey(uint8_t c) {
  switch (c) {
    case 'E': case 'G': return 76;  // keypad 5: xterm sends E, the Linux console G
    case 'Z': return 15;            // Shift+Tab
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
    // The Linux console and rxvt number Shift+F3 to Shift+F10 on from 25.
    case 25: return 86; case 26: return 87; case 28: return 88; case 29: return 89;
    case 31: return 90; case 32: return 91; case 33: return 92; case 34: return 93;
    default: return -1;
  }
}

// Alt+letter, Alt+digit, Alt+- and Alt+=: the PC extended codes of the keyboard rows.
int AltKey(uint8_t c) {
  static const char kRows[] = "qwertyuiop\0\0\0\0asdfghjkl\0\0\0\0\0zxcvbnm";
  if (c >= 'A' && c <= 'Z') c = static_cast<uint8_t>(c + 32);
  if (c >= 'a' && c <= 'z') {
    for (int i = 0; i < static_cast<int>(sizeof kRows); ++i)
      if (kRows[i] == c) return 16 + i;
  }
  if (c >= '1' && c <= '9') return 120 + (c - '1');
  if (c == '0') return 129;
  if (c == '-') return 130;
  if (c == '=') return 131;
  return -1;
}

// ESC [ M and three bytes of button and position, a value from 128 up as two bytes of
// UTF-8 in that encoding. A control byte among them ends a broken report before it.
Decoded MouseReport(const uint8_t* p, size_t n, bool at_end) {
  size_t i = 3;
  for (int k = 0; k < 3; ++k) {
    if (i >= n) return at_end ? Make(KeyEvent::kDropped, n) : Make(KeyEvent::kNeedMore, 0);
    if (p[i] < 0x20 || p[i] == 0x7F) return Make(KeyEvent::kDropped, i);
    bool two = p[i] >= 0xC2 && p[i] <= 0xDF;
    if (two && i + 1 >= n && !at_end) return Make(KeyEvent::kNeedMore, 0);
    i += two && i + 1 < n && p[i + 1] >= 0x80 && p[i + 1] <= 0xBF ? 2 : 1;
  }
  return Make(KeyEvent::kDropped, i);
}

// A CSI sequence: ESC [ params intermediates final.
Decoded Csi(KeyDecoder& kd, const uint8_t* p, size_t n, bool at_end) {
  size_t i = 2;
  // The Linux console sends F1-F5 as ESC [ [ A .. E.
  if (i < n && p[i] == '[') {
    if (i + 1 >= n) return at_end ? Make(KeyEvent::kKey, 1, kEsc) : Make(KeyEvent::kNeedMore, 0);
    uint8_t f = p[i + 1];
    if (f >= 'A' && f <= 'E') return Extended(i + 2, static_cast<uint8_t>(59 + (f - 'A')));
    // A control byte (the ESC of the next key) is not taken into the dropped prefix.
    return Make(KeyEvent::kDropped, f < 0x20 || f == 0x7F ? i + 1 : i + 2);
  }
  // An X10 mouse report, ESC [ M and three bytes (each a UTF-8 character in the UTF-8
  // encoding of reports): consumed whole.
  if (i < n && p[i] == 'M') return MouseReport(p, n, at_end);
  int params[4] = {0, 0, 0, 0};
  int count = 0;
  bool any = false;
  bool private_marker = false;  // < = > ? open private sequences (mouse, replies): never keys
  while (i < n && p[i] >= 0x30 && p[i] <= 0x3F) {
    if (p[i] >= '0' && p[i] <= '9') {
      if (count < 4 && params[count] < 10000) params[count] = params[count] * 10 + (p[i] - '0');
      any = true;
    } else if (p[i] == ';' || p[i] == ':') {
      ++count;
    } else {
      private_marker = true;
    }
    ++i;
  }
  // rxvt ends a shifted key with $, which is otherwise an intermediate byte (as in the
  // mode reply CSI ? 2026 ; 2 $ y): it ends the key when no final byte follows.
  if (i < n && p[i] == '$' && any && !private_marker) {
    bool final_next = i + 1 < n && p[i + 1] >= 0x40 && p[i + 1] <= 0x7E;
    if (!final_next && (i + 1 < n || at_end)) {
      int k = TildeKey(params[0]);
      return k >= 0 ? Extended(i + 1, static_cast<uint8_t>(WithModifiers(k, kShift))) : Make(KeyEvent::kDropped, i + 1);
    }
  }
  while (i < n && p[i] >= 0x20 && p[i] <= 0x2F) ++i;
  if (i >= n) return at_end ? Make(KeyEvent::kKey, 1, kEsc) : Make(KeyEvent::kNeedMore, 0);
  uint8_t f = p[i];
  size_t used = i + 1;
  int mods = count >= 1 && params[1] > 1 ? params[1] - 1 : 0;
  if (f < 0x40 || f > 0x7E) return Make(KeyEvent::kDropped, i);  // not a valid final byte
  if (f == 'R' && count == 1 && kd.want_report > 0) {
    --kd.want_report;
    Decoded d = Make(KeyEvent::kReport, used);
    d.row = params[0];
    d.col = params[1];
    return d;
  }
  if (private_marker) return Make(KeyEvent::kDropped, used);
  if (f == '~' || f == '^' || f == '@') {
    // rxvt: ^ is Ctrl, @ Ctrl+Shift; xterm puts the modifiers in the second parameter.
    if (f == '^') mods |= kCtrl;
    if (f == '@') mods |= kCtrl | kShift;
    int k = TildeKey(params[0]);
    return k >= 0 ? Extended(used, static_cast<uint8_t>(WithModifiers(k, mods))) : Make(KeyEvent::kDropped, used);
  }
  // Delete and Insert of terminals outside keypad mode.
  if (f == 'P' && !any) return Extended(used, 83);
  if (f == 'h' && any && count == 0 && params[0] == 4) return Extended(used, 82);
  // rxvt sends Shift+arrows as ESC [ a .. d.
  if (f >= 'a' && f <= 'd' && !any) {
    static const uint8_t kArrows[] = {72, 80, 77, 75};
    return Extended(used, kArrows[f - 'a']);
  }
  // Letters: arrows, Home, End and F1-F4, with or without a modifier parameter
  // (CSI 1;5A). A report that nobody asked for is never a key.
  if (f == 'R' && count == 1 && params[0] != 1) return Make(KeyEvent::kDropped, used);
  int k = LetterKey(f);
  if (k >= 0 && (!any || params[0] == 1)) return Extended(used, static_cast<uint8_t>(WithModifiers(k, mods)));
  return Make(KeyEvent::kDropped, used);
}

// An SS3 sequence: ESC O final, as terminals send cursor keys in application mode, F1-F4,
// and the keypad; rxvt's ESC O a .. d are Ctrl+arrows.
Decoded Ss3(const uint8_t* p, size_t n, bool at_end) {
  size_t i = 2;
  int mods = 0;
  // Some terminals put a modifier digit between O and the final (ESC O 5 P).
  for (; i < n && p[i] >= '0' && p[i] <= '9'; ++i)
    if (mods < 1000) mods = mods * 10 + (p[i] - '0');  // no real modifier is that large
  if (i >= n) return at_end ? Make(KeyEvent::kKey, 1, kEsc) : Make(KeyEvent::kNeedMore, 0);
  uint8_t f = p[i];
  // A control byte cannot end the sequence: what came before it is dropped, and the
  // byte itself (an ESC starting the next sequence, say) is decoded on its own.
  if (f < 0x20 || f == 0x7F) return Make(KeyEvent::kDropped, i);
  size_t used = i + 1;
  mods = mods > 1 ? mods - 1 : 0;
  int k = LetterKey(f);
  if (k >= 0) return Extended(used, static_cast<uint8_t>(WithModifiers(k, mods)));
  if (f >= 'a' && f <= 'd') {
    static const uint8_t kCtrlArrows[] = {141, 145, 116, 115};
    return Extended(used, kCtrlArrows[f - 'a']);
  }
  if (f == 'M') return Make(KeyEvent::kKey, used, 13);  // keypad Enter
  if (f >= 'j' && f <= 'y') {
    static const char kPad[] = "*+,-./0123456789";
    return Make(KeyEvent::kKey, used, static_cast<uint8_t>(kPad[f - 'j']));
  }
  return Make(KeyEvent::kDropped, used);
}

// A UTF-8 character (or one of the terminal's own character set), mapped to its code page 437 code. A character with no code, or
// whose code is a control code's glyph (the PC cannot type those), is dropped. Bytes that
// start no valid sequence are dropped from a terminal; headless input takes such a byte
// as the code page 437 character it is, so a file of such bytes keeps its keys.
Decoded Utf8(const uint8_t* p, size_t n, bool at_end, bool terminal, Utf8Read (*read_char)(const uint8_t*, size_t)) {
  Utf8Read r = read_char ? read_char(p, n) : ReadUtf8(p, n);
  if (r.kind == Utf8Read::kCut && !at_end) return Make(KeyEvent::kNeedMore, 0);
  if (r.kind == Utf8Read::kChar) {
    int code = Cp437FromUnicode(r.cp);
    if (code < 32 || code == 127) return Make(KeyEvent::kDropped, r.size);
    return Make(KeyEvent::kKey, r.size, static_cast<uint8_t>(code));
  }
  if (!terminal) return Make(KeyEvent::kKey, 1, p[0]);
  return Make(KeyEvent::kDropped, r.size);
}

}  // namespace

KeyEvent KeyDecoder::AtBoundary(uint8_t b) {
  if (b == 10 && after_cr) {
    after_cr = false;
    return KeyEvent::kDropped;
  }
  if (b == 3) return KeyEvent::kInterrupt;
  if (b != 19) return KeyEvent::kKey;
  after_cr = false;
  return KeyEvent::kDebug;
}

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
  if (b == 26 && terminal) return Make(KeyEvent::kDropped, 1);  // Ctrl+Z suspends rgs instead
  if (b == kEsc) {
    if (n < 2) return at_end ? Make(KeyEvent::kKey, 1, kEsc) : Make(KeyEvent::kNeedMore, 0);
    if (p[1] == '[') return Csi(*this, p, n, at_end);
    if (p[1] == 'O') return Ss3(p, n, at_end);
    if (terminal) {
      // Alt sent as an ESC prefix to a cursor or function key sequence (rxvt, screen).
      if (p[1] == kEsc) {
        if (n < 3) return at_end ? Make(KeyEvent::kKey, 1, kEsc) : Make(KeyEvent::kNeedMore, 0);
        if (p[2] == '[' || p[2] == 'O') {
          int want = want_report;
          Decoded inner = Next(p + 1, n - 1, at_end);
          if (inner.event == KeyEvent::kNeedMore) return inner;
          if (inner.event == KeyEvent::kKey && inner.key.code == 0 && inner.used > 1) {
            inner.key.ext = static_cast<uint8_t>(WithModifiers(inner.key.ext, kAlt));
            inner.used += 1;
            return inner;
          }
          want_report = want;  // not taken: the ESC stands alone, decode the rest afresh
        }
        return Make(KeyEvent::kKey, 1, kEsc);
      }
      int k = AltKey(p[1]);
      if (k >= 0) return Extended(2, static_cast<uint8_t>(k));
    }
    return Make(KeyEvent::kKey, 1, kEsc);
  }
  if (b >= 128) return Utf8(p, n, at_end, terminal, read_char);
  return Make(KeyEvent::kKey, 1, b);
}
