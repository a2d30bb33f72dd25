// BEEP, ALERT, DELAY and EXEC.
#include "core/commands.h"

// Placeholders until sound, delay and shell land.
void CmdBeep() {}
void CmdAlert() {}
void CmdDelay() {}
void CmdExec() {}
