// The command table: 52 command words and their handlers, compared in a fixed order.
#pragma once
#include <cstddef>
#include <string_view>

using Handler = void (*)();
struct LineCode;
// Given a decoded line, a handler for exactly that line with its operands worked out
// once, or nullptr when the line must run through the general handler.
using Prepare = Handler (*)(LineCode& code);

// The handler for a command word, or nullptr for a word not in the table.
Handler FindCommand(std::string_view word);
// The handler a decoded line runs: the prepared one where its command has one.
Handler DecodedHandler(Handler general, LineCode& code);
// The i-th command word in the order of comparison (0-based; the prefix row as "FOR"),
// or the empty text past the last.
std::string_view CommandWordAt(size_t i);

// Prepared forms, defined beside their general handlers.
Handler PrepareSet(LineCode& c); Handler PrepareInc(LineCode& c); Handler PrepareDec(LineCode& c);
Handler PrepareMul(LineCode& c); Handler PrepareDiv(LineCode& c); Handler PrepareIf(LineCode& c);
Handler PrepareGoto(LineCode& c);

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
