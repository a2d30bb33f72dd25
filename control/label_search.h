// LabelSearch: rewind the script and read forward to a marker line, or restart the script.
#pragma once
#include <string_view>

#include "core/linecode.h"
#include "core/script.h"
#include "core/script_text.h"
#include "core/state.h"
#include "core/trace.h"

// Closes the script, reopens it by ScriptPath and reads forward to the first matching
// line, so the next statement read is the one after it. When no line matches, prints the
// not-found line and reopens the script at its first line; the registers stay as they are.
// Raises the file layer's errors, and 62 when the reopened script holds no line at all.
void ReopenAndSearch(std::string_view marker, std::string_view label, MatchRule rule);

inline void LabelSearch(std::string_view marker, std::string_view label, MatchRule rule) {
  // A statement that has jumped before lands where it landed then, while the script
  // held in memory is unchanged: the same close, reopen and search, without the work.
  const LineCode* c = StatementText.code;
  if (c && c->jump_marker == marker.data() && c->jump >= 0 && ScriptJumpHeld(c->jump)) {
    if (Tracing()) TraceJump(marker, label, c->jump);
    return;
  }
  ReopenAndSearch(marker, label, rule);
}
