// Code page 437: the glyph of every character code as Unicode, and back for typed text.
#pragma once
#include <cstdint>
#include <string>

// The Unicode character shown for a code (codes 0, 32 and 255 show as a blank).
char32_t Cp437Glyph(uint8_t code);
// Appends the glyph of a code as UTF-8.
void AppendGlyph(std::string& out, uint8_t code);
// The bytes that show each code on a display: its glyph in UTF-8, or in a terminal's own
// character set. Never more than four bytes a code.
struct GlyphBytes {
  char bytes[256][4];
  uint8_t size[256];
};
const GlyphBytes& Utf8GlyphBytes();
inline void AppendGlyph(std::string& out, const GlyphBytes& g, uint8_t code) {
  out.append(g.bytes[code], g.size[code]);
}
// The code for a typed Unicode character, or -1 when code page 437 has none.
int Cp437FromUnicode(char32_t cp);
