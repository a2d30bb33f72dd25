// RESET: numeric registers to +0, string registers emptied, loop limits kept.
#include "core/commands.h"
#include "core/state.h"

void CmdReset() {
  for (float& v : reg.num) v = 0.0f;
  for (std::string& s : reg.str) s.clear();
}
