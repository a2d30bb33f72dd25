// One input of the interpreter targets: the script, the changes made to its file while it runs, and the keys.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The statements over which both ways of reading the script are compared; every edit is
// made within them.
constexpr uint32_t kFuzzCompared = 200;

// A change the host makes to the script's file at a statement boundary, as an editor or
// another program would while the script runs. The name acted on is a variant of the
// script's name: bit i of `letters` upper-cases its i-th letter (0: the name as typed).
struct FuzzEdit {
  enum Kind : uint8_t {
    kSave,          // a new file with `bytes` is put under the name (written beside, renamed over)
    kWriteInPlace,  // `bytes` overwrite the start of the file under the name, which keeps its size
    kRemove,        // the name names nothing any more
    kRename,        // the file under the name moves to the variant `bytes[0]` gives
    kUnreported,    // from now on the files lie where changes are not reported
    kPieces,        // from now on a read gives at most bytes[0] % 16 + 1 bytes
    kFifo,          // a FIFO is put under the name, giving `bytes` to each open
    kKinds
  };
  Kind kind = kSave;
  uint32_t at = 0;  // applied before the statement after this many have run
  uint8_t letters = 0;
  std::string bytes;
};

// What a rewrite in place leaves of `old`: `bytes` over its start, its size kept.
std::string Overwritten(const std::string& old, const std::string& bytes);

// The input, taken apart:
//   script ["\xFFEDIT" kind at-low at-high letters bytes]... ["\xFFKEYS" ["\xFF40"] keys]
// Each edit runs up to the next marker; "\xFF40" first in the keys selects 40 columns.
struct FuzzInput {
  std::string script;
  std::vector<FuzzEdit> edits;  // in the order they apply
  std::string keys;
  int columns = 80;
};

FuzzInput ParseFuzzInput(std::string_view in);

// The variant of `name` that `letters` selects; only the part after the last '/' changes.
std::string NameVariant(const std::string& name, uint8_t letters);
