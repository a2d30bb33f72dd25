// The tone player on the POSIX host: queued tones sounding in the background, on a device and/or into a WAV file.
#pragma once
#include <cstdio>

// Starts the tone player's clock; the tones are also rendered into `wav` (taken over,
// may be null) at the end of the run.
void SoundStart(std::FILE* wav, const char* wav_path);
void ToneQueue(int hz, int ticks);      // returns at once unless 32 tones are waiting
void ToneStop();                        // at the next tick: silence, drop every tone
// The end of the run: waits for the last tone (when `wait`; a signal cuts the wait short),
// ends the player and the audio device, then writes the WAV file (when `keep_wav`). A WAV
// that cannot be written ends the run with status 5.
void SoundFinish(bool wait, bool keep_wav);
