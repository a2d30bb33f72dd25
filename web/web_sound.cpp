// The speaker of the web host: the tone queue on the page's clock, each change of what will
// sound handed to the page (Web Audio), and the --wav file under Node.js.
#include <emscripten.h>

#include <vector>

#include "console/tone_units.h"
#include "console/tones.h"
#include "run/key_input.h"
#include "run/wav.h"
#include "web/web.h"

// From unit `from` on, what will sound: count spans of three numbers (hz, start, end in
// player units since the run began, at `epoch` on the page's clock in milliseconds). The
// page replaces what it had scheduled from there.
EM_JS(void, web_tones, (double epoch, double from, const double* spans, int count), {
  if (!Module.rgsPage) return;
  var list = [];
  for (var i = 0; i < count; i++) {
    var p = spans / 8 + 3 * i;
    list.push({hz: HEAPF64[p], start: HEAPF64[p + 1], end: HEAPF64[p + 2]});
  }
  Module.rgsPage.tones(epoch, from, list);
});

namespace {

int64_t epoch_ns = 0;
ToneSchedule schedule;
std::vector<ToneSpan> played;  // every tone that has sounded, for the WAV file
std::FILE* wav_file = nullptr;
std::string wav_name;
bool finished = false;

int64_t NowUnits() { return NsToUnit(WebNowNs() - epoch_ns); }

double EpochMs() { return static_cast<double>(epoch_ns) / 1e6; }

void Advance(int64_t now) {
  ToneAdvance(schedule, now, played);
  // Only a WAV file needs the tones that are over.
  if (!wav_file && played.size() > 1) played.erase(played.begin(), played.end() - 1);
}

void Tell(int64_t from) {
  if (!web_page) return;
  std::vector<ToneSpan> ahead;
  ToneForecast(schedule, played, from, ahead);
  std::vector<double> flat;
  for (const ToneSpan& s : ahead) {
    flat.push_back(s.hz);
    flat.push_back(static_cast<double>(s.start));
    flat.push_back(static_cast<double>(s.end));
  }
  web_tones(EpochMs(), static_cast<double>(from), flat.data(), static_cast<int>(ahead.size()));
}

// Waits until the clock reaches `unit` (in a page a Ctrl+C ends the run meanwhile).
void WaitForUnit(int64_t unit) {
  for (;;) {
    int64_t left = unit - NowUnits();
    if (left <= 0) return;
    WebWait(UnitToNsUp(left) + 1000);
    KeyInputInterrupts();
  }
}

}  // namespace

void WebSoundStart(std::FILE* wav, const char* wav_path) {
  epoch_ns = WebNowNs();
  wav_file = wav;
  if (wav) wav_name = wav_path;
}

void WebToneQueue(int hz, int ticks) {
  Advance(NowUnits());
  if (!ToneHasRoom(schedule)) {
    host.display_sync();  // about to wait for room: show the screen first
    while (!ToneHasRoom(schedule)) {
      WaitForUnit(schedule.current.end);
      Advance(NowUnits());
    }
  }
  int64_t now = NowUnits();
  ToneAppend(schedule, {hz, ticks, now});
  Advance(now);
  Tell(now);
}

// Silence from the next tick, waited for as the player does: the page is told at once.
void WebToneStop() {
  int64_t at = NextTick(NowUnits());
  if (web_page) web_tones(EpochMs(), static_cast<double>(at), nullptr, 0);
  WaitForUnit(at);
  Advance(at);
  ToneDrop(schedule, at, played);
}

void WebSoundFinish(bool wait, bool keep) {
  if (finished) return;
  finished = true;
  int64_t end = NowUnits();
  if (wait) {
    host.display_sync();
    Advance(end);
    while (!ToneIdle(schedule)) {
      WaitForUnit(schedule.current.end);
      Advance(NowUnits());
    }
    end = NowUnits();
  } else {
    // Cut off now: what was still to sound is dropped.
    Advance(end);
    ToneDrop(schedule, end, played);
    Tell(end);
  }
  if (!played.empty() && played.back().end > end) end = played.back().end;
  if (!wav_file) return;
  std::FILE* f = wav_file;
  wav_file = nullptr;
  WavFinish(f, wav_name, keep, played, end);
}
