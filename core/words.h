// Statement words: WordOf, fixed-position operands and the register selection rules.
#pragma once
#include <string_view>

#include "contract/errors.h"
#include "core/decoded_line.h"
#include "core/state.h"

// The word number that n comes to once the blank is appended: the chained blank
// positions repeat with period blanks + 1, and 0 stands for the word past the last
// (the missing operand).
inline size_t WrapWord(size_t n, size_t blanks) {
  while (n > blanks) n -= blanks + 1;
  return n;
}

std::string_view WordOfScanned(int n);
float NumberWordSlow(int n);

// The n-th blank-separated word of StatementText (n >= 1). For n >= 2 one blank is
// first appended to StatementText when it does not end in one; the word just past
// the last raises error 5, and higher numbers wrap around to word 1.
// The view stays valid until the next statement is read.
inline std::string_view WordOf(int n) {
  Statement& s = StatementText;
  const DecodedLine* c = s.code;
  if (!c) return WordOfScanned(n);
  if (n == 1) return {s.text, c->size[1]};
  s.len = s.length_with_blank;  // the appended blank, when the text did not end in one
  size_t j = WrapWord(static_cast<size_t>(n), c->blanks);
  if (j == 0) Raise(ErrorCode::kIllegalFunctionCall);
  if (j > DecodedLine::kWords) return WordOfScanned(n);
  return {s.text + c->start[j], c->size[j]};
}

// ReadNumber(WordOf(n)), remembered for the line when the script is held in memory.
inline float NumberWord(int n) {
  Statement& s = StatementText;
  if (DecodedLine* c = s.code; c && n >= 2) {
    s.len = s.length_with_blank;  // what WordOf(n) would do
    size_t j = WrapWord(static_cast<size_t>(n), c->blanks);
    if (j != 0 && j <= DecodedLine::kWords && c->number_read[j] == NumberRead::kRead) return c->number[j];
  }
  return NumberWordSlow(n);  // first reading, a missing word, a scanned text
}

// The decoded line of a prepared form, which holds its operands worked out once. Taking
// its operand words would have appended the blank, so the statement gets it here, as
// the general handler's WordOf calls give it.
inline const DecodedLine& PreparedLine() {
  Statement& s = StatementText;
  s.len = s.length_with_blank;
  return *s.code;
}

// StatementText from 1-based position pos to its end; empty when pos is past the end.
inline std::string_view TextFrom(size_t pos) {
  const Statement& s = StatementText;
  if (pos < 1 || pos > s.len) return {};
  return {s.text + pos - 1, s.len - (pos - 1)};
}

// Numeric register by name: "1".."9","0" -> index 0..9 (the digit); -1 for any other word.
inline int NumRegOf(std::string_view w) {
  if (w.size() == 1 && w[0] >= '0' && w[0] <= '9') return w[0] - '0';
  return -1;
}
// Numeric register by number, as IF reads its register operand: 1 to 9 select those
// registers, 0 and 10 register 0; -1 for any other number.
inline int NumRegByNumber(float n) {
  if (n == 0.0f) n = 10.0f;  // negative zero too
  // Exactly one of the whole numbers 1 to 10 (a not-a-number value fails the range test).
  if (!(n >= 1.0f && n <= 10.0f)) return -1;
  int k = static_cast<int>(n);
  return static_cast<float>(k) == n ? k % 10 : -1;
}
// String register by name: a/A, b/B, c/C -> 0..2; -1 for any other word.
inline int StrRegOf(std::string_view w) {
  if (w.size() != 1) return -1;
  switch (w[0]) {
    case 'a': case 'A': return 0;
    case 'b': case 'B': return 1;
    case 'c': case 'C': return 2;
    default: return -1;
  }
}
