// WordOf by scanning the text, and the first reading of a word's number.
#include "core/words.h"

#include <optional>

#include "core/number_reader.h"

namespace {

// Word j (1 <= j <= its blank count) of a text that ends in a blank: after the (j-1)-th blank,
// before the j-th.
std::string_view ScanWord(std::string_view t, size_t j) {
  size_t start = 0;
  for (size_t k = 1; k < j; ++k) start = t.find(' ', start) + 1;
  size_t end = t.find(' ', start);
  return t.substr(start, end - start);
}

}  // namespace

std::string_view WordOfScanned(int n) {
  Statement& s = StatementText;
  if (n == 1) {
    std::string_view t = s.view();
    return t.substr(0, t.find(' '));
  }
  s.len = s.length_with_blank;
  std::string_view t = s.view();
  size_t blanks = 0;
  for (char ch : t) blanks += ch == ' ';
  size_t j = WrapWord(static_cast<size_t>(n), blanks);
  if (j == 0) Raise(ErrorCode::kIllegalFunctionCall);
  return ScanWord(t, j);
}

float NumberWordSlow(int n) {
  std::string_view w = WordOf(n);
  DecodedLine* c = StatementText.code;
  if (!c || n < 2) return ReadNumber(w);
  size_t j = WrapWord(static_cast<size_t>(n), c->blanks);
  if (j == 0 || j > DecodedLine::kWords) return ReadNumber(w);
  if (c->number_read[j] == NumberRead::kNotYet) {
    std::optional<float> number = ProbeNumber(w);
    c->number[j] = number.value_or(0.0f);
    c->number_read[j] = number ? NumberRead::kRead : NumberRead::kTooLarge;
  }
  if (c->number_read[j] == NumberRead::kTooLarge) Raise(ErrorCode::kOverflow);  // the reading's only error
  return c->number[j];
}
