// WHILE with its DO marker line, and FOR/NEXT counting a numeric register up by 1.
#include <string_view>

#include "control/label_search.h"
#include "core/commands.h"
#include "core/decoded_line.h"
#include "core/number_reader.h"
#include "core/state.h"
#include "core/words.h"

namespace {

constexpr const Jump& kWhile = JumpOf(CmdWhile);
constexpr const Jump& kNext = JumpOf(CmdNext);

struct NextOperands {
  std::string_view label;
  int r;  // the numeric register of word 3, or -1
};

NextOperands TakeNext() {
  std::string_view label = WordOf(kNext.label_word);
  return {label, NumRegOf(WordOf(3))};
}

// A prepared NEXT has both of its words, its register word looked up once.
NextOperands HeldNext() {
  const DecodedLine& c = PreparedLine();
  return {c.Word(kNext.label_word), c.fast_reg};
}

template <NextOperands (*Operands)()>
void Next() {
  NextOperands o = Operands();
  // The test comes before the increment: the body has run with the limit itself.
  if (o.r >= 0 && reg.limit[o.r] == reg.num[o.r]) return;
  // Single-precision addition; from 16777216 on adding 1 changes nothing.
  if (o.r >= 0) reg.num[o.r] = reg.num[o.r] + 1.0f;
  LabelSearch(kNext, o.label);
}

}  // namespace

void CmdWhile() {
  std::string_view name = WordOf(2);
  float value = NumberWord(3);
  int r = NumRegOf(name);
  // Equal: the body follows. The label is taken only when the loop ends, so a WHILE
  // without one fails only then.
  if (r < 0 || reg.num[r] == value) return;
  LabelSearch(kWhile, WordOf(kWhile.label_word));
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

void CmdNext() { Next<TakeNext>(); }

void PreparedNext() { Next<HeldNext>(); }

Handler PrepareNext(DecodedLine& c) {
  if (c.blanks < 3) return nullptr;  // a missing word: error 5 on the general path
  c.fast_reg = static_cast<int8_t>(NumRegOf(c.Word(3)));
  return PreparedNext;
}
