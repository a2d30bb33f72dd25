// The command table: every command word, in its order of comparison, with all the program knows about it.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/script_text.h"  // MatchRule

using Handler = void (*)();
struct DecodedLine;
// Given a decoded line, a handler for exactly that line with its operands worked out
// once, or nullptr when the line must run through the general handler.
using Prepare = Handler (*)(DecodedLine& code);

// What an operand word is to its command.
enum class Operand : uint8_t {
  kUnused,  // past the command's operand words
  kNumReg,  // a numeric register, "0" to "9"; any other word selects none
  kStrReg,  // a string register, a to c in either case; likewise
  kAnyReg,  // a register of either kind
  kIfReg,   // a number that selects a numeric register: 1 to 10, or 0; likewise
  kNumber,  // a number, read by the number reader
  kText,    // a string register's text, or the word itself when it names none
  kLabel,   // the label of the command's jump
};

// The words a statement of the command is made of.
struct Shape {
  uint8_t words = 1;            // with fewer words, taking an operand raises error 5
  Operand operand[3] = {};      // words 2 to 4
  // Where a literal text to the end of the line begins, counted from 1 (0: none). IFSTR's
  // text follows its label: its position is the one with a label of one character.
  uint8_t text_from = 0;
};

// Where the statement cycle goes after the command.
enum class Flow : uint8_t {
  kNext,  // the next line
  kGoto,  // always the line after its marker line
  kTest,  // its marker when the test holds, which needs its register word to name a register
  kLoop,  // back to its marker unless its register is at its limit: always when it names none
  kEnd,   // nowhere: the run ends
};

// The label search a jumping command makes.
struct Jump {
  std::string_view marker;  // the marker word that begins the line searched for
  uint8_t label_word = 0;   // the word that holds the label; past Shape::words it is taken only to jump
  MatchRule rule = MatchRule::kWholeLine;
};

struct Command {
  std::string_view word;  // compared whole; the prefix row matches every word that begins with it
  Handler handler;        // runs the statement, reading its operands from StatementText
  Shape shape;
  Flow flow;
  Jump jump;
  bool may_wait;    // may stand still: for keys, a line, a delay, a command, the speaker, the end of the run
  Prepare prepare;  // the prepared form of a decoded line, or nullptr
};

// Handlers, each defined in the file that owns its commands.
void CmdCurpos(); void CmdAddstr(); void CmdCopystr(); void CmdCopy(); void CmdReset();
void CmdDelay(); void CmdGetpos(); void CmdSnsdisp(); void CmdAbs(); void CmdExp();
void CmdBeep(); void CmdAlert(); void CmdRand(); void CmdRseed(); void CmdRound();
void CmdSwapstr(); void CmdSwap(); void CmdInt(); void CmdSine(); void CmdCosine();
void CmdTangent(); void CmdLog(); void CmdBaselog(); void CmdSnsset(); void CmdWhile();
void CmdNext(); void CmdFor(); void CmdIfstr(); void CmdAppend(); void CmdClr();
void CmdPrepend(); void CmdMul(); void CmdDiv(); void CmdMulreg(); void CmdDivreg();
void CmdAddreg(); void CmdSubreg(); void CmdDisplay(); void CmdSet(); void CmdInc();
void CmdIf(); void CmdGoto(); void CmdDec(); void CmdNeg(); void CmdExec();
void CmdDispnum(); void CmdStop(); void CmdDispstr(); void CmdSetstr(); void CmdGetstr();
void CmdGetnum(); void CmdGetkey();

// Prepared forms, defined beside their general handlers.
Handler PrepareSet(DecodedLine& c); Handler PrepareInc(DecodedLine& c); Handler PrepareDec(DecodedLine& c);
Handler PrepareMul(DecodedLine& c); Handler PrepareDiv(DecodedLine& c); Handler PrepareIf(DecodedLine& c);
Handler PrepareGoto(DecodedLine& c); Handler PrepareNext(DecodedLine& c); Handler PrepareAddreg(DecodedLine& c);
Handler PrepareSubreg(DecodedLine& c); Handler PrepareMulreg(DecodedLine& c); Handler PrepareDivreg(DecodedLine& c);
Handler PrepareIfstr(DecodedLine& c); Handler PrepareSetstr(DecodedLine& c); Handler PrepareAppend(DecodedLine& c);

// The prepared forms themselves, which the Prepare functions above return.
void PreparedSet(); void PreparedInc(); void PreparedDec(); void PreparedMul(); void PreparedDiv();
void PreparedIf(); void PreparedGoto(); void PreparedNext(); void PreparedAddreg(); void PreparedSubreg();
void PreparedMulreg(); void PreparedDivreg(); void PreparedIfstr(); void PreparedSetstr(); void PreparedAppend();

// The prepared forms by number, so that the statement loop calls each one directly: a
// WebAssembly engine makes a call through a pointer several times as costly as a direct
// one, and the prepared forms are most of what a busy loop runs.
inline constexpr std::array<Handler, 15> kPreparedForms = {
    PreparedSet, PreparedInc, PreparedDec, PreparedMul, PreparedDiv,
    PreparedIf, PreparedGoto, PreparedNext, PreparedAddreg, PreparedSubreg,
    PreparedMulreg, PreparedDivreg, PreparedIfstr, PreparedSetstr, PreparedAppend};

namespace command_table {
using enum Operand;
using enum Flow;
constexpr Jump kNoJump{};
constexpr Jump Lbl(uint8_t word) { return {"LBL", word, MatchRule::kWholeLine}; }
constexpr Jump Do(uint8_t word) { return {"DO", word, MatchRule::kWholeLine}; }
constexpr Jump For(uint8_t word) { return {"FOR", word, MatchRule::kFirstFive}; }

// In the order of comparison.
inline constexpr auto kCommandTable = std::to_array<Command>({
    // word, handler, {words, {words 2 to 4}, text from}, flow, jump, may wait, prepared form
    {"CURPOS", CmdCurpos, {3, {kNumber, kNumber}}, kNext, kNoJump, false, nullptr},
    {"ADDSTR", CmdAddstr, {3, {kStrReg, kStrReg}}, kNext, kNoJump, false, nullptr},
    {"COPYSTR", CmdCopystr, {3, {kStrReg, kStrReg}}, kNext, kNoJump, false, nullptr},
    {"COPY", CmdCopy, {3, {kNumReg, kNumReg}}, kNext, kNoJump, false, nullptr},
    {"RESET", CmdReset, {1}, kNext, kNoJump, false, nullptr},
    {"DELAY", CmdDelay, {2, {kNumber}}, kNext, kNoJump, true, nullptr},
    {"GETPOS", CmdGetpos, {3, {kNumReg, kNumReg}}, kNext, kNoJump, false, nullptr},
    {"SNSDISP", CmdSnsdisp, {4, {kText, kNumReg, kText}}, kNext, kNoJump, false, nullptr},
    {"ABS", CmdAbs, {2, {kNumReg}}, kNext, kNoJump, false, nullptr},
    {"EXP", CmdExp, {3, {kNumReg, kNumber}}, kNext, kNoJump, false, nullptr},
    {"BEEP", CmdBeep, {1}, kNext, kNoJump, true, nullptr},
    {"ALERT", CmdAlert, {1}, kNext, kNoJump, true, nullptr},
    {"RAND", CmdRand, {2, {kNumReg}}, kNext, kNoJump, false, nullptr},
    {"RSEED", CmdRseed, {2, {kNumber}}, kNext, kNoJump, false, nullptr},
    {"ROUND", CmdRound, {2, {kNumReg}}, kNext, kNoJump, false, nullptr},
    {"SWAPSTR", CmdSwapstr, {3, {kText, kText}}, kNext, kNoJump, false, nullptr},
    {"SWAP", CmdSwap, {3, {kNumReg, kNumReg}}, kNext, kNoJump, false, nullptr},
    {"INT", CmdInt, {2, {kNumReg}}, kNext, kNoJump, false, nullptr},
    {"SINE", CmdSine, {2, {kNumReg}}, kNext, kNoJump, false, nullptr},
    {"COSINE", CmdCosine, {2, {kNumReg}}, kNext, kNoJump, false, nullptr},
    {"TANGENT", CmdTangent, {2, {kNumReg}}, kNext, kNoJump, false, nullptr},
    {"LOG", CmdLog, {2, {kNumReg}}, kNext, kNoJump, false, nullptr},
    {"BASELOG", CmdBaselog, {3, {kNumReg, kNumber}}, kNext, kNoJump, false, nullptr},
    {"SNSSET", CmdSnsset, {4, {kStrReg, kNumReg, kText}}, kNext, kNoJump, false, nullptr},
    {"WHILE", CmdWhile, {3, {kNumReg, kNumber, kLabel}}, kTest, Do(4), false, nullptr},
    {"NEXT", CmdNext, {3, {kLabel, kNumReg}}, kLoop, For(2), false, PrepareNext},
    {"FOR", CmdFor, {4, {kNumReg, kNumber, kNumber}}, kNext, kNoJump, false, nullptr},  // the prefix row
    {"IFSTR", CmdIfstr, {3, {kStrReg, kLabel}, 11}, kTest, Lbl(3), false, PrepareIfstr},
    {"APPEND", CmdAppend, {2, {kStrReg}, 10}, kNext, kNoJump, false, PrepareAppend},
    {"CLR", CmdClr, {1}, kNext, kNoJump, false, nullptr},
    {"PREPEND", CmdPrepend, {2, {kStrReg}, 11}, kNext, kNoJump, false, nullptr},
    {"MUL", CmdMul, {3, {kNumReg, kNumber}}, kNext, kNoJump, false, PrepareMul},
    {"DIV", CmdDiv, {3, {kNumReg, kNumber}}, kNext, kNoJump, false, PrepareDiv},
    {"MULREG", CmdMulreg, {3, {kNumReg, kNumReg}}, kNext, kNoJump, false, PrepareMulreg},
    {"DIVREG", CmdDivreg, {3, {kNumReg, kNumReg}}, kNext, kNoJump, false, PrepareDivreg},
    {"ADDREG", CmdAddreg, {3, {kNumReg, kNumReg}}, kNext, kNoJump, false, PrepareAddreg},
    {"SUBREG", CmdSubreg, {3, {kNumReg, kNumReg}}, kNext, kNoJump, false, PrepareSubreg},
    {"DISPLAY", CmdDisplay, {1, {}, 9}, kNext, kNoJump, false, nullptr},
    {"SET", CmdSet, {3, {kNumReg, kNumber}}, kNext, kNoJump, false, PrepareSet},
    {"INC", CmdInc, {3, {kNumReg, kNumber}}, kNext, kNoJump, false, PrepareInc},
    {"IF", CmdIf, {4, {kIfReg, kNumber, kLabel}}, kTest, Lbl(4), false, PrepareIf},
    {"GOTO", CmdGoto, {2, {kLabel}}, kGoto, Lbl(2), false, PrepareGoto},
    {"DEC", CmdDec, {3, {kNumReg, kNumber}}, kNext, kNoJump, false, PrepareDec},
    {"NEG", CmdNeg, {2, {kNumReg}}, kNext, kNoJump, false, nullptr},
    {"EXEC", CmdExec, {1, {}, 6}, kNext, kNoJump, true, nullptr},
    {"DISPNUM", CmdDispnum, {2, {kNumReg}}, kNext, kNoJump, false, nullptr},
    {"STOP", CmdStop, {1}, kEnd, kNoJump, true, nullptr},
    {"DISPSTR", CmdDispstr, {2, {kStrReg}}, kNext, kNoJump, false, nullptr},
    {"SETSTR", CmdSetstr, {2, {kStrReg}, 10}, kNext, kNoJump, false, PrepareSetstr},
    {"GETSTR", CmdGetstr, {2, {kStrReg}, 10}, kNext, kNoJump, true, nullptr},
    {"GETNUM", CmdGetnum, {2, {kNumReg}, 10}, kNext, kNoJump, true, nullptr},
    {"GETKEY", CmdGetkey, {2, {kAnyReg}, 10}, kNext, kNoJump, true, nullptr},
});

constexpr size_t RowOf(Handler h) {
  size_t i = 0;
  while (i < kCommandTable.size() && kCommandTable[i].handler != h) ++i;
  return i;
}

// The one row compared by prefix, the loop handler's: "FOR", "FOR1", "FORMAT" all select it.
inline constexpr const Command& kPrefixRow = kCommandTable[RowOf(CmdFor)];
}  // namespace command_table

using command_table::kCommandTable;

// The jump a handler makes, from its own row: its marker word, label word and match rule.
constexpr const Jump& JumpOf(Handler h) { return kCommandTable[command_table::RowOf(h)].jump; }

// True when `word` selects row c.
constexpr bool CommandMatches(const Command& c, std::string_view word) {
  return &c == &command_table::kPrefixRow ? word.substr(0, c.word.size()) == c.word : word == c.word;
}

// The first row that `word` selects, or nullptr for a word not in the table.
const Command* FindCommandRow(std::string_view word);
// The handler for a command word, or nullptr for a word not in the table.
Handler FindCommand(std::string_view word);
// The handler a decoded line runs: the prepared one where its command has one.
Handler DecodedHandler(Handler general, DecodedLine& code);
