// Showing the console model on the POSIX host: a terminal, or the transcript on a pipe.
#pragma once

// Brings the display up to date with the console model (a terminal redraw; the
// headless transcript is written out).
void DisplaySync();
void DisplayFinish();  // writes or draws the final screen, restores the terminal

// Around an operating-system command: the host's own terminal mode while it runs
// (cursor shown at the console cursor), the interpreter's mode again afterwards.
void HostModeEnter();
void HostModeLeave();

// Frames are written without blocking: while the terminal has not taken the last one,
// waits poll this descriptor for room (-1 when nothing waits) and call DisplayWritable
// when there is some, which writes on and draws the frame owed meanwhile.
int DisplayWaitFd();
void DisplayWritable();
