// The tone player on the host: the monotonic clock, the audio device and the --wav file.
#include "platform/sound.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/tones.h"
#include "platform/audio.h"
#include "platform/host.h"
#include "platform/wav.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

SteadyClock::time_point epoch;  // the start of the run: unit 0
std::FILE* wav_file = nullptr;
const char* wav_name = nullptr;

// A unit is 2048/1193182 s = 1024000000000/596591 ns; both conversions are split so the
// products stay in range for any run length.
constexpr int64_t kNsNum = 1024000000000, kNsDen = 596591;

int64_t NowUnits() {
  int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now() - epoch).count();
  return ns / kNsNum * kNsDen + ns % kNsNum * kNsDen / kNsNum;
}

SteadyClock::time_point UnitTime(int64_t unit) {
  // Rounded up, so waking at this time finds the clock at `unit` already.
  int64_t ns = unit / kNsDen * kNsNum + (unit % kNsDen * kNsNum + kNsDen - 1) / kNsDen;
  return epoch + std::chrono::nanoseconds(ns);
}

void WaitUnits(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, int64_t unit) {
  if (unit < 0) cv.wait(lock);
  else cv.wait_until(lock, UnitTime(unit));
}

}  // namespace

void SoundStart(const char* wav_path) {
  epoch = SteadyClock::now();
  if (wav_path) {
    wav_file = std::fopen(wav_path, "wb");
    if (!wav_file) {
      std::fprintf(stderr, "rgs: cannot write the WAV file %s: %s\n", wav_path, std::strerror(errno));
      std::exit(2);
    }
    wav_name = wav_path;
  }
  PlayerStart({NowUnits, WaitUnits});
}

void ToneQueue(int hz, int ticks) {
  // The audio device is opened with the first tone: a script that never sounds one
  // never touches it, and starts and ends at once.
  static bool audio_started = false;
  if (!audio_started) {
    audio_started = true;
    AudioStart(epoch);
  }
  if (PlayerFull()) DisplaySync();  // about to wait for room: show the screen first
  PlayerQueue(hz, ticks);
}

void ToneStop() { PlayerStop(); }

void SoundFinish(bool wait) {
  if (!player.running) return;
  if (wait) DisplaySync();
  int64_t end = PlayerFinish(wait);
  AudioFinish(wait);
  if (wav_file) {
    bool ok = WavWrite(wav_file, player.played, end);
    if (std::fclose(wav_file) != 0) ok = false;
    wav_file = nullptr;
    if (!ok) std::fprintf(stderr, "rgs: cannot write the WAV file %s\n", wav_name);
  }
}
