// DELAY: an idle wait of 1.25 microseconds for each step of its count.
#include <cmath>
#include <cstdint>

#include "core/commands.h"
#include "contract/errors.h"
#include "core/words.h"
#include "contract/extended.h"
#include "contract/host.h"

void CmdDelay() {
  float v = NumberWord(2);
  if (v < 0.001f) return;
  float count = static_cast<float>(Wide(v) * Extended(800000));
  if (std::isinf(count)) Raise(ErrorCode::kOverflow);
  // The counting loop runs once for each whole number from 1 to count; one step is
  // 1.25 microseconds. A single-precision counter could not pass 2^24, but the wait is
  // taken as the count says rather than as a loop that would never end.
  Extended steps = Floor(Wide(count));
  host.display_sync();
  host.delay(steps >= Extended(int64_t{7000000000000000}) ? INT64_MAX : static_cast<int64_t>(steps) * 1250);
  host.watch_sync();  // a script changed meanwhile is read anew at the next jump
}
