// The headless transcript: the console's rows written out as text, for every host.
#pragma once
#include <string_view>

// Starts the transcript: a blank screen at row 1, column 1; rows go to standard output
// (host.out_write). A run is headless when a pipe or a file is on one side at least; a
// terminal that cannot place the cursor gets a transcript too, but stays a terminal.
void TranscriptStart(bool headless);
// A headless run: the console goes to a transcript.
bool DisplayHeadless();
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
// In a headless run, one line on standard error ("rgs: " and `line`), after the
// transcript so far; nothing otherwise.
void HeadlessNote(std::string_view line);
