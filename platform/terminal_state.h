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

// Which console line a terminal row shows: a row of the scroll window (rows 1 to 24) by its
// line number, the console's row r at scroll count s being line s + r; or row 25; or none.
constexpr int64_t kRow25 = -2, kNoLine = -1;
// Rows that scrolled out of the console's top since the last frame, kept for the
// terminal's scrollback; bulk output beyond this many between two frames is left out.
constexpr int kKeptRows = 256;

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
  int64_t line[kRows];       // the console line each terminal row shows
  // The rows that scrolled out, the line number of the one at kept_first % kKeptRows first.
  uint8_t kept[kKeptRows][kMaxCols];
  uint8_t kept_written[kKeptRows][kMaxCols];  // which of their cells the console had written
  int64_t kept_first = 1, kept_end = 1;
  int earlier = 0;           // terminal rows from the top that may show what was there before rgs
  bool first_clear = true;   // the next CLR first scrolls the terminal's rows into the scrollback
  uint64_t scrolls = 0, clears = 0;  // the model's counters at the last frame
  int cur_row = 0, cur_col = 0;      // terminal cursor after the last frame; 0: unknown
  bool cursor_on = true;             // the terminal's cursor is visible
  std::string frame;                 // one frame's bytes, written with one call
  // Frames are written without blocking, through a descriptor of their own (`out`, fd 1
  // when the terminal cannot be opened again). The bytes the terminal has not taken yet
  // wait in `pending`; meanwhile no new frame is built, and `frame_due` says one is owed.
  int out = 1;
  std::string pending;
  size_t pending_at = 0;
  bool frame_due = false;
  bool congested = false;            // the terminal kept a frame waiting since the last was built
  bool ending = false;               // a signal ends the run: a terminal that takes nothing is left
  std::string keypad_on, keypad_off;  // terminfo smkx and rmkx
  int64_t asked_ns = 0;              // when the cursor position was asked
  int dialogue = -1;                 // the terminal the dialogue log goes to when not standard output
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
void WriteFinalScreen();            // its rows as a headless run writes them, into term.frame
std::string SizeNotice(int width);  // "rgs: 80x25 needed, 60x20 here", cut to fit
void MoveTo(std::string& f, int row, int col);
int TerminalRowOf(int r);           // the terminal row (from 0) showing console row r, or -1

// terminal.cpp
void WriteAll(int fd, const char* p, size_t n);
void Flush();         // queues term.frame and writes what the terminal takes now
void FlushAll();      // waits until the terminal has taken everything queued
bool OutputWaits();   // bytes of the last frame wait for the terminal

// terminal_ask.cpp: the terminal's cursor (and synchronized output) asked at start,
// waited for at most a second; at the end the answers still missing are waited for until
// a second after the question and whatever came meanwhile is discarded, so none reaches
// the shell.
bool AskCursor(int& row, int& col);
void DropLateAnswers();
// terminal_frame.cpp: row 1 as it scrolls out of the console's top (con.scroll_out).
void KeepScrolledRow(const uint8_t* row);
