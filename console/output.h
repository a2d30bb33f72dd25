// Console output commands and TextOperand, the word-or-register rule for texts.
#pragma once
#include <string>
#include <string_view>

// A word that names a string register stands for its text; tried for a, then b, then
// c on the value left by the test before, so a register holding "c" chains on.
std::string TextOperand(std::string_view word);
