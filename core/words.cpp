// WordOf with its appended blank and wrap-around numbering, and register names.
#include "core/words.h"

#include "core/error.h"
#include "core/linecode.h"
#include "core/number_reader.h"
#include "core/state.h"

namespace {

// Word j (1 <= j <= m) of a text that ends in a blank: after the (j-1)-th blank,
// before the j-th.
std::string_view ScanWord(std::string_view t, size_t j) {
  size_t start = 0;
  for (size_t k = 1; k < j; ++k) start = t.find(' ', start) + 1;
  size_t end = t.find(' ', start);
  return t.substr(start, end - start);
}

size_t Blanks(std::string_view t) {
  size_t m = 0;
  for (char c : t) m += c == ' ';
  return m;
}

// The word number that n comes to, once the blank is appended: the chained blank
// positions repeat with period m + 1, and 0 stands for the word past the last.
size_t WrapWord(int n, size_t m) { return static_cast<size_t>(n) % (m + 1); }

}  // namespace

std::string_view WordOf(int n) {
  Statement& s = StatementText;
  if (n == 1) {
    std::string_view t = s.view();
    if (const LineCode* c = s.code) return t.substr(0, c->size[1]);
    return t.substr(0, t.find(' '));
  }
  s.len = s.full;  // the appended blank, when the text did not end in one
  std::string_view t = s.view();
  if (const LineCode* c = s.code) {
    size_t j = WrapWord(n, c->m);
    if (j == 0) Raise(5);
    if (j <= LineCode::kWords) return t.substr(c->start[j], c->size[j]);
    return ScanWord(t, j);
  }
  size_t j = WrapWord(n, Blanks(t));
  if (j == 0) Raise(5);
  return ScanWord(t, j);
}

float NumberWord(int n) {
  std::string_view w = WordOf(n);
  LineCode* c = StatementText.code;
  if (!c || n < 2) return ReadNumber(w);
  size_t j = WrapWord(n, c->m);
  if (j == 0 || j > LineCode::kWords) return ReadNumber(w);
  if (c->number_state[j] == 0) {
    try {
      c->number[j] = ReadNumber(w);
      c->number_state[j] = 1;
    } catch (const RunError& e) {
      c->number_state[j] = static_cast<int8_t>(e.code);
    }
  }
  if (c->number_state[j] != 1) Raise(c->number_state[j]);
  return c->number[j];
}

std::string_view TextFrom(size_t pos) {
  std::string_view t = StatementText.view();
  if (pos < 1 || pos > t.size()) return {};
  return t.substr(pos - 1);
}

int NumRegOf(std::string_view w) {
  if (w.size() == 1 && w[0] >= '0' && w[0] <= '9') return w[0] - '0';
  return -1;
}

int StrRegOf(std::string_view w) {
  if (w.size() != 1) return -1;
  switch (w[0]) {
    case 'a': case 'A': return 0;
    case 'b': case 'B': return 1;
    case 'c': case 'C': return 2;
    default: return -1;
  }
}
