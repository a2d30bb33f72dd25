// Taking one fuzz input apart into its script, its edits and its keys.
#include "fuzz/scenario.h"

#include <algorithm>

namespace {

// The literals are split because a hex escape takes in every hex digit after it, and E and D are
// such digits.
constexpr std::string_view kEditMarker = "\xFF" "EDIT", kKeysMarker = "\xFF" "KEYS";

// Where the next marker starts at or after `from`, or the end.
size_t NextMarker(std::string_view in, size_t from) {
  // An absent marker gives npos, the largest size_t, so the other one wins; with neither, npos
  // also ends the caller's loop.
  return std::min(in.find(kEditMarker, from), in.find(kKeysMarker, from));
}

}  // namespace

FuzzInput ParseFuzzInput(std::string_view in) {
  FuzzInput out;
  size_t at = NextMarker(in, 0);
  out.script.assign(in.substr(0, at));
  while (at < in.size()) {
    if (in.substr(at, kKeysMarker.size()) == kKeysMarker) {
      // Keys run to the end of the input, so a later marker is just key bytes.
      std::string_view keys = in.substr(at + kKeysMarker.size());
      if (keys.substr(0, 3) == "\xFF" "40") {
        out.columns = 40;
        keys.remove_prefix(3);
      }
      out.keys.assign(keys);
      break;
    }
    size_t from = at + kEditMarker.size();
    // Moved on before the length check, so that skipping a short edit still makes progress.
    at = NextMarker(in, from);
    std::string_view body = in.substr(from, at - from);
    if (body.size() < 4) continue;  // too short for its header: no edit
    FuzzEdit e;
    e.kind = static_cast<FuzzEdit::Kind>(static_cast<uint8_t>(body[0]) % FuzzEdit::kKinds);
    // Low byte first, then wrapped: 0x2C 0x01 is 300, giving 100.
    e.at = (static_cast<uint8_t>(body[1]) | static_cast<uint32_t>(static_cast<uint8_t>(body[2])) << 8) % kFuzzCompared;
    e.letters = static_cast<uint8_t>(body[3]);
    e.bytes.assign(body.substr(4));
    out.edits.push_back(std::move(e));
  }
  // Stable, so edits at the same statement keep their input order.
  std::stable_sort(out.edits.begin(), out.edits.end(),
                   [](const FuzzEdit& a, const FuzzEdit& b) { return a.at < b.at; });
  return out;
}

std::string Overwritten(const std::string& old, const std::string& bytes) {
  std::string out = old;
  // Both lengths are clamped to the old size: "WXYZ" over "abc" leaves "WXY".
  out.replace(0, std::min(bytes.size(), old.size()), bytes, 0, old.size());
  return out;
}

std::string NameVariant(const std::string& name, uint8_t letters) {
  std::string v = name;
  size_t base = v.rfind('/');
  base = base == std::string::npos ? 0 : base + 1;
  int letter = 0;
  for (size_t i = base; i < v.size() && letter < 8; ++i) {
    char& c = v[i];
    // Only lower-case letters use up a bit: 0x11 turns "prog.rgs" into "Prog.Rgs".
    if (c < 'a' || c > 'z') continue;
    if (letters >> letter & 1) c = static_cast<char>(c - 32);
    ++letter;
  }
  return v;
}
