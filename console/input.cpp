// GETSTR, GETNUM and GETKEY.
#include "core/commands.h"

// Placeholders until the input commands land.
void CmdGetstr() {}
void CmdGetnum() {}
void CmdGetkey() {}
