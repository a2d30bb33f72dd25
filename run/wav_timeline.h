// The --wav file of a headless run, rendered on the script's own timeline instead of the wall clock.
#pragma once
#include <cstdio>

// Takes the WAV file over (with its name, for messages) and starts the host's speaker
// without it: from here on the tones are also scheduled on a clock of the script's own,
// on which statements, waits for keys and commands take no time, DELAY takes its length,
// a full tone queue is waited for until a tone ends, and a stop (before EXEC) waits for
// the next tick. The host's speaker goes on sounding on the wall clock. So one script and
// one set of keys give one file, byte for byte, however fast the machine runs them.
// A run that a signal ends meanwhile keeps what that clock had reached by then.
void WavTimelineStart(std::FILE* wav, const char* path);
