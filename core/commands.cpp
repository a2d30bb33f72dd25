// The command table in its order of comparison, with the "FOR" prefix as its one rule.
#include "core/commands.h"

#include <array>

namespace {

struct Command {
  std::string_view word;
  Handler handler;
};

// Commands whose decoded lines may run a prepared form.
struct Prepared {
  Handler handler;
  Prepare prepare;
};

constexpr Prepared kPrepared[] = {
    {CmdSet, PrepareSet}, {CmdInc, PrepareInc}, {CmdDec, PrepareDec}, {CmdMul, PrepareMul},
    {CmdDiv, PrepareDiv}, {CmdIf, PrepareIf},   {CmdGoto, PrepareGoto},
};

constexpr std::array<Command, 52> kCommandTable = {{
    {"CURPOS", CmdCurpos},   {"ADDSTR", CmdAddstr},   {"COPYSTR", CmdCopystr},
    {"COPY", CmdCopy},       {"RESET", CmdReset},     {"DELAY", CmdDelay},
    {"GETPOS", CmdGetpos},   {"SNSDISP", CmdSnsdisp}, {"ABS", CmdAbs},
    {"EXP", CmdExp},         {"BEEP", CmdBeep},       {"ALERT", CmdAlert},
    {"RAND", CmdRand},       {"RSEED", CmdRseed},     {"ROUND", CmdRound},
    {"SWAPSTR", CmdSwapstr}, {"SWAP", CmdSwap},       {"INT", CmdInt},
    {"SINE", CmdSine},       {"COSINE", CmdCosine},   {"TANGENT", CmdTangent},
    {"LOG", CmdLog},         {"BASELOG", CmdBaselog}, {"SNSSET", CmdSnsset},
    {"WHILE", CmdWhile},     {"NEXT", CmdNext},       {"FOR", CmdFor},  // prefix rule
    {"IFSTR", CmdIfstr},     {"APPEND", CmdAppend},   {"CLR", CmdClr},
    {"PREPEND", CmdPrepend}, {"MUL", CmdMul},         {"DIV", CmdDiv},
    {"MULREG", CmdMulreg},   {"DIVREG", CmdDivreg},   {"ADDREG", CmdAddreg},
    {"SUBREG", CmdSubreg},   {"DISPLAY", CmdDisplay}, {"SET", CmdSet},
    {"INC", CmdInc},         {"IF", CmdIf},           {"GOTO", CmdGoto},
    {"DEC", CmdDec},         {"NEG", CmdNeg},         {"EXEC", CmdExec},
    {"DISPNUM", CmdDispnum}, {"STOP", CmdStop},       {"DISPSTR", CmdDispstr},
    {"SETSTR", CmdSetstr},   {"GETSTR", CmdGetstr},   {"GETNUM", CmdGetnum},
    {"GETKEY", CmdGetkey},
}};

}  // namespace

Handler FindCommand(std::string_view word) {
  for (const Command& c : kCommandTable) {
    if (c.handler == CmdFor ? word.substr(0, 3) == "FOR" : word == c.word) return c.handler;
  }
  return nullptr;
}

Handler DecodedHandler(Handler general, LineCode& code) {
  for (const Prepared& p : kPrepared) {
    if (p.handler == general) {
      if (Handler h = p.prepare(code)) return h;
    }
  }
  return general;
}

std::string_view CommandWordAt(size_t i) { return i < kCommandTable.size() ? kCommandTable[i].word : std::string_view(); }
