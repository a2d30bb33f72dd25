// Numeric functions of a register, and the random-number commands.
#include "core/commands.h"

// Placeholders until the numeric functions land.
void CmdAbs() {}
void CmdInt() {}
void CmdRound() {}
void CmdSine() {}
void CmdCosine() {}
void CmdTangent() {}
void CmdLog() {}
void CmdBaselog() {}
void CmdRand() {}
void CmdRseed() {}
