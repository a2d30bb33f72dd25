// Fuzz target: the key decoder in both modes. Bytes arriving in pieces must give the same
// events as the same bytes arriving at once; every call keeps its contract.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "run/key_decoder.h"

namespace {

struct Event {
  KeyEvent event;
  uint8_t code, ext;
  int row, col;
  bool operator==(const Event&) const = default;
};

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "key decoder: %s\n", what);
    std::abort();
  }
}

// Decodes p[0..n), the bytes handed over in pieces ending at the offsets in `cuts`.
std::vector<Event> Decode(bool terminal, int reports, const uint8_t* p, size_t n, const std::vector<size_t>& cuts) {
  KeyDecoder kd;
  kd.terminal = terminal;
  kd.want_report = reports;
  std::vector<Event> out;
  size_t pos = 0, avail = 0, next_cut = 0;
  while (pos < n) {
    while (avail <= pos && next_cut < cuts.size()) avail = cuts[next_cut++];
    bool at_end = avail == n;
    Decoded d = kd.Next(p + pos, avail - pos, at_end);
    if (d.event == KeyEvent::kNeedMore) {
      Check(!at_end, "more bytes wanted at the end of the input");
      Check(d.used == 0, "bytes used while more are wanted");
      avail = cuts[next_cut++];
      continue;
    }
    Check(d.used >= 1 && d.used <= avail - pos, "bytes used outside the input");
    // An ESC begins the next key: no event takes one in its interior (the second byte may
    // be one, as the ESC prefix of Alt before a cursor sequence).
    for (size_t i = 2; i < d.used; ++i) Check(p[pos + i] != 27, "an ESC swallowed inside another sequence");
    if (d.event == KeyEvent::kKey && d.key.code != 0) Check(d.key.ext == 0, "character key with an extended code");
    out.push_back({d.event, d.key.code, d.key.ext, d.event == KeyEvent::kReport ? d.row : 0,
                   d.event == KeyEvent::kReport ? d.col : 0});
    pos += d.used;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  bool terminal = data[0] & 1;
  int reports = (data[0] >> 1) & 3;
  // The second byte seeds where the input is cut into pieces.
  uint32_t seed = data[1];
  const uint8_t* p = data + 2;
  size_t n = size - 2;
  std::vector<size_t> cuts;
  for (size_t at = 0; at < n;) {
    seed = seed * 1103515245u + 12345u;
    at += 1 + (seed >> 16) % 4;
    cuts.push_back(at < n ? at : n);
  }
  if (cuts.empty()) cuts.push_back(0);
  std::vector<Event> whole = Decode(terminal, reports, p, n, {n});
  std::vector<Event> pieces = Decode(terminal, reports, p, n, cuts);
  Check(whole == pieces, "pieces decode differently from the whole input");
  return 0;
}
