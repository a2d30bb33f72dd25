// Frames: the console's view on a terminal of any size, drawn from what changed.
#include <algorithm>
#include <cstring>
#include <string>

#include "contract/cp437.h"
#include "platform/charset.h"
#include "platform/terminal_state.h"
#include "run/row_text.h"

namespace {

bool RowHasText(int r) {
  for (int c = 0; c < con.width; ++c)
    if (!ShowsBlank(con.cell[r - 1][c])) return true;
  return false;
}

int ViewRows() { return term.rows < kRows ? term.rows : kRows; }
int BandRows() { return ViewRows() - (term.pin ? 1 : 0); }

// The console row shown on terminal row t (from 0).
int ConsoleRowAt(int t, int top, bool pin) { return pin && t == ViewRows() - 1 ? kRows : top + t; }

// The console line terminal row t shows in the view (top, pin) at the model's scroll count.
int64_t LineAt(int t, int top, bool pin) {
  int r = ConsoleRowAt(t, top, pin);
  return r == kRows ? kRow25 : static_cast<int64_t>(con.scrolls) + r;
}

// The terminal rows from the top that show rows of the scroll window (console rows 1 to 24).
int ScrollingRows(int top, bool pin) { return std::min(ViewRows() - (pin ? 1 : 0), kRows - top); }

void MarkRow(int t, uint16_t v) {
  for (auto& c : term.shown[t]) c = v;
}

// The terminal's own scroll, with line feeds on its bottom row so that what leaves the
// top goes into its scrollback: terminal rows 1 to m hold console rows that move up by
// n <= m. The rows below them moved too and are put back by inserting n blank rows above
// them, so they keep what they show, older text the console never wrote included.
void ScrollUp(std::string& f, int m, int n) {
  f += "\x1b[" + std::to_string(term.rows) + ";1H";
  f.append(static_cast<size_t>(n), '\n');
  if (m < term.rows) f += "\x1b[" + std::to_string(m - n + 1) + ";1H\x1b[" + std::to_string(n) + "L";
  term.cur_row = term.cur_col = 0;
  for (int t = 0; t < m; ++t) {
    if (t + n < m) {
      std::memcpy(term.shown[t], term.shown[t + n], sizeof term.shown[t]);
      term.tail[t] = term.tail[t + n];
      term.line[t] = term.line[t + n];
    } else {
      MarkRow(t, kStale);
      term.tail[t] = term.cols > con.width;
      term.line[t] = kNoLine;
    }
  }
}

// Draws what differs on terminal row t from the cells it is to show. Cells the console
// never wrote keep older text; once the row is drawn at all, the columns past the
// console's are erased.
void DrawCells(std::string& body, int t, const uint8_t* want, const uint8_t* wrote, bool cleared) {
  uint16_t* have = term.shown[t];
  int w = con.width;
  auto keep = [&](int c) { return have[c] == kUnknown && !wrote[c]; };
  auto needs = [&](int c) { return have[c] != want[c] && !keep(c); };
  const GlyphBytes& glyphs = CharsetGlyphs();
  // From here on nothing but blanks, and no older text to keep: erased in one go.
  int blank_from = w;
  while (blank_from > 0 && ShowsBlank(want[blank_from - 1]) && !keep(blank_from - 1)) --blank_from;
  bool drew = false;
  for (int c = 0; c < w; ++c) {
    if (!needs(c)) continue;
    drew = true;
    MoveTo(body, t + 1, c + 1);
    if (c >= blank_from) {
      body += "\x1b[K";
      for (int j = c; j < w; ++j) have[j] = want[j];
      term.tail[t] = false;
      break;
    }
    // Short runs of cells already right are cheaper to rewrite than to skip.
    int end = c + 1;
    for (int look = c + 1; look < blank_from && look <= end + 4; ++look) {
      if (keep(look)) break;
      if (needs(look)) end = look + 1;
    }
    for (; c < end; ++c) {
      AppendGlyph(body, glyphs, want[c]);
      have[c] = want[c];
    }
    --c;
    term.cur_col = end + 1;
    if (term.cur_col > term.cols) term.cur_row = term.cur_col = 0;  // a pending wrap
  }
  if (term.tail[t] && (drew || cleared)) {
    MoveTo(body, t + 1, w + 1);
    body += "\x1b[K";
    term.tail[t] = false;
  }
}

void DrawRow(std::string& body, int t, bool cleared) {
  int r = ConsoleRowAt(t, term.top, term.pin);
  DrawCells(body, t, con.cell[r - 1], con.written[r - 1], cleared);
}

// The cells of console line g, and which of them the console wrote: a row of the window
// now, or one that scrolled out and is still kept; null otherwise.
const uint8_t* LineCells(int64_t g, const uint8_t** written = nullptr) {
  int64_t r = g - static_cast<int64_t>(con.scrolls);
  if (r >= 1 && r < kRows) {
    if (written) *written = con.written[r - 1];
    return con.cell[r - 1];
  }
  if (g < term.kept_first || g >= term.kept_end) return nullptr;
  if (written) *written = term.kept_written[g % kKeptRows];
  return term.kept[g % kKeptRows];
}

// A whole line on terminal row t (from 0), for it to go into the scrollback next.
void DrawLine(std::string& f, int t, const uint8_t* cells) {
  MoveTo(f, t + 1, 1);
  AppendRowText(f, CharsetGlyphs(), cells, con.width);
  f += "\x1b[K";
  term.cur_row = term.cur_col = 0;
}

// A terminal shorter than the console: row 25 pinned to the last row while it holds text,
// and above it a band of rows that moves only when the cursor leaves it.
void PlaceView() {
  if (term.rows >= kRows) {
    term.top = 1;
    term.pin = false;
    return;
  }
  int h = ViewRows();
  bool pin = RowHasText(kRows);
  int b = h - (pin ? 1 : 0);
  int top = term.top;
  if (!(pin && con.row == kRows)) {
    if (con.row < top) top = con.row;
    if (con.row > top + b - 1) top = con.row - b + 1;
  }
  int lowest = (pin ? kRows - 1 : kRows) - b + 1;
  term.top = std::clamp(top, 1, lowest);
  term.pin = pin;
}

// The view follows the model: the lines that went above it since the last frame (scrolled
// out of the console, or left behind by the band of a short terminal) go into the
// terminal's scrollback in their order, those still shown by a line feed on the bottom
// row, the others drawn on the top rows first; then every row that shows another line
// than the one due there is drawn anew. After a CLR only the lines written since go up;
// the ones before it were cleared in place.
void FollowModel(std::string& f, bool cleared, bool redrawn, bool congested) {
  int old_top = term.top;
  bool old_pin = term.pin;
  PlaceView();
  if (!redrawn) {
    int m = ScrollingRows(old_top, old_pin);
    int64_t from = static_cast<int64_t>(term.scrolls) + old_top;
    int64_t to = static_cast<int64_t>(con.scrolls) + term.top;
    if (cleared) from = std::max(from, static_cast<int64_t>(con.cleared_at) + 1);
    // The rows shown go up as they are, once brought to what their lines hold: the
    // earlier text in cells the console never wrote goes up with them.
    int n = 0;
    while (n < m && from + n < to && term.line[n] == from + n) ++n;
    for (int t = 0; t < n; ++t) {
      const uint8_t* written = nullptr;
      if (const uint8_t* cells = LineCells(from + t, &written)) DrawCells(f, t, cells, written, false);
    }
    if (n > 0) ScrollUp(f, m, n);
    from += n;
    // Lines no longer kept (bulk output between two frames) are left out, and all of them
    // while the terminal cannot keep up: a slow link gets the screen, not the history.
    if (from < to && from < term.kept_first && to > term.kept_first) from = term.kept_first;
    if (congested) from = to;
    while (from < to) {
      int c = 0;
      for (; c < m && from < to; ++from)
        if (const uint8_t* cells = LineCells(from)) DrawLine(f, c++, cells);
      if (c > 0) ScrollUp(f, m, c);
    }
  }
  term.scrolls = con.scrolls;
  for (int t = 0; t < ViewRows(); ++t) {
    int64_t want = LineAt(t, term.top, term.pin);
    if (term.line[t] != want) {
      MarkRow(t, kStale);
      term.line[t] = want;
    }
  }
}

// The first CLR of the run: the rows the terminal shows, the user's earlier output and
// what the console drew, go up into the scrollback as if scrolled, and the view is drawn
// anew. Later ones clear in place.
void ScrollAwayEarlier(std::string& f) {
  int last = term.earlier;
  for (int t = 0; t < ViewRows(); ++t)
    for (int c = 0; c < con.width; ++c)
      if (term.shown[t][c] < kUnknown && !ShowsBlank(static_cast<uint8_t>(term.shown[t][c]))) last = std::max(last, t + 1);
  last = std::min(last, term.rows);
  if (last > 0) {
    f += "\x1b[" + std::to_string(term.rows) + ";1H";
    f.append(static_cast<size_t>(last), '\n');
  }
  for (int t = 0; t < kRows; ++t) {
    MarkRow(t, kStale);
    term.tail[t] = term.cols > con.width;
    term.line[t] = kNoLine;
  }
  term.earlier = 0;
  term.cur_row = term.cur_col = 0;
}


void DrawNotice() {
  std::string& f = term.frame;
  term.below_notice = false;
  f += "\x1b[?25l\x1b[H";
  f += SizeNotice(term.cols);
  f += "\x1b[J";  // nothing of the window left below it
  term.cur_row = term.cur_col = 0;
  term.cursor_on = false;
  Flush();
}

}  // namespace

int TerminalRowOf(int r) {
  if (term.pin && r == kRows) return ViewRows() - 1;
  int t = r - term.top;
  return t >= 0 && t < BandRows() ? t : -1;
}

void MoveTo(std::string& f, int row, int col) {
  if (row == term.cur_row && col == term.cur_col) return;
  f += "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
  term.cur_row = row;
  term.cur_col = col;
}

std::string SizeNotice(int width) {
  std::string need = std::to_string(con.width);
  need += "x25";
  std::string here = ", ";
  here += std::to_string(term.cols);
  here += "x";
  here += std::to_string(term.rows);
  here += " here";
  // The longest form that fits the terminal's width.
  std::string forms[] = {"rgs: " + need + " needed" + here, need + " needed" + here, "rgs: " + need + " needed",
                         need + " needed", need};
  for (const std::string& s : forms)
    if (static_cast<int>(s.size()) <= width) return s;
  return need.substr(0, static_cast<size_t>(std::max(width, 0)));
}

void KeepScrolledRow(const uint8_t* row) {
  int64_t g = static_cast<int64_t>(con.scrolls) + 1;  // told before the count goes up
  std::memcpy(term.kept[g % kKeptRows], row, kMaxCols);
  std::memcpy(term.kept_written[g % kKeptRows], con.written[0], kMaxCols);
  term.kept_end = g + 1;
  term.kept_first = std::max(term.kept_first, term.kept_end - kKeptRows);
}

void ForgetScreen(bool stale) {
  for (int t = 0; t < kRows; ++t) {
    MarkRow(t, stale ? kStale : kUnknown);
    term.tail[t] = term.cols > con.width;
    term.line[t] = stale || t >= ViewRows() ? kNoLine : LineAt(t, term.top, term.pin);
  }
  term.cur_row = term.cur_col = 0;
  term.scrolls = con.scrolls;
  term.clears = con.clears;
}

void Frame() {
  if (!term.window) return;
  // The terminal has not taken the last frame: the next one is built once it has.
  if (OutputWaits()) {
    term.frame_due = true;
    return;
  }
  term.frame_due = false;
  bool congested = term.congested;
  term.congested = false;
  if (term.cols < con.width || term.rows < 2) {
    if (!term.notice || term.redraw) DrawNotice();
    term.notice = true;
    term.redraw = false;
    return;
  }
  if (term.notice) {
    term.notice = false;
    term.below_notice = false;
    term.redraw = true;
  }
  std::string body;
  // A cleared screen erases the columns past the console's too.
  bool cleared = con.clears != term.clears;
  bool redrawn = term.redraw;
  if (term.redraw) {
    ForgetScreen(true);
    term.redraw = false;
    // Rows below the window hold nothing of the console: after a resize or a stop they show
    // what the terminal moved there (the window's old bottom rows, the shell's job lines).
    if (term.rows > kRows) {
      MoveTo(body, kRows + 1, 1);
      body += "\x1b[J";
    }
  }
  term.clears = con.clears;
  if (cleared && term.first_clear) {
    term.first_clear = false;
    ScrollAwayEarlier(body);
  }
  FollowModel(body, cleared, redrawn, congested);
  for (int t = 0; t < ViewRows(); ++t) DrawRow(body, t, cleared);
  int ct = TerminalRowOf(con.row);
  bool show = con.cursor_visible && ct >= 0;
  std::string& f = term.frame;
  if (body.empty()) {
    // Nothing drawn: only the cursor may have to move, appear or go.
    if (ct >= 0) MoveTo(f, ct + 1, con.col);
    if (show != term.cursor_on) f += show ? "\x1b[?25h" : "\x1b[?25l";
    term.cursor_on = show;
    if (!f.empty()) Flush();
    return;
  }
  if (term.sync) f += "\x1b[?2026h";
  if (term.cursor_on) f += "\x1b[?25l";  // never a cursor flying over the cells drawn
  f += body;
  if (ct >= 0) MoveTo(f, ct + 1, con.col);
  if (show) f += "\x1b[?25h";
  term.cursor_on = show;
  if (term.sync) f += "\x1b[?2026l";
  Flush();
}

// On the cursor row when the cursor stands in column 1 below all text; otherwise on the
// line after the lowest row with text or the cursor, whichever is lower.
void PlacePrompt(std::string& f) {
  if (term.notice) {
    if (term.below_notice) {
      // The shell goes on after what the command wrote; only the notice is erased.
      f += "\x1b" "7\x1b[H\x1b[K\x1b" "8";  // cursor saved, the notice erased, cursor back
      term.cur_row = term.cur_col = 0;
      return;
    }
    f += "\x1b[H\x1b[K";
    term.cur_row = term.cur_col = 1;
    return;
  }
  int last = -1;
  for (int t = 0; t < ViewRows(); ++t)
    if (RowHasText(ConsoleRowAt(t, term.top, term.pin))) last = t;
  int ct = TerminalRowOf(con.row);
  int p = ct >= 0 && con.col == 1 && ct > last ? ct : std::max(last, ct) + 1;
  if (p < term.rows) {
    MoveTo(f, p + 1, 1);
  } else {
    MoveTo(f, term.rows, 1);
    f += "\r\n";  // the terminal scrolls: the top line goes into its scrollback
    term.cur_row = term.cur_col = 0;
  }
}

void WriteFinalScreen() {
  std::string& f = term.frame;
  const GlyphBytes& g = CharsetGlyphs();
  int last = 0;
  for (int r = 1; r <= kRows; ++r)
    if (RowHasText(r)) last = r;
  for (int r = 1; r <= last; ++r) {
    AppendRowText(f, g, con.cell[r - 1], con.width);
    f += "\r\n";
  }
  term.cur_row = term.cur_col = 0;
}

std::string UnshownRows() {
  if (term.notice) return {};  // the final screen was written out in full
  std::string list;
  for (int r = 1; r <= kRows; ++r) {
    if (!RowHasText(r) || (!term.notice && TerminalRowOf(r) >= 0)) continue;
    int e = r;
    while (e < kRows && RowHasText(e + 1) && (term.notice || TerminalRowOf(e + 1) < 0)) ++e;
    if (!list.empty()) list += ", ";
    list += std::to_string(r);
    if (e > r) {
      list += '-';
      list += std::to_string(e);
    }
    r = e;
  }
  if (list.empty()) return list;
  bool one = list.find_first_of(",-") == std::string::npos;
  std::string note = one ? "rgs: row " : "rgs: rows ";
  note += list;
  note += one ? " of the final screen was not shown (" : " of the final screen were not shown (";
  note += std::to_string(term.cols);
  note += "x";
  note += std::to_string(term.rows);
  note += ")";
  return note;
}
