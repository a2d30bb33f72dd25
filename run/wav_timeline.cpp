// The script's own timeline for the WAV file: the tone schedule run on a clock that only
// DELAY, the tone queue and the stop before EXEC move, around the host's own speaker.
#include "run/wav_timeline.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "console/tone_units.h"
#include "console/tones.h"
#include "contract/host.h"
#include "run/wav.h"

namespace {

struct Timeline {
  ToneSchedule schedule;
  std::vector<ToneSpan> played;  // every tone that has sounded on this clock, in order
  int64_t ns = 0;                // the script's clock
  // A wait of the host in progress: on this clock from `from` to `to`, begun at
  // `host_start` on the host's clock.
  bool waiting = false;
  int64_t from = 0, to = 0, host_start = 0;
  std::FILE* wav = nullptr;  // taken when the file is written
  std::string path;
  // The host's own services, which the run still calls.
  void (*tone_queue)(int, int) = nullptr;
  void (*tone_stop)() = nullptr;
  void (*sound_finish)(bool, bool) = nullptr;
  void (*delay)(int64_t) = nullptr;
};

Timeline tl;

int64_t NowUnit() { return NsToUnit(tl.ns); }

void Advance(int64_t unit) { ToneAdvance(tl.schedule, unit, tl.played); }

int64_t SaturatingAdd(int64_t a, int64_t b) { return b > INT64_MAX - a ? INT64_MAX : a + b; }

// Runs the host's own wait while this clock goes from now to `to`. When the run ends
// inside it (a signal), the end finds the clock as far on as the host's clock has got.
template <class HostWait>
void WaitUntil(int64_t to, HostWait host_wait) {
  tl.from = tl.ns;
  tl.to = std::max(to, tl.ns);
  tl.host_start = host.now_ns();
  tl.waiting = true;
  host_wait();
  tl.waiting = false;
  tl.ns = tl.to;
}

int64_t NowOrWithinWait() {
  if (!tl.waiting) return tl.ns;
  return std::min(tl.to, SaturatingAdd(tl.from, std::max<int64_t>(0, host.now_ns() - tl.host_start)));
}

void ToneQueue(int hz, int ticks) {
  Advance(NowUnit());
  // A full queue makes the script wait until the sounding tone ends and the next starts.
  int64_t to = ToneHasRoom(tl.schedule) ? tl.ns : UnitToNsUp(tl.schedule.current.end);
  WaitUntil(to, [&] { tl.tone_queue(hz, ticks); });
  int64_t now = NowUnit();
  Advance(now);
  ToneAppend(tl.schedule, {hz, ticks, now});
  Advance(now);
}

void ToneStop() {
  Advance(NowUnit());
  int64_t at = NextTick(NowUnit());
  WaitUntil(UnitToNsUp(at), [] { tl.tone_stop(); });
  Advance(at);
  ToneDrop(tl.schedule, at, tl.played);
}

void Delay(int64_t ns) {
  int64_t from = tl.ns, started = host.now_ns();
  WaitUntil(SaturatingAdd(tl.ns, ns), [&] { tl.delay(ns); });
  // A DELAY cut short (a Ctrl+S typed in a terminal) lasted only as long as it ran.
  int64_t took = host.now_ns() - started;
  if (took < ns) tl.ns = SaturatingAdd(from, took);
}

void SoundFinish(bool wait, bool keep) {
  if (!tl.wav) {
    tl.sound_finish(wait, keep);
    return;
  }
  int64_t end;
  if (wait) {
    // After STOP: the last queued tone is waited for.
    Advance(NowUnit());
    std::vector<ToneSpan> ahead;
    ToneForecast(tl.schedule, tl.played, NowUnit(), ahead);
    end = ahead.empty() ? NowUnit() : std::max(NowUnit(), ahead.back().end);
    WaitUntil(UnitToNsUp(end), [&] { tl.sound_finish(true, keep); });
    Advance(end);
  } else {
    // Cut off: in the middle of a wait a signal ends the run where this clock had got.
    end = NsToUnit(NowOrWithinWait());
    tl.waiting = false;
    tl.sound_finish(false, keep);
    Advance(end);
    ToneDrop(tl.schedule, end, tl.played);
  }
  if (!tl.played.empty()) end = std::max(end, tl.played.back().end);
  std::FILE* f = tl.wav;
  tl.wav = nullptr;
  WavFinish(f, tl.path, keep, tl.played, end);
}

}  // namespace

void WavTimelineStart(std::FILE* wav, const char* path) {
  tl = Timeline{};
  tl.wav = wav;
  tl.path = path;
  tl.tone_queue = host.tone_queue;
  tl.tone_stop = host.tone_stop;
  tl.sound_finish = host.sound_finish;
  tl.delay = host.delay;
  host.tone_queue = ToneQueue;
  host.tone_stop = ToneStop;
  host.sound_finish = SoundFinish;
  host.delay = Delay;
  host.sound_start(nullptr, path);
}
