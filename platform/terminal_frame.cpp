// Frames: the console's view on a terminal of any size, drawn from what changed.
#include <algorithm>
#include <cstring>
#include <string>

#include "contract/cp437.h"
#include "platform/terminal_state.h"

namespace {

bool Blank(uint8_t c) { return c == ' ' || c == 0 || c == 255; }

bool RowHasText(int r) {
  for (int c = 0; c < con.width; ++c)
    if (!Blank(con.cell[r - 1][c])) return true;
  return false;
}

int ViewRows() { return term.rows < kRows ? term.rows : kRows; }
int BandRows() { return ViewRows() - (term.pin ? 1 : 0); }

// The console row shown on terminal row t (from 0).
int ConsoleRowAt(int t, int top, bool pin) { return pin && t == ViewRows() - 1 ? kRows : top + t; }

void MarkRow(int t, uint16_t v) {
  for (auto& c : term.shown[t]) c = v;
}

// The terminal's own scroll, with line feeds on its bottom row so that what leaves the
// top goes into its scrollback: terminal rows 1 to m hold console rows that move up by
// n. The rows below them moved too and are put back by inserting n blank rows above
// them, so they keep what they show, older text the console never wrote included.
void ScrollUp(std::string& f, int m, uint64_t k) {
  int n = k < static_cast<uint64_t>(m) ? static_cast<int>(k) : m;
  f += "\x1b[" + std::to_string(term.rows) + ";1H";
  f.append(static_cast<size_t>(n), '\n');
  if (m < term.rows) f += "\x1b[" + std::to_string(m - n + 1) + ";1H\x1b[" + std::to_string(n) + "L";
  term.cur_row = term.cur_col = 0;
  for (int t = 0; t < m; ++t) {
    if (t + n < m) {
      std::memcpy(term.shown[t], term.shown[t + n], sizeof term.shown[t]);
      term.tail[t] = term.tail[t + n];
    } else {
      MarkRow(t, kStale);
      term.tail[t] = term.cols > con.width;
    }
  }
}

// The model's scrolls since the last frame, followed by the terminal's own scroll of the
// band rows inside the scroll window, so long output costs a line feed a line.
void FollowScrolls(std::string& f) {
  uint64_t k = con.scrolls - term.scrolls;
  term.scrolls = con.scrolls;
  if (k == 0) return;
  int m = std::min(BandRows(), kRows - term.top);  // band rows among console rows 1 to 24
  if (m > 0) ScrollUp(f, m, k);
}

// A terminal shorter than the console: row 25 pinned to the last row while it holds text,
// and above it a band of rows that moves only when the cursor leaves it.
void PlaceView(std::string& f) {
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
  top = std::clamp(top, 1, lowest);
  if (top == term.top && pin == term.pin) return;
  int old_top = term.top;
  bool old_pin = term.pin;
  int d = top - old_top;
  term.top = top;
  term.pin = pin;
  if (pin == old_pin && d > 0 && d < b) {
    ScrollUp(f, b, static_cast<uint64_t>(d));  // the rows still shown move up
    return;
  }
  for (int t = 0; t < h; ++t) {
    int was = old_pin && t == h - 1 ? kRows : old_top + t;
    if (was != ConsoleRowAt(t, top, pin)) MarkRow(t, kStale);
  }
}

// Draws what differs on terminal row t. Cells the console never wrote keep older text;
// once the row is drawn at all, the columns past the console's are erased.
void DrawRow(std::string& body, int t, bool cleared) {
  int r = ConsoleRowAt(t, term.top, term.pin);
  const uint8_t* want = con.cell[r - 1];
  const uint8_t* wrote = con.written[r - 1];
  uint16_t* have = term.shown[t];
  int w = con.width;
  auto keep = [&](int c) { return have[c] == kUnknown && !wrote[c]; };
  auto needs = [&](int c) { return have[c] != want[c] && !keep(c); };
  bool drew = false;
  for (int c = 0; c < w; ++c) {
    if (!needs(c)) continue;
    drew = true;
    MoveTo(body, t + 1, c + 1);
    bool rest_blank = true;  // nothing but blanks to the end, and no older text to keep
    for (int j = c; j < w && rest_blank; ++j) rest_blank = Blank(want[j]) && !keep(j);
    if (rest_blank) {
      body += "\x1b[K";
      for (int j = c; j < w; ++j) have[j] = want[j];
      term.tail[t] = false;
      break;
    }
    // Short runs of cells already right are cheaper to rewrite than to skip.
    int end = c + 1;
    for (int look = c + 1; look < w && look <= end + 4; ++look) {
      if (keep(look)) break;
      if (needs(look)) end = look + 1;
    }
    for (; c < end; ++c) {
      AppendGlyph(body, want[c]);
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

void DrawNotice() {
  std::string& f = term.frame;
  term.below_notice = false;
  f += "\x1b[?25l\x1b[H";
  f += SizeNotice(term.cols);
  f += "\x1b[K";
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

void ForgetScreen(bool stale) {
  for (int t = 0; t < kRows; ++t) {
    MarkRow(t, stale ? kStale : kUnknown);
    term.tail[t] = term.cols > con.width;
  }
  term.cur_row = term.cur_col = 0;
  term.scrolls = con.scrolls;
  term.clears = con.clears;
}

void Frame() {
  if (!term.window) return;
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
  FollowScrolls(body);
  // A cleared screen erases the columns past the console's too.
  bool cleared = con.clears != term.clears;
  term.clears = con.clears;
  PlaceView(body);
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

std::string UnshownRows() {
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
