// The headless transcript: the console's rows written out as text, for every host.
#pragma once
#include <string_view>

#include "contract/cp437.h"

// Starts the transcript: a blank screen at row 1, column 1; rows go to standard output
// (host.out_write), each row that scrolls out of the window as it leaves when
// `scrolled_rows`, and the final screen at the end, in `glyphs`. A run is headless when a
// pipe or a file is on one side at least; a terminal that cannot place the cursor gets a
// transcript of its final screen too, but stays a terminal.
void TranscriptStart(bool headless, bool scrolled_rows = true, const GlyphBytes& glyphs = Utf8GlyphBytes());
// A headless run: the console goes to a transcript.
bool DisplayHeadless();
// Writes what is pending; a write that fails ends the run with status 5.
void HeadlessFlush();
void HeadlessFinish();  // the final screen, once; nothing when no transcript was started
void HeadlessStop();    // nothing more goes to the transcript
void HeadlessEnding();  // a signal ends the run: a reader that takes nothing gets the rest dropped
// In a headless run, one line on standard error ("rgs: " and `line`), after the
// transcript so far; nothing otherwise.
void HeadlessNote(std::string_view line);
