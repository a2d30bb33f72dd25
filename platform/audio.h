// The speaker on the host's audio device: it renders the tone player's schedule.
#pragma once
#include <chrono>

// Opens the default device in the background; without one, tones keep their timing in silence.
void AudioStart(std::chrono::steady_clock::time_point epoch);
// After the player has finished: lets what the device holds play out (when `wait`), then closes.
void AudioFinish(bool wait);
// The audio library the speaker was built with ("ALSA"), or null when built without one.
const char* AudioBackend();
