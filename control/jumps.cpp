// GOTO, IF and IFSTR, and the loops WHILE, FOR and NEXT.
#include "core/commands.h"

// Placeholders until control flow lands.
void CmdGoto() {}
void CmdIf() {}
void CmdIfstr() {}
void CmdWhile() {}
void CmdFor() {}
void CmdNext() {}
