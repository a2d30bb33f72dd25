// A console row as text, taken a word at a time where it can be: rows are mostly text and then blanks.
#include "run/row_text.h"

#include <cstring>

namespace {

bool IsOwnGlyph(uint8_t c) { return c >= 0x20 && c < 0x7F; }  // printable ASCII: its glyph is itself

// IsOwnGlyph for eight cells at once: no byte below 0x20 and none above 0x7E.
bool EightOwnGlyphs(const uint8_t* p) {
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
  uint64_t w;
  std::memcpy(&w, p, 8);
  uint64_t below = (w - kOnes * 0x20) & ~w & kHigh;
  uint64_t above = ((w + kOnes * (127 - 0x7E)) | w) & kHigh;
  return (below | above) == 0;
}

}  // namespace

size_t AppendRowText(std::string& out, const GlyphBytes& glyphs, const uint8_t* cells, int width) {
  size_t end = static_cast<size_t>(width);
  // The trailing blanks are passed over a word at a time, and the text goes in by runs of ASCII.
  constexpr uint64_t kEightBlanks = 0x2020202020202020ull;
  while (end >= 8) {
    uint64_t w;
    std::memcpy(&w, cells + end - 8, 8);
    if (w != kEightBlanks) break;
    end -= 8;
  }
  while (end > 0 && ShowsBlank(cells[end - 1])) --end;
  for (size_t i = 0; i < end;) {
    size_t run = i;
    while (run + 8 <= end && EightOwnGlyphs(cells + run)) run += 8;
    while (run < end && IsOwnGlyph(cells[run])) ++run;
    out.append(reinterpret_cast<const char*>(cells + i), run - i);
    for (i = run; i < end && !IsOwnGlyph(cells[i]); ++i) AppendGlyph(out, glyphs, cells[i]);
  }
  return end;
}
