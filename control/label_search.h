// LabelSearch: rewind the script and read forward to a marker line, or restart the script.
#pragma once
#include <cstddef>
#include <string_view>

#include "core/commands.h"
#include "core/decoded_line.h"
#include "core/script.h"
#include "core/script_text.h"
#include "core/state.h"
#include "core/trace.h"

// Closes the script, reopens it by ScriptPath and reads forward to the first matching
// line, so the next statement read is the one after it. When no line matches, prints the
// not-found line and reopens the script at its first line; the registers stay as they are.
// Raises the file layer's errors, and 62 when the reopened script holds no line at all.
// The marker word and the match rule are the jump's, from its command's row.
void ReopenAndSearch(const Jump& jump, std::string_view label);

// LabelSearch the long way: a landing checked against the file or traced, or the search.
// The label comes as its bytes, which a call passes in registers, so that the quick way
// below keeps no frame for it.
void LabelSearchSlow(const Jump& jump, const char* label, size_t size);

inline void LabelSearch(const Jump& jump, std::string_view label) {
  // A statement that has jumped before lands where it landed then, while the script held
  // in memory is unchanged: the same close, reopen and search, without the work. With
  // nothing to ask or to trace, that is a few loads and two stores.
  const DecodedLine* c = StatementText.code;
  if (c && c->landing && *c->landing >= 0 && !Tracing() && ScriptJumpHeldQuick(*c->landing)) return;
  LabelSearchSlow(jump, label.data(), label.size());
}
