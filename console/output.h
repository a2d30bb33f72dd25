// Console output commands, and the word-or-register rule for texts that SNSDISP and SNSSET share.
#pragma once
#include <string>
#include <string_view>

// A word that names a string register stands for its text; tried for a, then b, then
// c on the value left by the test before, so a register holding "c" chains on.
std::string TextOperand(std::string_view word);

// The operands of SNSDISP and SNSSET, a number between two texts: words 2 to 4 are all
// taken first, then word 2 and word 4 as texts and word 3 as a numeric register.
struct NumberBetweenTexts {
  std::string_view first_word;  // word 2 as written (SNSSET's target)
  std::string prefix, suffix;
  int reg;  // -1 when word 3 names no numeric register
};
NumberBetweenTexts NumberBetweenTextsOperands();

// CURPOS's reading of a coordinate: rounded to a whole number, ties to even; a value
// outside the 16-bit range raises error 6.
int ToInt16(float v);
