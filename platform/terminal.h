// The terminal front end: raw keyboard mode, and the console window drawn on a terminal.
#pragma once

// Puts the keyboard terminal on standard input into raw mode, restored on every exit.
// Used alone when the screen goes to a pipe as a transcript.
void TerminalKeysStart();

// Catches the signals that end or suspend the run, to be acted on by the interpreter's
// thread (HostSignals, and the key waits). TerminalKeysStart does this itself.
void SignalsStart();

// Draws the console on the terminal of standard output (standard input a terminal too):
// the width is `columns` or, when 0, 80 (40 in a terminal of 40 to 79 columns); the
// console cursor starts at the terminal's cursor. Calls ConsoleInit.
void TerminalStart(int columns);

// Keys from the terminal on standard input, the screen going elsewhere: the dialogue is
// shown as a log on the terminal (/dev/tty), keypad in transmit mode. After TerminalKeysStart.
void TerminalDialogueStart();
