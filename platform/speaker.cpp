// The tone player on the host: the monotonic clock, the audio device and the --wav file.
#include "platform/speaker.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/tone_units.h"
#include "console/tones.h"
#include "platform/audio.h"
#include "platform/display.h"
#include "contract/host.h"
#include "run/key_input.h"
#include "run/wav.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

SteadyClock::time_point epoch;  // the start of the run: unit 0
std::FILE* wav_file = nullptr;
std::string wav_name;
// The waits for the speaker look at signals and typed keys this often: about 10 ms.
constexpr int64_t kSliceUnits = 6;

int64_t NowUnits() {
  int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now() - epoch).count();
  return NsToUnit(ns);
}

SteadyClock::time_point UnitTime(int64_t unit) {
  // Rounded up, so waking at this time finds the clock at `unit` already.
  return epoch + std::chrono::nanoseconds(UnitToNsUp(unit));
}

void WaitUnits(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, int64_t unit) {
  if (unit < 0) cv.wait(lock);
  else cv.wait_until(lock, UnitTime(unit));
}

}  // namespace

void SoundStart(std::FILE* wav, const char* wav_path) {
  epoch = SteadyClock::now();
  wav_file = wav;
  if (wav) wav_name = wav_path;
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
  if (PlayerFull()) {
    DisplaySync();  // about to wait for room: show the screen first
    while (!PlayerWaitRoom(kSliceUnits)) KeyInputInterrupts();
  }
  PlayerQueue(hz, ticks);
}

void ToneStop() { PlayerStop(); }

void SoundFinish(bool wait, bool keep_wav) {
  if (!player.running) return;
  if (wait) {
    DisplaySync();
    // A signal or Ctrl+C meanwhile ends the run from here, which cuts the tones off.
    while (!PlayerWaitDone(kSliceUnits)) KeyInputInterrupts();
  }
  int64_t end = PlayerFinish(wait);
  AudioFinish(wait);
  if (!wav_file) return;
  std::FILE* f = wav_file;
  wav_file = nullptr;
  WavFinish(f, wav_name, keep_wav, player.played, end);
}
