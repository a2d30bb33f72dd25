// NumberField: the number that GETNUM takes out of a typed line.
#pragma once
#include <string_view>

#include "contract/extended.h"

// Leading blanks, tabs and line feeds are skipped. "&H", "&O", "&Q", "&B" (either case)
// or a bare "&" start a 16-bit whole number in base 16, 8 or 2, taken as signed; no
// digit, or a value past 65535, gives 0. Otherwise a decimal number with an optional
// sign, one point and an exponent (E or D, capped at 9999) is read up to the first
// character that does not fit; no digit gives 0. The result is in the extended format:
// magnitudes of 10^4932 and more give +-2^127, those below 10^-4933 give 0.
Extended NumberField(std::string_view line);
