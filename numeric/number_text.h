// NumberText: the one text form of a single-precision value.
#pragma once
#include <string>

// A sign character ("-" or a blank) and at most seven significant digits, in fixed
// notation when that needs at most seven digits either side of the point, otherwise
// in exponent notation. Infinities and not-a-number values raise error 6.
std::string NumberText(float v);
