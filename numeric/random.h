// The one random-number generator: a linear congruential sequence modulo 2^32.
#pragma once
#include <cstdint>

// The generator's state; the same start value on every run.
extern uint32_t RandomState;
constexpr uint32_t kRandomStart = 4294967295u;

// Advances RandomState once and returns its upper 31 bits scaled into 0..1.
float DrawRandom();

// Advances RandomState as far as `count` draws would, without drawing them one by one.
void SkipDraws(uint64_t count);
