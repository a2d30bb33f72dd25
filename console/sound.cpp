// BEEP and ALERT: the two fixed tone sequences.
#include <cmath>

#include "core/commands.h"
#include "contract/host.h"

void CmdBeep() { host.tone_queue(400, 10); }

void CmdAlert() {
  for (int i = 1; i <= 3; ++i) {
    // 400 + 200 * i / 3 to the nearest whole number, ties to even: 467, 533, 600.
    host.tone_queue(static_cast<int>(std::nearbyint(400.0 + 200.0 * i / 3.0)), 6);
  }
}
