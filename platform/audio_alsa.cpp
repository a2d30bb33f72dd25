// The speaker through ALSA: a square wave rendered a little ahead of the tone player's clock.
#include "platform/audio.h"

#if RGS_HAVE_ALSA

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "console/tone_units.h"
#include "console/tones.h"
#include "run/wav.h"

namespace {

constexpr unsigned kLatencyUs = 20000;   // a tone starts within about this much of its turn
constexpr int kRampSamples = 66;         // 1.5 ms fade in and out, so tones do not click
constexpr double kAmplitude = 9000.0;
constexpr int64_t kBlock = 256;
// Rendered at most this far ahead of the clock, whatever the device would take.
constexpr int64_t kAheadSamples = kWavRate * 30 / 1000;

std::chrono::steady_clock::time_point audio_epoch;
std::thread audio_thread;

// Opening can still take long with some sound servers; the end of the run does not wait
// for it. Once given up, the thread never touches the player again.
std::mutex open_mutex;
std::condition_variable open_cv;
bool open_done = false, open_abandoned = false;

void SilentAlsa(const char*, int, const char*, int, const char*, ...) {}

int64_t NowSample() {
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                std::chrono::steady_clock::now() - audio_epoch).count();
  return NsToSample(ns);
}

// The integral of a square wave of period 1 (high first) from 0 to the fraction of x.
double SquareIntegral(double x) {
  double f = x - std::floor(x);
  return f < 0.5 ? f : 1.0 - f;
}

struct Synth {
  double phase = 0.0;  // in cycles
  double level = 0.0;  // the fade, 0 to 1
  int hz = 0;
};

// Renders samples [pos, pos + n) of what `spans` say sounds; each sample is the square wave
// averaged over the sample's own stretch of phase, so edges fall between samples smoothly.
void Render(Synth& syn, const std::vector<ToneSpan>& spans, int64_t pos, int64_t n, int16_t* out) {
  size_t k = 0;
  for (int64_t i = 0; i < n; ++i) {
    int64_t s = pos + i;
    while (k < spans.size() && UnitToSample(spans[k].end) <= s) ++k;
    bool on = k < spans.size() && UnitToSample(spans[k].start) <= s;
    if (on) syn.hz = spans[k].hz;
    syn.level = on ? std::min(1.0, syn.level + 1.0 / kRampSamples)
                   : std::max(0.0, syn.level - 1.0 / kRampSamples);
    double v = 0.0;
    if (syn.level > 0.0 && syn.hz > 0) {
      double inc = syn.hz / static_cast<double>(kWavRate);
      v = (SquareIntegral(syn.phase + inc) - SquareIntegral(syn.phase)) / inc;
      syn.phase += inc;
      syn.phase -= std::floor(syn.phase);
    }
    out[i] = static_cast<int16_t>(std::lround(v * syn.level * kAmplitude));
  }
}

// Writes all of buf, waiting for room in the device's buffer; false when the device failed.
bool WriteAll(snd_pcm_t* pcm, const int16_t* buf, int64_t n) {
  int stalls = 0;
  while (n > 0) {
    snd_pcm_sframes_t w = snd_pcm_writei(pcm, buf, static_cast<snd_pcm_uframes_t>(n));
    if (w == -EAGAIN) {
      // A device that takes nothing for a second is given up rather than waited on.
      if (snd_pcm_wait(pcm, 100) == 0 && ++stalls > 10) return false;
      continue;
    }
    if (w < 0) {
      if (snd_pcm_recover(pcm, static_cast<int>(w), 1) < 0) return false;
      continue;
    }
    stalls = 0;
    buf += w;
    n -= w;
  }
  return true;
}

void AudioLoop() {
  snd_lib_error_set_handler(SilentAlsa);
  snd_pcm_t* pcm = nullptr;
  if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) pcm = nullptr;
  if (pcm && snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kWavRate,
                                1, kLatencyUs) < 0) {
    snd_pcm_close(pcm);
    pcm = nullptr;
  }
  {
    std::lock_guard<std::mutex> lock(open_mutex);
    open_done = true;
    if (open_abandoned && pcm) snd_pcm_close(pcm);
    if (open_abandoned || !pcm) return;
  }
  open_cv.notify_all();
  Synth syn;
  int64_t pos = -1;  // the next sample to write, on the schedule's timeline; -1: stream stopped
  uint64_t stops_seen = 0;
  std::vector<ToneSpan> spans;
  int16_t buf[kBlock];
  bool failed = false;
  PlayerLook look;
  while (!failed) {
    look = PlayerOutputLook();
    if (look.quit) break;
    int64_t now = NowSample();
    if (look.stops != stops_seen) {
      // A stop: what was rendered ahead must not sound.
      stops_seen = look.stops;
      if (pos >= 0) snd_pcm_drop(pcm);
      pos = -1;
      syn.level = 0.0;
    }
    if (pos >= 0 && pos < now) {  // the device ran dry: start again at the clock
      snd_pcm_drop(pcm);
      pos = -1;
      syn.level = 0.0;
    }
    if (pos >= 0 && pos - now > kAheadSamples) {
      // Far enough ahead: sleep until the clock catches up (a stop or new tone wakes us).
      PlayerOutputWait(look, SamplesToUs(pos - now - kAheadSamples) + 1);
      continue;
    }
    int64_t from = pos >= 0 ? pos : now;
    PlayerOutputForecast(SampleToUnit(from), spans);
    if (spans.empty() && syn.level == 0.0) {
      if (look.finish) break;
      PlayerOutputWait(look, -1);  // the player notifies on every change
      continue;
    }
    if (pos < 0) {
      snd_pcm_prepare(pcm);
      pos = from;
    }
    Render(syn, spans, pos, kBlock, buf);
    failed = !WriteAll(pcm, buf, kBlock);
    pos += kBlock;
  }
  bool play_out = !look.quit && !failed;
  if (play_out) {
    // Wait on the schedule for what the device still holds, then drop: never drain.
    int64_t left = pos - NowSample();
    if (left > 0) std::this_thread::sleep_for(std::chrono::microseconds(
        SamplesToUs(std::min<int64_t>(left, kWavRate / 4)) + 5000));
  }
  snd_pcm_drop(pcm);
  snd_pcm_close(pcm);
}

}  // namespace

const char* AudioBackend() { return "ALSA"; }

void AudioStart(std::chrono::steady_clock::time_point epoch) {
  audio_epoch = epoch;
  open_done = open_abandoned = false;
  audio_thread = std::thread(AudioLoop);
}

void AudioFinish(bool wait) {
  if (!audio_thread.joinable()) return;
  {
    std::unique_lock<std::mutex> lock(open_mutex);
    if (!open_cv.wait_for(lock, std::chrono::milliseconds(300), [] { return open_done; })) {
      open_abandoned = true;
      lock.unlock();
      audio_thread.detach();
      return;
    }
  }
  PlayerOutputEnd(wait);
  audio_thread.join();
}

#else  // no audio library: the player keeps its timing in silence

const char* AudioBackend() { return nullptr; }
void AudioStart(std::chrono::steady_clock::time_point) {}
void AudioFinish(bool) {}

#endif
