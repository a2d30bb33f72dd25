// The string register commands.
#include "core/commands.h"

// Placeholders until the string commands land.
void CmdSetstr() {}
void CmdAppend() {}
void CmdPrepend() {}
void CmdAddstr() {}
void CmdCopystr() {}
void CmdSwapstr() {}
void CmdSnsset() {}
