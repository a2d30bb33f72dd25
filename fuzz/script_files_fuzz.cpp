// Fuzz target: the interpreter as the interpreter target runs it, but with the script in a
// real folder, read and watched by the program's own file code; far slower, since every
// run makes its folder and, once the process has run a while, sets kernel watches.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/both_modes.h"
#include "fuzz/disk_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzBothModes(ParseFuzzInput({reinterpret_cast<const char*>(data), size}), DiskWorld());
  return 0;
}
