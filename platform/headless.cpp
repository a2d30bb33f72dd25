// The headless transcript: rows leaving the top of the window, then the final screen.
#include <unistd.h>

#include <cerrno>
#include <string>

#include "console/console.h"
#include "platform/cp437.h"
#include "platform/display.h"
#include "platform/host.h"

namespace {

std::string out;  // transcript bytes not yet written

void AppendRow(const uint8_t* row) {
  int end = con.width;
  while (end > 0 && (row[end - 1] == ' ' || row[end - 1] == 0 || row[end - 1] == 255)) --end;
  for (int i = 0; i < end; ++i) AppendGlyph(out, row[i]);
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

void HeadlessFinish() {
  for (int r = 0; r < kRows; ++r) AppendRow(con.cell[r]);
  HeadlessFlush();
}
