// Decoding a command's output as script text: valid UTF-8 to code page 437, anything else byte for byte.
#include "run/command_text.h"

#include "contract/cp437.h"
#include "contract/utf8.h"

namespace {

// An undecided stream holds at most this much before it is judged on what it holds.
constexpr size_t kHoldLimit = 1 << 16;

void Byte(uint8_t b, TextSink sink) { sink(b, b == 10 || b == 13 || b == 8 || b == 9); }

// Gives out the UTF-8 text in p[0..n), keeping an unfinished sequence at its end unless
// `final`. A sequence that is not valid after all gives its bytes out as they are.
size_t GiveUtf8(const uint8_t* p, size_t n, bool final, TextSink sink) {
  size_t i = 0;
  while (i < n) {
    if (p[i] < 0x80) {
      Byte(p[i++], sink);
      continue;
    }
    Utf8Read u = ReadUtf8(p + i, n - i);
    if (u.kind == Utf8Read::kCut && !final) break;  // the rest comes with the next piece
    if (u.kind != Utf8Read::kChar) {
      Byte(p[i++], sink);
      continue;
    }
    int code = Cp437FromUnicode(u.cp);
    sink(static_cast<uint8_t>(code < 0 ? '?' : code), false);
    i += u.size;
  }
  return i;
}

bool ValidUtf8(const uint8_t* p, size_t n, bool final) {
  for (size_t i = 0; i < n;) {
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    Utf8Read u = ReadUtf8(p + i, n - i);
    if (u.kind == Utf8Read::kInvalid || (u.kind == Utf8Read::kCut && final)) return false;
    if (u.kind == Utf8Read::kCut) return true;
    i += u.size;
  }
  return true;
}

}  // namespace

void CommandText::Decide(bool utf8) {
  mode = utf8 ? kUtf8 : kBytes;
  // As in a script file, a byte-order mark that begins UTF-8 text is not part of it.
  if (utf8 && at_start && held.compare(0, 3, "\xEF\xBB\xBF") == 0) held.erase(0, 3);
}

void CommandText::Feed(const char* data, size_t n, TextSink sink) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(data);
  size_t i = 0;
  if (mode == kUndecided) {
    if (held.empty()) {
      while (i < n && p[i] < 0x80) Byte(p[i++], sink);
      if (i > 0) at_start = false;
      if (i == n) return;
    }
    held.append(data + i, n - i);
    if (held.size() < kHoldLimit) return;
    const uint8_t* h = reinterpret_cast<const uint8_t*>(held.data());
    Decide(ValidUtf8(h, held.size(), false));
    std::string all;
    all.swap(held);
    Feed(all.data(), all.size(), sink);
    return;
  }
  if (mode == kBytes) {
    for (; i < n; ++i) Byte(p[i], sink);
    return;
  }
  held.append(data, n);
  const uint8_t* h = reinterpret_cast<const uint8_t*>(held.data());
  held.erase(0, GiveUtf8(h, held.size(), false, sink));
}

void CommandText::Finish(TextSink sink) {
  const uint8_t* h = reinterpret_cast<const uint8_t*>(held.data());
  if (mode == kUndecided) {
    Decide(ValidUtf8(h, held.size(), true));
    h = reinterpret_cast<const uint8_t*>(held.data());
  }
  if (mode == kUtf8) {
    GiveUtf8(h, held.size(), true, sink);
  } else {
    for (size_t i = 0; i < held.size(); ++i) Byte(h[i], sink);
  }
  held.clear();
}
