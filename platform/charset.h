// The locale's character set on a terminal: the bytes each glyph is written as, and typed bytes read back.
#pragma once
#include <cstddef>
#include <cstdint>

#include "contract/cp437.h"
#include "contract/utf8.h"

// Looks up the character set of the environment's locale (LC_ALL, LC_CTYPE, LANG) and
// builds the glyph table for it. The process's own locale stays "C".
void CharsetStart();
bool CharsetIsUtf8();
// What each code page 437 code is written as: its UTF-8 glyph, or in another set the
// set's own character, its transliteration or an ASCII look-alike (never a byte from
// 128 to 159, never more than one character).
const GlyphBytes& CharsetGlyphs();
// One typed character of the set, as its Unicode code point (the kinds of ReadUtf8); in
// an ASCII locale bytes above 127 are Latin-1. Null when the set is UTF-8.
using CharReader = Utf8Read (*)(const uint8_t* p, size_t n);
CharReader CharsetReader();
