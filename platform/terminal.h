// The terminal front end: raw keyboard mode, and the console window drawn on a terminal.
#pragma once

// Puts the keyboard terminal on standard input into raw mode, restored on every exit.
// Used alone when the screen goes to a pipe as a transcript.
void TerminalKeysStart();

// Draws the console on the terminal of standard output (standard input a terminal too):
// the width is `columns` or, when 0, 80 (40 in a terminal of 40 to 79 columns); the
// console cursor starts at the terminal's cursor. Calls ConsoleInit.
void TerminalStart(int columns);
