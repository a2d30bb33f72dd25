// A console row as text: its cells up to the last that shows anything, each as a display shows it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "contract/cp437.h"

// Codes 0, 32 and 255 all show as a blank.
inline bool ShowsBlank(uint8_t c) { return c == ' ' || c == 0 || c == 255; }

// Appends the first `width` cells of a row, its trailing blanks left out, each as `glyphs`
// shows it (every table shows printable ASCII as itself); returns how many cells went in.
size_t AppendRowText(std::string& out, const GlyphBytes& glyphs, const uint8_t* cells, int width);
