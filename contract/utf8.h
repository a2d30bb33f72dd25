// UTF-8: reading one character from the front of a buffer, for script files and typed keys alike, and writing one.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// What the bytes at the front of a buffer hold.
struct Utf8Read {
  enum Kind {
    kChar,     // a valid character of `size` bytes (1 for ASCII), its code point `cp`
    kInvalid,  // no character: `size` bytes make none (the lead and the continuations that fit it)
    kCut,      // all the bytes there are fit a valid character that goes on past them
  };
  Kind kind;
  size_t size;  // kCut: the bytes there are
  char32_t cp;
};

// Reads the character at p, n > 0 bytes. Well-formed UTF-8 only: overlong forms,
// surrogates and code points past U+10FFFF are no characters, and are seen to be none
// at the first byte that rules them out (the range of the second byte), so that a
// sequence cut short is kCut only while it can still become a character.
Utf8Read ReadUtf8(const uint8_t* p, size_t n);

// Appends a code point below U+110000 as UTF-8.
inline void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}
