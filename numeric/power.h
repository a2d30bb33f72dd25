// Power: a register raised to a literal exponent, as EXP computes it.
#pragma once
#include <cstdint>

#include "contract/extended.h"

// b to the power x in the extended format, not yet rounded to single. Raises error 5
// for a not-a-number base and for a negative base with an exponent it cannot take,
// and error 6 when a square-and-multiply product leaves the extended range.
Extended Power(float b, float x);
