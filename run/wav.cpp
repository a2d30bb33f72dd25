// Renders the tones that sounded into a RIFF WAV file, sample-exact to the player's schedule.
#include "run/wav.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "contract/host.h"

namespace {

void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v);
  Put16(p + 2, v >> 16);
}

}  // namespace

bool WavWrite(std::FILE* f, const std::vector<ToneSpan>& spans, int64_t end) {
  int64_t total = UnitToSample(end);
  // The RIFF sizes are 32-bit: a longer run keeps only its first 2^31 bytes of sound.
  total = std::min<int64_t>(total, (int64_t{1} << 30) - 64);
  uint32_t bytes = static_cast<uint32_t>(total * 2);
  uint8_t h[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
  Put32(h + 4, 36 + bytes);
  Put32(h + 16, 16);
  Put16(h + 20, 1);  // PCM
  Put16(h + 22, 1);  // mono
  Put32(h + 24, kWavRate);
  Put32(h + 28, kWavRate * 2);
  Put16(h + 32, 2);
  Put16(h + 34, 16);
  h[36] = 'd', h[37] = 'a', h[38] = 't', h[39] = 'a';
  Put32(h + 40, bytes);
  bool ok = std::fwrite(h, 1, sizeof h, f) == sizeof h;

  // Rendered block by block; spans are in time order and never overlap.
  constexpr int64_t kBlock = 8192;
  uint8_t buf[kBlock * 2];
  size_t next = 0;
  for (int64_t at = 0; at < total && ok; at += kBlock) {
    int64_t n = std::min(kBlock, total - at);
    std::fill(buf, buf + n * 2, uint8_t{0});
    while (next < spans.size() && UnitToSample(spans[next].end) <= at) ++next;
    for (size_t i = next; i < spans.size(); ++i) {
      int64_t s0 = UnitToSample(spans[i].start), s1 = UnitToSample(spans[i].end);
      if (s0 >= at + n) break;
      for (int64_t s = std::max(s0, at); s < std::min(s1, at + n); ++s) {
        // Half periods completed since the tone began: even ones are high.
        int64_t half = (s - s0) * 2 * spans[i].hz / kWavRate;
        int16_t v = half % 2 == 0 ? kWavLevel : static_cast<int16_t>(-kWavLevel);
        Put16(buf + (s - at) * 2, static_cast<uint16_t>(v));
      }
    }
    ok = std::fwrite(buf, 2, static_cast<size_t>(n), f) == static_cast<size_t>(n);
  }
  return ok;
}

void WavFinish(std::FILE* f, const std::string& name, bool keep, const std::vector<ToneSpan>& spans,
               int64_t end) {
  if (!keep) {
    std::fclose(f);
    return;
  }
  errno = 0;
  bool ok = WavWrite(f, spans, end) && std::fflush(f) == 0;
  int err = errno;
  if (std::fclose(f) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    std::fprintf(stderr, "rgs: cannot write %s: %s\n", name.c_str(), std::strerror(err ? err : EIO));
    HostExit(5);
  }
}
