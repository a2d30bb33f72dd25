// WHILE with its DO marker line, and FOR/NEXT counting a numeric register up by 1.
#include <string_view>

#include "control/label_search.h"
#include "core/commands.h"
#include "core/linecode.h"
#include "core/number_reader.h"
#include "core/state.h"
#include "core/words.h"

void CmdWhile() {
  std::string_view name = WordOf(2);
  float value = NumberWord(3);
  int r = NumRegOf(name);
  // Equal: the body follows. The label is taken only when the loop ends, so a WHILE
  // without one fails only then.
  if (r < 0 || reg.num[r] == value) return;
  LabelSearch("DO", WordOf(4), MatchRule::kWholeLine);
}

void CmdFor() {
  // Word 1 is "FOR" glued to the label; only NEXT looks at it, in the file.
  std::string_view name = WordOf(2);
  float start = NumberWord(3);
  int r = NumRegOf(name);
  // The register is set before the end value is taken, so a missing end value fails after it.
  if (r >= 0) reg.num[r] = start;
  float end = NumberWord(4);
  if (r >= 0) reg.limit[r] = end;
}

namespace {

// NEXT with both of its words there, its register word looked up once.
void PreparedNext() {
  Statement& s = StatementText;
  s.len = s.length_with_blank;
  const LineCode* c = s.code;
  if (int r = c->fast_reg; r >= 0) {
    if (reg.limit[r] == reg.num[r]) return;
    reg.num[r] = reg.num[r] + 1.0f;
  }
  LabelSearch("FOR", c->Word(2), MatchRule::kFirstFive);
}

}  // namespace

Handler PrepareNext(LineCode& c) {
  if (c.blanks < 3) return nullptr;  // a missing word: error 5 on the general path
  c.fast_reg = static_cast<int8_t>(NumRegOf(c.Word(3)));
  return PreparedNext;
}

void CmdNext() {
  std::string_view label = WordOf(2);
  int r = NumRegOf(WordOf(3));
  // The test comes before the increment: the body has run with the limit itself.
  if (r >= 0 && reg.limit[r] == reg.num[r]) return;
  // Single-precision addition; from 16777216 on adding 1 changes nothing.
  if (r >= 0) reg.num[r] = reg.num[r] + 1.0f;
  LabelSearch("FOR", label, MatchRule::kFirstFive);
}
