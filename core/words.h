// Statement words: WordOf, fixed-position operands and the register selection rules.
#pragma once
#include <string_view>

// The n-th blank-separated word of StatementText (n >= 1). For n >= 2 one blank is
// first appended to StatementText when it does not end in one; the word just past
// the last raises error 5, and higher numbers wrap around to word 1.
// The view stays valid until the next statement is read.
std::string_view WordOf(int n);

// ReadNumber(WordOf(n)), remembered for the line when the script is held in memory.
float NumberWord(int n);

// StatementText from 1-based position pos to its end; empty when pos is past the end.
std::string_view TextFrom(size_t pos);

// Numeric register by name: "1".."9","0" -> index 0..9 (the digit); -1 for any other word.
int NumRegOf(std::string_view word);
// String register by name: a/A, b/B, c/C -> 0..2; -1 for any other word.
int StrRegOf(std::string_view word);
