// The dialogue as a log: rows as the cursor leaves them downwards, the cursor row while input is awaited.
#include "run/dialogue_log.h"

#include <cstdint>
#include <string>

#include "console/console.h"
#include "run/row_text.h"

namespace {

bool started = false;
const GlyphBytes* glyphs = nullptr;
void (*log_write)(const char* p, size_t n) = nullptr;
std::string out;      // bytes not yet written
std::string partial;  // the cells of the cursor row the terminal's last line shows so far

void Write() {
  if (!out.empty()) log_write(out.data(), out.size());
  out.clear();
}

// The row over the partial one on the terminal's line, blanks over the rest of that.
void AppendLine(int row) {
  if (!partial.empty()) out.push_back('\r');
  size_t end = AppendRowText(out, *glyphs, con.cell[row - 1], con.width);
  if (partial.size() > end) out.append(partial.size() - end, ' ');
  partial.clear();
  out.push_back('\n');
}

void RowLeft(int row) {
  AppendLine(row);
  if (out.size() >= (1u << 16)) Write();
}

bool CursorRowHasText() {
  for (int c = 0; c < con.width; ++c)
    if (!ShowsBlank(con.cell[con.row - 1][c])) return true;
  return false;
}

// Blanks over the partial row, the cursor back at the line's start.
void ErasePartial() {
  if (partial.empty()) return;
  out.push_back('\r');
  out.append(partial.size(), ' ');
  out.push_back('\r');
  partial.clear();
}

}  // namespace

void DialogueLogStart(const GlyphBytes& g, void (*write)(const char* p, size_t n)) {
  glyphs = &g;
  log_write = write;
  con.row_left = RowLeft;
  started = true;
}

void DialogueLogSync() {
  if (!started) return;
  // Cells before the cursor, blanks included, so the cursor stands after a prompt.
  std::string cells(reinterpret_cast<const char*>(con.cell[con.row - 1]), static_cast<size_t>(con.col - 1));
  if (cells != partial) {
    if (cells.size() < partial.size()) ErasePartial();
    else out.push_back('\r');
    for (char c : cells) AppendGlyph(out, *glyphs, static_cast<uint8_t>(c));
    partial = cells;
  }
  Write();
}

void DialogueLogSuspend() {
  if (!started) return;
  if (!partial.empty()) out += "\r\n";
  partial.clear();
  Write();
}

void DialogueLogResume() { DialogueLogSync(); }

void DialogueLogEnd(bool final_screen_follows) {
  if (!started) return;
  if (final_screen_follows || !CursorRowHasText()) ErasePartial();
  else AppendLine(con.row);
  Write();
  con.row_left = nullptr;
  started = false;
}
