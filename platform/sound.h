// The tone player: queued tones sounding in the background, on a device and/or into a WAV file.
#pragma once

void SoundStart(const char* wav_path);  // wav_path may be null
void ToneQueue(int hz, int ticks);      // returns at once unless 32 tones are waiting
void ToneStop();                        // at the next tick: silence, drop every tone
void SoundFinish(bool wait);            // end of run: wait for the last tone (if asked), close
