// The end of a run, for every host: what is written last, in what order, and the status.
#pragma once

// host.exit: the tones waited for (after STOP) or cut off, the trace file closed, the
// final screen shown or written, the keys read ahead given back, the status 3 and 4
// lines, then host.process_end. Every step is done once: an exit that begins inside
// another (a signal while the last tones play, a write that fails) carries on from there.
[[noreturn]] void RunExit(int status);

// The end of --help, --version and --check, whose printed lines are their result: a
// write that failed is reported (status 5), never taken for success.
[[noreturn]] void EndPrinted(int status);

// The lines of --version: "rgs X.Y.Z", then the sound it was built with.
void PrintVersion();
