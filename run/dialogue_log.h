// The dialogue as a log, for a terminal that cannot place the cursor or that is not standard output.
#pragma once
#include <cstddef>

#include "contract/cp437.h"

// Starts the log: each console row is written when the cursor leaves it downwards, in the
// terminal's glyphs, through `write` (which writes all it is given).
void DialogueLogStart(const GlyphBytes& glyphs, void (*write)(const char* p, size_t n));
// Writes what is pending, then the cursor row so far after a CR, so a menu and its prompt
// can be read while a key or a line is awaited.
void DialogueLogSync();
// The job stops, or a command takes the terminal: what follows goes below the cursor
// row, which is written again afterwards, on the line the shell or the command left.
void DialogueLogSuspend();
void DialogueLogResume();
// The end of the run: the cursor row so far is kept as the log's last line, or (when the
// final screen follows on the same terminal) blanked again.
void DialogueLogEnd(bool final_screen_follows);
