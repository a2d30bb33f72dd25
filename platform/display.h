// Showing the console model on the host: a terminal, or a transcript on a pipe.
#pragma once
#include <string_view>

// Brings the display up to date with the console model (a terminal redraw; the
// headless transcript is written out).
void DisplaySync();
// In a headless run, one line on standard error ("rgs: " and `line`); nothing in a terminal.
void HostNote(std::string_view line);

void DisplayStartHeadless();     // blank screen at row 1, column 1; rows go to stdout
void DisplayFinish();            // writes or draws the final screen, restores the terminal

// Around an operating-system command: the host's own terminal mode while it runs
// (cursor shown at the console cursor), the interpreter's mode again afterwards.
void HostModeEnter();
void HostModeLeave();

// The transcript behind the calls above when the console is not drawn on a terminal.
bool DisplayHeadless();  // a headless run: the console goes to a transcript, not both sides terminals
// Writes what is pending; a write that fails ends the run with status 5.
void HeadlessFlush();
void HeadlessFinish();  // the final screen, once; nothing when no transcript was started
void HeadlessStop();    // nothing more goes to the transcript
void HeadlessEnding();  // a signal ends the run: a reader that takes nothing gets the rest dropped
// For a terminal that cannot place the cursor: the cursor row so far after a CR, so a
// prompt can be seen while a key or a line is awaited.
void HeadlessCursorRow();
// The same when the job stops and runs again: the shell's lines go below the cursor row,
// which is written again afterwards on the line the shell left.
void HeadlessSuspend();
void HeadlessResume();
