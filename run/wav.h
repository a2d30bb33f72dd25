// The WAV rendering of the speaker: 44100 Hz mono 16-bit PCM, a plain square wave per tone.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "console/tone_units.h"
#include "console/tones.h"

constexpr int kWavRate = kSampleRate;
constexpr int16_t kWavLevel = 12000;  // the square wave's amplitude

// Writes the whole file: silence from unit 0 to `end`, each span as a square wave of its
// frequency starting high at its first sample. False when writing failed.
bool WavWrite(std::FILE* f, const std::vector<ToneSpan>& spans, int64_t end);

// The --wav file at the end of a run, taken over and closed: written whole when `keep`
// (from unit 0 to `end`), otherwise left as it is. A write that fails is reported on
// standard error by the file's name, and ends the run with status 5.
void WavFinish(std::FILE* f, const std::string& name, bool keep, const std::vector<ToneSpan>& spans,
               int64_t end);
