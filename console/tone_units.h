// The tone player's unit and its conversions to nanoseconds and to sound samples.
#pragma once
#include <cstdint>

// One unit is 1/32 of the PC timer tick (65536/1193182 s), that is 2048/1193182 s =
// 1024/596591 s. Every conversion is split into quotient and remainder so the products
// stay in range for any run length.
constexpr int64_t kUnitSecondsNum = 1024, kUnitSecondsDen = 596591;
constexpr int kSampleRate = 44100;  // the samples per second of every rendering of the tones

namespace tone_units {
constexpr int64_t kNsNum = kUnitSecondsNum * 1000000000, kNsDen = kUnitSecondsDen;  // ns per unit
constexpr int64_t kSampleNum = kUnitSecondsNum * kSampleRate, kSampleDen = kUnitSecondsDen;  // samples per unit
}  // namespace tone_units

// The unit that holds nanosecond `ns` (rounded down).
constexpr int64_t NsToUnit(int64_t ns) {
  using namespace tone_units;
  return ns / kNsNum * kNsDen + ns % kNsNum * kNsDen / kNsNum;
}

// The first nanosecond at which the clock has reached `unit` (rounded up); a unit past
// the range of nanoseconds gives the largest count.
constexpr int64_t UnitToNsUp(int64_t unit) {
  using namespace tone_units;
  if (unit > NsToUnit(INT64_MAX)) return INT64_MAX;
  return unit / kNsDen * kNsNum + (unit % kNsDen * kNsNum + kNsDen - 1) / kNsDen;
}

// The sample nearest to the start of a unit.
constexpr int64_t UnitToSample(int64_t unit) {
  using namespace tone_units;
  return unit / kSampleDen * kSampleNum + (unit % kSampleDen * kSampleNum + kSampleDen / 2) / kSampleDen;
}

// The unit that holds a sample (the inverse of UnitToSample, rounded down).
constexpr int64_t SampleToUnit(int64_t s) {
  using namespace tone_units;
  return s / kSampleNum * kSampleDen + s % kSampleNum * kSampleDen / kSampleNum;
}

// The sample that holds nanosecond `ns` (rounded down).
constexpr int64_t NsToSample(int64_t ns) {
  return ns / 1000000000 * kSampleRate + ns % 1000000000 * kSampleRate / 1000000000;
}

// The microseconds that `n` samples last (rounded down), for waits on an output device.
constexpr int64_t SamplesToUs(int64_t n) { return n * 1000000 / kSampleRate; }

static_assert(tone_units::kNsNum == 1024000000000 && tone_units::kSampleNum == 45158400);
// The last unit in range converts without overflow (a constant expression cannot overflow).
static_assert(UnitToNsUp(NsToUnit(INT64_MAX)) > INT64_MAX - tone_units::kNsNum);
