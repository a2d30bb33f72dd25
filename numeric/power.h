// Power: a register raised to a literal exponent, as EXP computes it.
#pragma once
#include <cstdint>

#include "numeric/extended.h"

// b to the power x in the extended format, not yet rounded to single. Raises error 5
// for a not-a-number base and for a negative base with an exponent it cannot take,
// and error 6 when a square-and-multiply product leaves the extended range.
Extended Power(float b, float x);

// base^n for n >= 1 by the binary method, left to right: start with base; for each bit
// of n below the leading one, square, then multiply by base if the bit is 1. Every
// product is rounded to the extended format. Once a product has overflowed to an
// infinity every later one is infinite too, so the result says whether any did.
Extended SquareAndMultiply(Extended base, uint32_t n);
