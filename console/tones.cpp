// The tone queue and its background player thread, on a clock counted in 32nds of a tick.
#include "console/tones.h"

#include <algorithm>
#include <chrono>

TonePlayer player;

bool ToneHasRoom(const ToneSchedule& s) { return s.count < kToneQueueMax; }

bool ToneIdle(const ToneSchedule& s) { return !s.sounding && s.count == 0; }

void ToneAppend(ToneSchedule& s, Tone t) {
  s.waiting[(s.head + s.count) % kToneQueueMax] = t;
  ++s.count;
}

void ToneAdvance(ToneSchedule& s, int64_t now, std::vector<ToneSpan>& played) {
  for (;;) {
    if (s.sounding) {
      if (s.current.end > now) return;
      s.sounding = false;
    }
    if (s.count == 0) return;
    // The next tone follows the last one with no gap, but never starts before it was
    // queued: the schedule depends on the clock only, not on when this thread woke.
    const Tone& t = s.waiting[s.head];
    int64_t start = std::max(s.current.end, t.queued);
    if (start > now) return;
    s.current = {t.hz, start, start + static_cast<int64_t>(t.ticks) * kUnitsPerTick};
    s.sounding = true;
    s.head = (s.head + 1) % kToneQueueMax;
    --s.count;
    played.push_back(s.current);
  }
}

void ToneDrop(ToneSchedule& s, int64_t at, std::vector<ToneSpan>& played) {
  if (s.sounding) {
    s.current.end = std::min(s.current.end, at);
    ToneSpan& last = played.back();
    last.end = s.current.end;
    if (last.end <= last.start) played.pop_back();
  }
  s.sounding = false;
  s.head = s.count = 0;
}

int64_t NextTick(int64_t now) { return (now / kUnitsPerTick + 1) * kUnitsPerTick; }

void ToneForecast(const ToneSchedule& s, const std::vector<ToneSpan>& played, int64_t from,
                  std::vector<ToneSpan>& out) {
  out.clear();
  size_t i = played.size();
  while (i > 0 && played[i - 1].end > from) --i;
  out.assign(played.begin() + static_cast<std::ptrdiff_t>(i), played.end());
  int64_t at = s.current.end;
  for (int k = 0; k < s.count; ++k) {
    const Tone& t = s.waiting[(s.head + k) % kToneQueueMax];
    int64_t start = std::max(at, t.queued);
    at = start + static_cast<int64_t>(t.ticks) * kUnitsPerTick;
    out.push_back({t.hz, start, at});
  }
}

namespace {

// Every change is told to the waiting threads, and counted for the output's waits.
void Notify(TonePlayer& p) {
  ++p.changes;
  p.cv.notify_all();
}

// The player thread: takes tones when their turn comes and carries out a stop, sleeping
// until the sounding tone ends, the stop is due or something is queued.
void PlayerLoop() {
  TonePlayer& p = player;
  std::unique_lock<std::mutex> lock(p.mutex);
  while (!p.quit) {
    int64_t now = p.clock.now();
    bool stop_due = p.stop_at >= 0 && now >= p.stop_at;
    ToneAdvance(p.schedule, stop_due ? p.stop_at : now, p.played);
    if (stop_due) {
      ToneDrop(p.schedule, p.stop_at, p.played);
      p.stop_at = -1;
      ++p.stops;
    }
    Notify(p);
    int64_t wake = -1;
    if (p.schedule.sounding) wake = p.schedule.current.end;
    else if (p.schedule.count > 0) wake = p.schedule.waiting[p.schedule.head].queued;
    if (p.stop_at >= 0 && (wake < 0 || p.stop_at < wake)) wake = p.stop_at;
    p.clock.wait(p.cv, lock, wake);
  }
}

}  // namespace

void PlayerStart(ToneClock clock) {
  TonePlayer& p = player;
  {
    std::lock_guard<std::mutex> lock(p.mutex);
    p.schedule = ToneSchedule{};
    p.played.clear();
    p.stop_at = -1;
    p.stops = 0;
    p.quit = false;
    p.output_finish = p.output_quit = false;
    p.running = true;
    p.clock = clock;
  }
  p.thread = std::thread(PlayerLoop);
}

bool PlayerFull() {
  std::lock_guard<std::mutex> lock(player.mutex);
  return player.running && !ToneHasRoom(player.schedule);
}

void PlayerQueue(int hz, int ticks) {
  TonePlayer& p = player;
  std::unique_lock<std::mutex> lock(p.mutex);
  if (!p.running) return;
  // The player notifies whenever it takes a tone, so this wait ends when there is room.
  while (!ToneHasRoom(p.schedule)) p.clock.wait(p.cv, lock, -1);
  ToneAppend(p.schedule, {hz, ticks, p.clock.now()});
  Notify(p);
}

namespace {

// Waits with the player running until `done` holds or `units` have passed.
template <class Done>
bool WaitSlice(int64_t units, Done done) {
  TonePlayer& p = player;
  std::unique_lock<std::mutex> lock(p.mutex);
  if (!p.running) return true;
  int64_t until = p.clock.now() + units;
  while (!done(p)) {
    if (p.clock.now() >= until) return false;
    p.clock.wait(p.cv, lock, until);
  }
  return true;
}

}  // namespace

bool PlayerWaitRoom(int64_t units) {
  return WaitSlice(units, [](const TonePlayer& p) { return ToneHasRoom(p.schedule); });
}

bool PlayerWaitDone(int64_t units) {
  return WaitSlice(units, [](const TonePlayer& p) { return ToneIdle(p.schedule) && p.stop_at < 0; });
}

void PlayerStop() {
  TonePlayer& p = player;
  std::unique_lock<std::mutex> lock(p.mutex);
  if (!p.running) return;
  p.stop_at = NextTick(p.clock.now());
  Notify(p);
  while (p.stop_at >= 0) p.clock.wait(p.cv, lock, -1);
}

int64_t PlayerFinish(bool wait) {
  TonePlayer& p = player;
  std::unique_lock<std::mutex> lock(p.mutex);
  if (!p.running) return 0;
  while (wait && (!ToneIdle(p.schedule) || p.stop_at >= 0)) p.clock.wait(p.cv, lock, -1);
  int64_t end = p.clock.now();
  if (!wait) {
    ToneAdvance(p.schedule, end, p.played);
    ToneDrop(p.schedule, end, p.played);
  }
  if (!p.played.empty()) end = std::max(end, p.played.back().end);
  p.quit = true;
  Notify(p);
  lock.unlock();
  p.thread.join();
  lock.lock();
  p.running = false;
  return end;
}

PlayerLook PlayerOutputLook() {
  std::lock_guard<std::mutex> lock(player.mutex);
  return {player.stops, player.changes, player.output_finish, player.output_quit};
}

void PlayerOutputForecast(int64_t unit, std::vector<ToneSpan>& spans) {
  std::lock_guard<std::mutex> lock(player.mutex);
  ToneForecast(player.schedule, player.played, unit, spans);
}

void PlayerOutputWait(const PlayerLook& look, int64_t timeout_us) {
  TonePlayer& p = player;
  std::unique_lock<std::mutex> lock(p.mutex);
  auto changed = [&] { return p.changes != look.changes; };
  if (timeout_us < 0) p.cv.wait(lock, changed);
  else p.cv.wait_for(lock, std::chrono::microseconds(timeout_us), changed);
}

void PlayerOutputEnd(bool finish) {
  TonePlayer& p = player;
  std::lock_guard<std::mutex> lock(p.mutex);
  (finish ? p.output_finish : p.output_quit) = true;
  Notify(p);
}
