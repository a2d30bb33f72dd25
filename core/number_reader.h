// ReadNumber: the interpreter's own lenient reader for numeric operands.
#pragma once
#include <optional>
#include <string_view>

#include "contract/extended.h"

// Reads a text as a single-precision number, right to left, every character a digit
// position (a non-digit repeats the digit examined before it). Raises error 6 when a
// power of ten or a running sum exceeds the single-precision range.
float ReadNumber(std::string_view text);
// The same reading for a caller that only asks whether the text is a number: no value
// (and nothing raised) where ReadNumber raises error 6.
std::optional<float> ProbeNumber(std::string_view text);

// 10^k (k >= 1) in the extended format by the binary method, rounding every product.
Extended PowerOfTen(unsigned k);
