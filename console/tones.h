// The tone queue and its background player: which tone sounds when, in 32nds of a clock tick.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

constexpr int kToneQueueMax = 32;
// The player's time unit is 1/32 of the PC timer tick (see console/tone_units.h).
constexpr int64_t kUnitsPerTick = 32;

struct Tone {
  int hz = 0;
  int ticks = 0;
  int64_t queued = 0;  // unit at which it was queued: it never starts earlier
};

// A tone as it sounds: from unit `start` up to (not including) unit `end`.
struct ToneSpan {
  int hz = 0;
  int64_t start = 0, end = 0;
  bool operator==(const ToneSpan&) const = default;
};

struct ToneSchedule {
  Tone waiting[kToneQueueMax];  // a ring, oldest at head
  int head = 0, count = 0;
  bool sounding = false;
  ToneSpan current;  // the sounding tone, or the last one that sounded
};

bool ToneHasRoom(const ToneSchedule& s);
bool ToneIdle(const ToneSchedule& s);  // nothing sounding, nothing waiting
void ToneAppend(ToneSchedule& s, Tone t);  // the caller has made sure there is room
// Brings the schedule up to unit `now`: a tone whose time is over ends, and the next one
// starts at that very unit (back to back), or at the unit it was queued after silence.
// Each tone that starts is appended to `played`.
void ToneAdvance(ToneSchedule& s, int64_t now, std::vector<ToneSpan>& played);
// Silence from unit `at` on: the sounding tone is cut there, every waiting tone dropped.
// The schedule must have been advanced to `at`.
void ToneDrop(ToneSchedule& s, int64_t at, std::vector<ToneSpan>& played);
// The first tick boundary after unit `now`.
int64_t NextTick(int64_t now);
// What will sound from unit `from` on if nothing is stopped: the tail of `played` and the
// waiting tones chained after it. Used by an output that renders ahead of the clock.
void ToneForecast(const ToneSchedule& s, const std::vector<ToneSpan>& played, int64_t from,
                  std::vector<ToneSpan>& out);

// The clock the player runs on: the monotonic clock, or a fake one in tests.
struct ToneClock {
  int64_t (*now)();  // units since the run began
  // Waits on cv (lock held) until the clock reaches `unit` or cv is notified; `unit` < 0
  // waits for a notification only. May return early: callers check again.
  void (*wait)(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, int64_t unit);
};

// The queue shared by the interpreter and the player thread (and read by the outputs).
struct TonePlayer {
  std::mutex mutex;
  std::condition_variable cv;    // notified on every change of the fields below
  ToneSchedule schedule;
  std::vector<ToneSpan> played;  // every tone that has sounded, in order; the last may still sound
  int64_t stop_at = -1;          // a stop asked for, at this unit
  uint64_t stops = 0;            // stops done, so an output can throw away what it rendered ahead
  uint64_t changes = 0;          // notifications so far, so an output's wait misses none
  bool running = false, quit = false;
  // The end asked of an output thread (PlayerOutputEnd): play out what is scheduled, or stop at once.
  bool output_finish = false, output_quit = false;
  ToneClock clock{};
  std::thread thread;
};

extern TonePlayer player;

void PlayerStart(ToneClock clock);  // idle until the first tone is queued
bool PlayerFull();                  // true when queueing now would wait
void PlayerQueue(int hz, int ticks);  // waits only while 32 tones are waiting
// The interpreter's waits, taken in slices so that the host can look at signals and keys
// between them: each returns true once the condition holds, false when `units` have
// passed first.
bool PlayerWaitRoom(int64_t units);  // queueing would not wait
bool PlayerWaitDone(int64_t units);  // the last tone has ended and no stop is pending
void PlayerStop();                  // at the next tick: silence, every tone dropped

// For an output that renders the tones a little ahead of the clock on a thread of its own
// (an audio device): the player's lock stays inside these calls.
struct PlayerLook {
  uint64_t stops = 0;    // stops done so far
  uint64_t changes = 0;  // for PlayerOutputWait: a change after this look ends the wait at once
  bool finish = false;   // the output is to play out what is scheduled, then end
  bool quit = false;     // the output is to end at once
};
PlayerLook PlayerOutputLook();
// The tones that sound from `unit` on (ToneForecast of the schedule as it is now).
void PlayerOutputForecast(int64_t unit, std::vector<ToneSpan>& spans);
// Waits until the player changes after `look`, or `timeout_us` microseconds (-1: no limit).
void PlayerOutputWait(const PlayerLook& look, int64_t timeout_us);
// Asks the output thread to end: after playing out what is scheduled (`finish`), or at once.
void PlayerOutputEnd(bool finish);

// Ends the player: waits until the last tone has ended (when `wait`), otherwise cuts it
// off now. Returns the unit at which the run's sound ends.
int64_t PlayerFinish(bool wait);
