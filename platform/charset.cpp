// The locale's character set on a terminal: glyphs converted with iconv, ASCII look-alikes where it has none.
#include "platform/charset.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const iconv_t kNone = reinterpret_cast<iconv_t>(-1);  // what iconv_open returns when it fails

struct Charset {
  bool utf8 = true;
  bool ascii = false;        // an ASCII locale: typed bytes above 127 are Latin-1
  bool single_byte = false;  // every character one byte: typed bytes read by `typed`
  char32_t typed[256] = {};  // a single-byte set's characters; 0xFFFFFFFF: none
  iconv_t reader = kNone;    // a multi-byte set's characters
  GlyphBytes glyphs{};
};

Charset set;

constexpr char32_t kNoChar = 0xFFFFFFFF;

// The ASCII look-alike of a line, block, arrow or bullet glyph (0 for the letters and signs,
// which are transliterated): what shows in a set without the glyph.
char LookAlike(uint8_t code) {
  if (code >= 1 && code < 32) {
    // Faces, suits and signs *; bullets and circles o; triangles and arrows > < ^ v, the
    // two-headed ones | and -; the bar #; the right angle +.
    static const char kControls[32] = {0,   '*', '*', '*', '*', '*', '*', 'o', 'o', 'o', 'o',
                                       '*', '*', '*', '*', '*', '>', '<', '|', '*', '*', '*',
                                       '#', '|', '^', 'v', '>', '<', '+', '-', '^', 'v'};
    return kControls[code];
  }
  if (code == 127) return '*';  // the house
  if (code >= 176 && code <= 178) return '#';  // shades
  if (code == 179 || code == 186) return '|';
  if (code == 196 || code == 205) return '-';
  if (code >= 180 && code <= 218) return '+';  // corners, tees and crosses
  if (code >= 219 && code <= 223) return '#';  // blocks
  if (code == 248 || code == 249) return 'o';  // degree ring, bullet operator
  if (code == 254) return '#';                 // small square
  return 0;
}

// Converts one character with `cd`: the byte, or 0 when it has no single-byte form the
// terminal can show (a byte from 128 to 159 is a control there).
char OneByte(iconv_t cd, char32_t cp) {
  uint8_t in[4] = {static_cast<uint8_t>(cp), static_cast<uint8_t>(cp >> 8), static_cast<uint8_t>(cp >> 16),
                   static_cast<uint8_t>(cp >> 24)};
  char out[16];
  char* ip = reinterpret_cast<char*>(in);
  char* op = out;
  size_t il = sizeof in, ol = sizeof out;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1)) return 0;
  iconv(cd, nullptr, nullptr, &op, &ol);  // a stateful set's return to its initial state
  if (op - out != 1) return 0;
  auto b = static_cast<uint8_t>(out[0]);
  if (b < 0x20 || b == 0x7F || (b >= 0x80 && b < 0xA0)) return 0;
  return out[0];
}

// The character set's own character for the glyph, then the look-alike, then the
// transliteration (of an accented letter to its base letter, say) in the user's locale
// or in one that knows more, then `*`: one byte for every code.
void BuildGlyphs(const char* codeset, locale_t user) {
  iconv_t exact = iconv_open(codeset, "UTF-32LE");
  std::string translit_name = std::string(codeset) + "//TRANSLIT";
  iconv_t translit = iconv_open(translit_name.c_str(), "UTF-32LE");
  locale_t others[2] = {newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr), newlocale(LC_CTYPE_MASK, "C", nullptr)};
  for (int i = 0; i < 256; ++i) {
    auto code = static_cast<uint8_t>(i);
    char32_t cp = Cp437Glyph(code);
    char c = 0;
    if (cp < 0x80) c = cp < 0x20 ? ' ' : static_cast<char>(cp);
    if (!c && exact != kNone) c = OneByte(exact, cp);
    if (!c) c = LookAlike(code);
    if (!c && translit != kNone) {
      // The transliteration tables belong to the thread's locale.
      for (locale_t loc : {user, others[0], others[1]}) {
        if (loc == locale_t{} || c) continue;
        locale_t old = uselocale(loc);
        c = OneByte(translit, cp);
        uselocale(old);
        if (c == '?') c = 0;  // what iconv writes for a character it cannot render
      }
    }
    set.glyphs.bytes[i][0] = c ? c : '*';
    set.glyphs.size[i] = 1;
  }
  for (locale_t loc : others)
    if (loc != locale_t{}) freelocale(loc);
  if (exact != kNone) iconv_close(exact);
  if (translit != kNone) iconv_close(translit);
}

// What each single byte reads as; an ASCII locale reads the bytes above 127 as Latin-1,
// what terminals there send.
void BuildTyped(const char* codeset) {
  iconv_t cd = iconv_open("UTF-32LE", set.ascii ? "ISO-8859-1" : codeset);
  for (int b = 0; b < 256; ++b) {
    set.typed[b] = b < 0x80 ? static_cast<char32_t>(b) : kNoChar;
    if (b < 0x80 || cd == kNone) continue;
    char in = static_cast<char>(b);
    uint8_t out[8];
    char* ip = &in;
    char* op = reinterpret_cast<char*>(out);
    size_t il = 1, ol = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1) && sizeof out - ol == 4)
      set.typed[b] = static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
  }
  if (cd != kNone) iconv_close(cd);
}

Utf8Read ReadSingle(const uint8_t* p, size_t) {
  char32_t cp = set.typed[p[0]];
  if (cp == kNoChar) return {Utf8Read::kInvalid, 1, 0};
  return {Utf8Read::kChar, 1, cp};
}

// A multi-byte set's character: the shortest run of bytes that converts to one.
Utf8Read ReadMulti(const uint8_t* p, size_t n) {
  if (p[0] < 0x80) return {Utf8Read::kChar, 1, p[0]};
  for (size_t len = 1; len <= n && len <= 8; ++len) {
    uint8_t out[8];
    char* ip = reinterpret_cast<char*>(const_cast<uint8_t*>(p));
    char* op = reinterpret_cast<char*>(out);
    size_t il = len, ol = sizeof out;
    iconv(set.reader, nullptr, nullptr, nullptr, nullptr);
    if (iconv(set.reader, &ip, &il, &op, &ol) != static_cast<size_t>(-1) && sizeof out - ol == 4)
      return {Utf8Read::kChar, len, static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24)};
    if (errno != EINVAL) break;  // no character starts here
    if (len == n) return {Utf8Read::kCut, n, 0};  // one may still come of the bytes to follow
  }
  return {Utf8Read::kInvalid, 1, 0};
}

}  // namespace

void CharsetStart() {
  locale_t user = newlocale(LC_CTYPE_MASK, "", nullptr);
  const char* codeset = user != locale_t{} ? nl_langinfo_l(CODESET, user) : "ANSI_X3.4-1968";
  std::string name = codeset ? codeset : "";
  set.utf8 = name == "UTF-8" || name == "utf8";
  if (set.utf8) {
    set.glyphs = Utf8GlyphBytes();
  } else {
    set.ascii = name.empty() || name == "ANSI_X3.4-1968" || name == "ASCII" || name == "US-ASCII";
    if (name.empty()) name = "ANSI_X3.4-1968";
    BuildGlyphs(name.c_str(), user);
    locale_t old = uselocale(user != locale_t{} ? user : LC_GLOBAL_LOCALE);
    set.single_byte = set.ascii || MB_CUR_MAX == 1;
    uselocale(old);
    BuildTyped(name.c_str());
    if (!set.single_byte) set.reader = iconv_open("UTF-32LE", name.c_str());
  }
  if (user != locale_t{}) freelocale(user);
}

bool CharsetIsUtf8() { return set.utf8; }

const GlyphBytes& CharsetGlyphs() { return set.utf8 ? Utf8GlyphBytes() : set.glyphs; }

CharReader CharsetReader() {
  if (set.utf8) return nullptr;
  if (set.single_byte) return ReadSingle;
  return set.reader != kNone ? ReadMulti : ReadSingle;
}
