// The headless transcript: rows leaving the top of the window, then the final screen.
#include <unistd.h>

#include <cerrno>
#include <string>

#include "console/console.h"
#include "platform/cp437.h"
#include "platform/display.h"
#include "platform/host.h"

namespace {

std::string out;      // transcript bytes not yet written
std::string partial;  // the cursor row so far, shown on a terminal line of its own

void AppendRow(const uint8_t* row) {
  int end = con.width;
  while (end > 0 && (row[end - 1] == ' ' || row[end - 1] == 0 || row[end - 1] == 255)) --end;
  if (!partial.empty()) out.push_back('\r');
  for (int i = 0; i < end; ++i) AppendGlyph(out, row[i]);
  // Blanks over what is left of a partial row the terminal shows.
  for (size_t i = static_cast<size_t>(end); i < partial.size(); ++i) out.push_back(' ');
  partial.clear();
  out.push_back('\n');
}

void ScrolledOut(const uint8_t* row) {
  AppendRow(row);
  if (out.size() >= (1u << 16)) HeadlessFlush();
}

}  // namespace

void DisplayStartHeadless() {
  ConsoleInit(con.width, 1, 1);
  con.scroll_out = ScrolledOut;
}

void HeadlessFlush() {
  size_t done = 0;
  while (done < out.size()) {
    ssize_t n = write(1, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  out.clear();
}

void HeadlessCursorRow() {
  // Cells before the cursor, blanks included, so the cursor stands after a prompt.
  std::string cells(reinterpret_cast<const char*>(con.cell[con.row - 1]), static_cast<size_t>(con.col - 1));
  if (cells == partial) return;
  out.push_back('\r');
  for (char c : cells) AppendGlyph(out, static_cast<uint8_t>(c));
  if (cells.size() < partial.size()) {
    out.append(partial.size() - cells.size(), ' ');
    out.push_back('\r');
    for (char c : cells) AppendGlyph(out, static_cast<uint8_t>(c));
  }
  partial = cells;
  HeadlessFlush();
}

void HeadlessFinish() {
  for (int r = 0; r < kRows; ++r) AppendRow(con.cell[r]);
  HeadlessFlush();
}
