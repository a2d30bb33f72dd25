// The tone schedule and the player thread, on a fake clock.
#include "console/tones.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include <ostream>

void PrintTo(const ToneSpan& t, std::ostream* os) {
  *os << "{" << t.hz << " Hz, " << t.start << ".." << t.end << "}";
}

namespace {

struct Queued {
  int hz, ticks;
  int64_t at;  // unit at which the tone is queued
};

struct ScheduleCase {
  const char* name;
  std::vector<Queued> tones;     // queued in this order, each once the clock reaches its unit
  std::vector<int64_t> wakes;    // the units at which the player looks at the clock
  std::vector<ToneSpan> expect;  // what sounded
};

TEST(ToneSchedule, PlaysInOrderBackToBack) {
  const ScheduleCase cases[] = {
      {"three at once follow each other with no gap",
       {{467, 6, 0}, {533, 6, 0}, {600, 6, 0}},
       {0, 192, 384, 576},
       {{467, 0, 192}, {533, 192, 384}, {600, 384, 576}}},
      {"a late wake does not move the next tone",
       {{400, 10, 0}, {500, 1, 0}},
       {0, 1000},
       {{400, 0, 320}, {500, 320, 352}}},
      {"a tone queued while another sounds waits for its end",
       {{400, 10, 0}, {500, 2, 100}},
       {0, 100, 330},
       {{400, 0, 320}, {500, 320, 384}}},
      {"after silence a tone starts when it was queued",
       {{400, 10, 0}, {500, 2, 450}},
       {0, 400, 460},
       {{400, 0, 320}, {500, 450, 514}}},
      {"a player that wakes late after silence still starts at the queueing unit",
       {{400, 1, 0}, {500, 1, 40}},
       {0, 100},
       {{400, 0, 32}, {500, 40, 72}}},
  };
  for (const ScheduleCase& c : cases) {
    SCOPED_TRACE(c.name);
    ToneSchedule s;
    std::vector<ToneSpan> played;
    size_t next = 0;
    for (int64_t now : c.wakes) {
      while (next < c.tones.size() && c.tones[next].at <= now) {
        ASSERT_TRUE(ToneHasRoom(s));
        ToneAppend(s, {c.tones[next].hz, c.tones[next].ticks, c.tones[next].at});
        ++next;
      }
      ToneAdvance(s, now, played);
    }
    EXPECT_EQ(played, c.expect);
  }
}

TEST(ToneSchedule, HoldsThirtyTwoWaitingBesideTheSoundingOne) {
  ToneSchedule s;
  std::vector<ToneSpan> played;
  ToneAppend(s, {400, 10, 0});
  ToneAdvance(s, 0, played);  // the first one sounds and leaves the queue
  for (int i = 0; i < kToneQueueMax; ++i) {
    ASSERT_TRUE(ToneHasRoom(s)) << i;
    ToneAppend(s, {401 + i, 1, 0});
  }
  EXPECT_FALSE(ToneHasRoom(s));
  ToneAdvance(s, 319, played);
  EXPECT_FALSE(ToneHasRoom(s));
  ToneAdvance(s, 320, played);
  EXPECT_TRUE(ToneHasRoom(s));
  ASSERT_EQ(played.size(), 2u);
  EXPECT_EQ(played[1], (ToneSpan{401, 320, 352}));
  // The ring keeps the order across its wrap-around.
  ToneAppend(s, {999, 1, 320});
  ToneAdvance(s, 10000, played);
  ASSERT_EQ(played.size(), 34u);
  for (size_t i = 1; i < played.size(); ++i) EXPECT_EQ(played[i].start, played[i - 1].end) << i;
  EXPECT_EQ(played.back().hz, 999);
  EXPECT_TRUE(ToneIdle(s));
}

TEST(ToneSchedule, DropCutsTheSoundingToneAndEmptiesTheQueue) {
  struct Case {
    const char* name;
    int64_t advance_to, drop_at;
    std::vector<ToneSpan> expect;
  };
  const Case cases[] = {
      {"cut in the middle", 10, 32, {{400, 0, 32}}},
      {"the next tone starting exactly at the cut leaves no trace", 320, 320, {{400, 0, 320}}},
      {"cut inside the second tone", 330, 352, {{400, 0, 320}, {500, 320, 352}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ToneSchedule s;
    std::vector<ToneSpan> played;
    ToneAppend(s, {400, 10, 0});
    ToneAppend(s, {500, 10, 0});
    ToneAppend(s, {600, 10, 0});
    ToneAdvance(s, c.advance_to, played);
    ToneDrop(s, c.drop_at, played);
    EXPECT_EQ(played, c.expect);
    EXPECT_TRUE(ToneIdle(s));
    ToneAdvance(s, 5000, played);
    EXPECT_EQ(played, c.expect);  // nothing left to sound
    // A tone queued after the cut starts when queued, not when the cut tone would have ended.
    ToneAppend(s, {700, 1, c.drop_at + 8});
    ToneAdvance(s, 5000, played);
    EXPECT_EQ(played.back(), (ToneSpan{700, c.drop_at + 8, c.drop_at + 40}));
  }
}

TEST(ToneSchedule, NextTickIsTheFollowingBoundary) {
  const int64_t cases[][2] = {{0, 32}, {1, 32}, {31, 32}, {32, 64}, {100, 128}};
  for (const auto& c : cases) EXPECT_EQ(NextTick(c[0]), c[1]) << c[0];
}

TEST(ToneSchedule, ForecastChainsTheWaitingTones) {
  ToneSchedule s;
  std::vector<ToneSpan> played, out;
  ToneAppend(s, {400, 10, 0});
  ToneAppend(s, {500, 2, 0});
  ToneAppend(s, {600, 1, 0});
  ToneAdvance(s, 5, played);
  ToneForecast(s, played, 100, out);
  EXPECT_EQ(out, (std::vector<ToneSpan>{{400, 0, 320}, {500, 320, 384}, {600, 384, 416}}));
  ToneForecast(s, played, 320, out);  // the sounding tone is over by then
  EXPECT_EQ(out.front(), (ToneSpan{500, 320, 384}));
}

// The player thread on a clock that moves only when the test says so.
std::atomic<int64_t> fake_now{0};

int64_t FakeNow() { return fake_now.load(); }
void FakeWait(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, int64_t) { cv.wait(lock); }

void SetClock(int64_t unit) {
  std::lock_guard<std::mutex> lock(player.mutex);
  fake_now = unit;
  player.cv.notify_all();
}

// True once `done` has finished, allowing a generous time for the threads to react.
bool Finishes(std::future<void>& done) {
  return done.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
}

// True when `done` is still blocked after a short while.
bool Blocked(std::future<void>& done) {
  return done.wait_for(std::chrono::milliseconds(50)) == std::future_status::timeout;
}

void WaitPlayed(size_t n) {
  for (int i = 0; i < 5000; ++i) {
    {
      std::lock_guard<std::mutex> lock(player.mutex);
      if (player.played.size() >= n) return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  FAIL() << "the player did not start tone " << n;
}

class TonePlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_now = 0;
    PlayerStart({FakeNow, FakeWait});
  }
  void TearDown() override {
    if (player.running) PlayerFinish(false);
  }
};

TEST_F(TonePlayerTest, TheThirtyThirdWaitingToneWaitsForRoom) {
  PlayerQueue(400, 10);
  WaitPlayed(1);
  auto fill = std::async(std::launch::async, [] {
    for (int i = 0; i < kToneQueueMax; ++i) PlayerQueue(500, 1);
  });
  ASSERT_TRUE(Finishes(fill));  // 32 waiting beside the sounding one: no wait
  EXPECT_TRUE(PlayerFull());
  auto extra = std::async(std::launch::async, [] { PlayerQueue(600, 1); });
  EXPECT_TRUE(Blocked(extra));
  SetClock(319);
  EXPECT_TRUE(Blocked(extra));
  SetClock(320);  // the first tone ends and the next one leaves the queue
  ASSERT_TRUE(Finishes(extra));
  std::lock_guard<std::mutex> lock(player.mutex);
  ASSERT_EQ(player.played.size(), 2u);
  EXPECT_EQ(player.played[1].start, 320);
  EXPECT_EQ(player.schedule.count, kToneQueueMax);
}

TEST_F(TonePlayerTest, TheEndOfTheRunWaitsForTheLastTone) {
  PlayerQueue(400, 10);
  PlayerQueue(500, 6);
  int64_t end = -1;
  auto finish = std::async(std::launch::async, [&] { end = PlayerFinish(true); });
  EXPECT_TRUE(Blocked(finish));
  SetClock(320);
  EXPECT_TRUE(Blocked(finish));
  SetClock(511);
  EXPECT_TRUE(Blocked(finish));
  SetClock(515);
  ASSERT_TRUE(Finishes(finish));
  EXPECT_EQ(end, 515);
  EXPECT_EQ(player.played, (std::vector<ToneSpan>{{400, 0, 320}, {500, 320, 512}}));
}

TEST_F(TonePlayerTest, StopWaitsForTheNextTickThenSilences) {
  SetClock(5);
  PlayerQueue(400, 10);
  PlayerQueue(500, 10);
  WaitPlayed(1);
  auto stop = std::async(std::launch::async, [] { PlayerStop(); });
  EXPECT_TRUE(Blocked(stop));
  SetClock(31);
  EXPECT_TRUE(Blocked(stop));
  SetClock(40);
  ASSERT_TRUE(Finishes(stop));
  {
    std::lock_guard<std::mutex> lock(player.mutex);
    EXPECT_EQ(player.played, (std::vector<ToneSpan>{{400, 5, 32}}));
    EXPECT_TRUE(ToneIdle(player.schedule));
  }
  // Tones queued afterwards sound normally, and the end of the run has nothing to wait for
  // but them.
  PlayerQueue(600, 1);
  WaitPlayed(2);
  SetClock(72);
  EXPECT_EQ(PlayerFinish(true), 72);
  EXPECT_EQ(player.played.back(), (ToneSpan{600, 40, 72}));
}

// The interpreter's waits give up after their slice, so the host can look at signals
// between slices, and succeed as soon as their condition holds. The clock moves on beside
// each wait, from `from` to `to` in small steps.
bool WaitWhileTicking(bool (*wait)(int64_t), int64_t units, int64_t from, int64_t to) {
  std::thread ticker([=] {
    for (int64_t t = from; t <= to; t += 5) {
      SetClock(t);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  bool got = wait(units);
  ticker.join();
  return got;
}

TEST_F(TonePlayerTest, SlicedWaitsEndWithTheirSliceOrTheirCondition) {
  PlayerQueue(400, 10);
  WaitPlayed(1);
  for (int i = 0; i < kToneQueueMax; ++i) PlayerQueue(500, 1);
  // The first tone sounds until unit 320: no room before then.
  EXPECT_FALSE(WaitWhileTicking(PlayerWaitRoom, 40, 0, 300));
  EXPECT_TRUE(WaitWhileTicking(PlayerWaitRoom, 100000, 300, 330));
  // The last waiting tone ends at unit 320 + 32 * 32.
  EXPECT_FALSE(WaitWhileTicking(PlayerWaitDone, 40, 330, 1340));
  EXPECT_TRUE(WaitWhileTicking(PlayerWaitDone, 100000, 1340, 1400));
}

TEST_F(TonePlayerTest, EndingWithoutWaitCutsOffNow) {
  PlayerQueue(400, 10);
  PlayerQueue(500, 10);
  WaitPlayed(1);
  SetClock(100);
  EXPECT_EQ(PlayerFinish(false), 100);
  EXPECT_EQ(player.played, (std::vector<ToneSpan>{{400, 0, 100}}));
}

}  // namespace
