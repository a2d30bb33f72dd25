// DISPLAY, DISPNUM, DISPSTR, SNSDISP, CLR, CURPOS and GETPOS.
#include "console/output.h"

#include <cmath>
#include <utility>

#include "console/console.h"
#include "core/commands.h"
#include "contract/errors.h"
#include "core/number_reader.h"
#include "core/state.h"
#include "core/words.h"

std::string TextOperand(std::string_view word) {
  std::string v(word);
  // The tests run once, in this order: with register b holding "a", the word b gives the text "a",
  // not the content of register a.
  if (v == "a" || v == "A") v = reg.str[0];
  if (v == "b" || v == "B") v = reg.str[1];
  if (v == "c" || v == "C") v = reg.str[2];
  return v;
}

NumberBetweenTexts NumberBetweenTextsOperands() {
  std::string_view w2 = WordOf(2);
  std::string_view w3 = WordOf(3);
  std::string_view w4 = WordOf(4);
  std::string prefix = TextOperand(w2);
  std::string suffix = TextOperand(w4);
  return {w2, std::move(prefix), std::move(suffix), NumRegOf(w3)};
}

void CmdDisplay() {
  PrintText(TextFrom(9));
  NewLine();
}

void CmdDispnum() {
  int r = NumRegOf(WordOf(2));
  if (r < 0) return;
  PrintNumber(reg.num[r]);
  NewLine();
}

void CmdDispstr() {
  int s = StrRegOf(WordOf(2));
  if (s < 0) return;
  PrintText(reg.str[s]);
  NewLine();
}

void CmdSnsdisp() {
  NumberBetweenTexts o = NumberBetweenTextsOperands();
  if (o.reg < 0) return;
  PrintText(o.prefix);
  // PrintNumber ends with a blank, which sets the suffix off from the number; each of the three
  // parts is fitted to the line separately.
  PrintNumber(reg.num[o.reg]);
  PrintText(o.suffix);
  NewLine();
}

void CmdClr() { ClearScreen(); }

int ToInt16(float v) {
  float r = std::nearbyint(v);
  if (!(r >= -32768.0f && r <= 32767.0f)) Raise(ErrorCode::kOverflow);
  return static_cast<int>(r);
}

void CmdCurpos() {
  WordOf(2);
  WordOf(3);
  float col = NumberWord(2);
  float row = NumberWord(3);
  int c = ToInt16(col);
  int r = ToInt16(row);
  // The statement names the column first, MoveCursor takes the row first. Both are converted by
  // now, so an overflow in either leaves the cursor unmoved.
  MoveCursor(r, c);
}

void CmdGetpos() {
  std::string_view w2 = WordOf(2);
  std::string_view w3 = WordOf(3);
  float col = static_cast<float>(CursorColumn());
  float row = static_cast<float>(CursorRow());
  if (int r = NumRegOf(w2); r >= 0) reg.num[r] = col;
  // Stored last, so a register named by both words ends up with the row.
  if (int r = NumRegOf(w3); r >= 0) reg.num[r] = row;
}
