// The string register commands: literal texts, register-to-register joins, copies,
// exchanges and the number text of a numeric register.
#include <string>
#include <string_view>
#include <utility>

#include "console/output.h"
#include "core/commands.h"
#include "contract/errors.h"
#include "core/decoded_line.h"
#include "core/state.h"
#include "core/words.h"
#include "numeric/number_text.h"

namespace {

// A result past the longest string is error 15, raised before any register is
// written so the one that was to receive it keeps its text.
void CheckLength(size_t size) {
  if (size > kMaxString) Raise(ErrorCode::kStringTooLong);
}

// Joins two texts, checking the length first.
std::string Join(std::string_view head, std::string_view tail) {
  CheckLength(head.size() + tail.size());
  std::string s;
  s.reserve(head.size() + tail.size());
  s.append(head);
  s.append(tail);
  return s;
}

// SETSTR and APPEND: word 2 names the string register, and the literal follows. The
// general handler takes the word; a prepared line has it looked up once.
int TakeStringRegister() { return StrRegOf(WordOf(2)); }
int HeldStringRegister() { return PreparedLine().fast_reg; }

bool PrepareStringRegister(DecodedLine& c) {
  if (c.blanks < 2) return false;  // a missing word: error 5 on the general path
  c.fast_reg = static_cast<int8_t>(StrRegOf(c.Word(2)));
  return true;
}

// The literal is read after word 2 has been taken, so it keeps the blank that
// WordOf appended; a statement without a literal gives the empty text.
template <int (*Register)()>
void Setstr() {
  int r = Register();
  std::string_view text = TextFrom(10);
  if (r < 0) return;
  CheckLength(text.size());
  reg.str[r].assign(text);
}

template <int (*Register)()>
void Append() {
  int r = Register();
  std::string_view text = TextFrom(10);
  if (r < 0) return;
  CheckLength(reg.str[r].size() + text.size());
  reg.str[r].append(text);
}

}  // namespace

void CmdSetstr() { Setstr<TakeStringRegister>(); }
void CmdAppend() { Append<TakeStringRegister>(); }
void PreparedSetstr() { Setstr<HeldStringRegister>(); }
void PreparedAppend() { Append<HeldStringRegister>(); }
Handler PrepareSetstr(DecodedLine& c) { return PrepareStringRegister(c) ? PreparedSetstr : nullptr; }
Handler PrepareAppend(DecodedLine& c) { return PrepareStringRegister(c) ? PreparedAppend : nullptr; }

void CmdPrepend() {
  int r = StrRegOf(WordOf(2));
  std::string_view text = TextFrom(11);
  if (r < 0) return;
  CheckLength(text.size() + reg.str[r].size());
  reg.str[r].insert(0, text);
}

// Only two different registers join; the same one twice changes nothing.
void CmdAddstr() {
  std::string_view w2 = WordOf(2);
  std::string_view w3 = WordOf(3);
  int to = StrRegOf(w2);
  int from = StrRegOf(w3);
  if (to < 0 || from < 0 || to == from) return;
  CheckLength(reg.str[to].size() + reg.str[from].size());
  reg.str[to].append(reg.str[from]);
}

// A source word that names no register copies nothing: the destination keeps its
// text, as a copy of nothing should not invent one.
void CmdCopystr() {
  std::string_view w2 = WordOf(2);
  std::string_view w3 = WordOf(3);
  int from = StrRegOf(w2);
  int to = StrRegOf(w3);
  if (from < 0 || to < 0) return;
  reg.str[to] = reg.str[from];
}

// Both operands are resolved before either register is written; a plain word is its
// own text, and with the same register twice the second assignment stays.
void CmdSwapstr() {
  std::string_view w2 = WordOf(2);
  std::string_view w3 = WordOf(3);
  std::string first = TextOperand(w2);
  std::string second = TextOperand(w3);
  int r2 = StrRegOf(w2);
  int r3 = StrRegOf(w3);
  if (r2 >= 0) reg.str[r2] = std::move(second);
  if (r3 >= 0) reg.str[r3] = std::move(first);
}

// The target is chosen by word 2 as written, while the prefix follows the chain of
// replacements of that same word.
void CmdSnsset() {
  NumberBetweenTexts o = NumberBetweenTextsOperands();
  std::string result = o.reg >= 0 ? Join(Join(o.prefix, NumberText(reg.num[o.reg])), o.suffix) : std::move(o.prefix);
  int r = StrRegOf(o.first_word);
  if (r >= 0) reg.str[r] = std::move(result);
}
