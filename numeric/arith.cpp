// Register arithmetic with a literal value, and register-to-register operations.
#include "core/commands.h"
#include "core/number_reader.h"
#include "core/state.h"
#include "core/words.h"

void CmdSet() {
  std::string_view w2 = WordOf(2);
  float v = ReadNumber(WordOf(3));
  if (int r = NumRegOf(w2); r >= 0) reg.num[r] = v;
}

// Placeholders until the arithmetic commands land.
void CmdInc() {}
void CmdDec() {}
void CmdNeg() {}
void CmdMul() {}
void CmdDiv() {}
void CmdExp() {}
void CmdAddreg() {}
void CmdSubreg() {}
void CmdMulreg() {}
void CmdDivreg() {}
void CmdCopy() {}
void CmdSwap() {}
