// Fuzz target: the whole interpreter, headless, on a script, the edits made to its file while
// it runs, and typed key bytes; the files and keys are in memory, so a run makes no system call.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/both_modes.h"
#include "fuzz/memory_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzBothModes(ParseFuzzInput({reinterpret_cast<const char*>(data), size}), MemoryWorld());
  return 0;
}
