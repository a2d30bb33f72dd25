// The display of the web host: the transcript under Node.js, the page's console in a page.
#include <emscripten.h>

#include <unistd.h>

#include <cerrno>
#include <string>

#include "console/console.h"
#include "contract/cp437.h"
#include "core/state.h"
#include "diagnostics/report.h"
#include "run/row_text.h"
#include "run/transcript.h"
#include "web/web.h"

// Shows the screen: `text` is the 25 rows as UTF-8, trailing blanks removed, joined by
// line feeds; `cells` the codes of 25 rows of 80 cells, `width` of them in use.
EM_JS(void, web_show, (const char* text, const uint8_t* cells, int width, int row, int col, int cursor), {
  if (Module.rgsPage)
    Module.rgsPage.show(UTF8ToString(text), HEAPU8.subarray(cells, cells + 25 * 80), width, row, col, cursor);
});

// What the run waits for, for the page's run state: "key", "line" or "debugger".
EM_JS(void, web_awaiting, (const char* kind), {
  if (Module.rgsPage) Module.rgsPage.awaiting(UTF8ToString(kind));
});

// A report's line for the page: "NAME:LINE: error CODE: TEXT".
EM_JS(void, web_note, (const char* line, int size), {
  if (Module.rgsPage) Module.rgsPage.note(UTF8ToString(line, size));
});

namespace {

void ShowPage() {
  static std::string text;
  text.clear();
  for (int r = 0; r < kRows; ++r) {
    AppendRowText(text, Utf8GlyphBytes(), con.cell[r], con.width);
    if (r + 1 < kRows) text.push_back('\n');
  }
  // While a scroll is owed the model already counts the cursor as row 24, column 1, and it
  // is shown there, as the terminal shows it.
  web_show(text.c_str(), &con.cell[0][0], con.width, con.row, con.col, con.cursor_visible ? 1 : 0);
}

}  // namespace

void WebNote(std::string_view line) { web_note(line.data(), static_cast<int>(line.size())); }

void WebAwaiting() {
  if (!web_page) return;
  std::string_view word = StatementText.view().substr(0, StatementText.view().find(' '));
  web_awaiting(DebuggerOpen ? "debugger" : word == "GETSTR" || word == "GETNUM" ? "line" : "key");
}

void WebDisplaySync() {
  if (web_page) ShowPage();
  else HeadlessFlush();
}

void WebDisplayFinish() {
  if (web_page) ShowPage();
  else HeadlessFinish();
}

// Node.js writes its standard output synchronously: every write is taken at once.
long WebOutWrite(const char* p, size_t n, bool) {
  for (;;) {
    ssize_t w = write(1, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w == 0) errno = EIO;
    return w > 0 ? w : -1;
  }
}
