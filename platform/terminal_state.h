// The terminal front end's state, shared by the session (terminal.cpp) and the frames.
#pragma once
#include <signal.h>
#include <termios.h>

#include <cstdint>
#include <string>

#include "console/console.h"

// What a terminal cell is known to show, beside a code page 437 code.
constexpr uint16_t kUnknown = 0x100;  // older text, or nothing: kept until the console writes there
constexpr uint16_t kStale = 0x101;    // must be drawn, whatever the model holds

struct Terminal {
  bool raw = false;       // the keyboard is in raw mode (saved holds the mode to restore)
  bool window = false;    // the console is drawn on the terminal
  bool dumb = false;      // TERM cannot place the cursor: a transcript with the cursor row
  bool drawn = false;     // the console went to the terminal, not to a transcript
  termios saved{};        // the terminal's own mode
  termios rawmode{};
  int rows = 25, cols = 80;  // terminal size
  // The view. A terminal of 25 rows or more shows console rows 1 to 25 on its rows 1 to
  // 25. A shorter one shows a band of console rows from `top` and, when `pin`, console
  // row 25 on its last row.
  int top = 1;
  bool pin = false;
  bool sync = false;         // the terminal knows synchronized output (mode 2026)
  bool notice = false;       // the too-small notice stands on terminal row 1
  bool below_notice = false; // a command wrote below the notice: the cursor is where it ended
  bool redraw = false;       // the next frame draws every row of the view
  // What terminal rows 1 to 25 show in the console's columns, and whether the columns
  // past the console's may still hold older text.
  uint16_t shown[kRows][kMaxCols];
  bool tail[kRows];
  uint64_t scrolls = 0, clears = 0;  // the model's counters at the last frame
  int cur_row = 0, cur_col = 0;      // terminal cursor after the last frame; 0: unknown
  bool cursor_on = true;             // the terminal's cursor is visible
  std::string frame;                 // one frame's bytes, written with one call
  int wake[2] = {-1, -1};            // self-pipe: signal handlers write the signal number
  struct sigaction tstp{};            // the SIGTSTP action while a command runs
  bool command = false;              // EXEC's command has the terminal (or the capture pipe)
  bool resized = false;              // a SIGWINCH came while it had: looked at afterwards
  bool continued = false;            // a SIGCONT came while it had: the window redrawn afterwards
  int saved_stderr = -1;             // standard error while the window is live goes...
  int held_stderr = -1;              // ...into this unlinked file, replayed at the end
};

extern Terminal term;

// terminal_frame.cpp
void Frame();                       // brings the terminal up to date with the model
void ForgetScreen(bool stale);      // every cell unknown (or to be drawn), cursor unknown
void PlacePrompt(std::string& f);   // the cursor where the shell's next line belongs
std::string UnshownRows();          // rows of the final screen with text the view lacks
std::string SizeNotice(int width);  // "rgs: 80x25 needed, 60x20 here", cut to fit
void MoveTo(std::string& f, int row, int col);
int TerminalRowOf(int r);           // the terminal row (from 0) showing console row r, or -1

// terminal.cpp
void WriteAll(int fd, const char* p, size_t n);
void Flush();  // writes term.frame

// terminal_ask.cpp: the terminal's cursor (and synchronized output) asked at start.
bool AskCursor(int& row, int& col);
