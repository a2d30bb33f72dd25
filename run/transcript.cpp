// The headless transcript: rows leaving the top of the window, then the final screen.
#include "run/transcript.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "console/console.h"
#include "contract/cp437.h"
#include "contract/host.h"
#include "run/row_text.h"

namespace {

bool started = false;  // the console goes to a transcript
bool headless = false;  // ...and the run is headless: a pipe or a file on one side at least
bool stopped = false;  // nothing more is written: a write failed, or the run ends without output
bool finishing = false;  // the final screen is being written
bool ending = false;     // a signal ends the run: a reader that takes nothing is not waited for
std::string out;       // transcript bytes not yet written
const GlyphBytes* glyphs = nullptr;  // what each code is written as

void AppendRow(const uint8_t* row) {
  AppendRowText(out, *glyphs, row, con.width);
  out.push_back('\n');
}

void ScrolledOut(const uint8_t* row) {
  if (stopped) return;
  AppendRow(row);
  if (out.size() >= (1u << 16)) HeadlessFlush();
}

}  // namespace

void TranscriptStart(bool is_headless, bool scrolled_rows, const GlyphBytes& g) {
  ConsoleInit(con.width, 1, 1);
  con.scroll_out = scrolled_rows ? ScrolledOut : nullptr;
  glyphs = &g;
  started = true;
  headless = is_headless;
}

bool DisplayHeadless() { return started && headless; }

void HeadlessFlush() {
  size_t done = 0;
  while (!stopped && done < out.size()) {
    errno = 0;
    long n = host.out_write(out.data() + done, out.size() - done, ending);
    if (n == 0 && ending) {
      stopped = true;  // the reader takes nothing while the run ends: the rest is dropped
      break;
    }
    if (n <= 0) {
      // A full disk, or a closed pipe while SIGPIPE is ignored: the transcript is lost
      // from here on, and the run ends saying so.
      int err = n < 0 && errno ? errno : EIO;
      stopped = true;
      out.clear();
      std::fprintf(stderr, "rgs: cannot write standard output: %s\n", std::strerror(err));
      HostExit(5);
    }
    done += static_cast<size_t>(n);
  }
  out.clear();
}

void HeadlessStop() {
  stopped = true;
  out.clear();
}

void HeadlessFinish() {
  if (!started || stopped || finishing) return;
  finishing = true;  // a signal while it is written ends the run without a second copy
  for (int r = 0; r < kRows; ++r) AppendRow(con.cell[r]);
  HeadlessFlush();
  stopped = true;  // written once, whichever way the run ends
}

void HeadlessEnding() { ending = true; }

void HeadlessNote(std::string_view line) {
  if (!DisplayHeadless()) return;
  HeadlessFlush();  // the transcript so far comes first where both go to one place
  std::fprintf(stderr, "rgs: %.*s\n", static_cast<int>(line.size()), line.data());
}
