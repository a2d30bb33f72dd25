// WordOf with its appended blank and wrap-around numbering, and register names.
#include "core/words.h"

#include "core/error.h"
#include "core/state.h"

std::string_view WordOf(int n) {
  std::string& t = StatementText;
  if (n == 1) {
    size_t p = t.find(' ');
    return std::string_view(t).substr(0, p == std::string::npos ? t.size() : p);
  }
  if (t.empty() || t.back() != ' ') t.push_back(' ');
  // The chained blank positions repeat with period m + 1, m being the blank count.
  size_t m = 0;
  for (char c : t) m += c == ' ';
  size_t j = static_cast<size_t>(n) % (m + 1);
  if (j == 0) Raise(5);
  // Word j runs from after the (j-1)-th blank to before the j-th blank.
  size_t start = 0;
  for (size_t k = 1; k < j; ++k) start = t.find(' ', start) + 1;
  size_t end = t.find(' ', start);
  return std::string_view(t).substr(start, end - start);
}

std::string_view TextFrom(size_t pos) {
  const std::string& t = StatementText;
  if (pos < 1 || pos > t.size()) return {};
  return std::string_view(t).substr(pos - 1);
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
