// Fuzz target: the static checker on any script bytes. It reads, never runs: every finding
// names a line of the script, in line order.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "diagnostics/check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  long lines = static_cast<long>(ScriptLines(bytes).size());
  long last = 0;
  for (const Finding& f : CheckScript(bytes)) {
    if (f.line < 1 || f.line > lines + 1 || f.line < last || f.text.empty()) {
      std::fprintf(stderr, "finding at line %ld of %ld (after %ld): %s\n", f.line, lines, last, f.text.c_str());
      std::abort();
    }
    last = f.line;
  }
  return 0;
}
