// Decoding a command's output as script text: valid UTF-8 to code page 437, anything else byte for byte.
#include "run/command_text.h"

#include "contract/cp437.h"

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
    char32_t cp;
    size_t len = Utf8Sequence(p + i, n - i, cp);
    if (len > n - i && !final) break;  // the rest comes with the next piece
    if (len == 0 || len > n - i) {
      Byte(p[i++], sink);
      continue;
    }
    int code = Cp437FromUnicode(cp);
    sink(static_cast<uint8_t>(code < 0 ? '?' : code), false);
    i += len;
  }
  return i;
}

bool ValidUtf8(const uint8_t* p, size_t n, bool final) {
  for (size_t i = 0; i < n;) {
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    char32_t cp;
    size_t len = Utf8Sequence(p + i, n - i, cp);
    if (len == 0 || (len > n - i && final)) return false;
    if (len > n - i) return true;
    i += len;
  }
  return true;
}

}  // namespace

size_t Utf8Sequence(const uint8_t* p, size_t n, char32_t& cp) {
  uint8_t b = p[0];
  size_t len;
  char32_t min;
  if (b >= 0xC2 && b <= 0xDF) len = 2, cp = b & 0x1F, min = 0x80;
  else if (b >= 0xE0 && b <= 0xEF) len = 3, cp = b & 0x0F, min = 0x800;
  else if (b >= 0xF0 && b <= 0xF4) len = 4, cp = b & 0x07, min = 0x10000;
  else return 0;
  for (size_t k = 1; k < len; ++k) {
    if (k >= n) return n + 1;
    if ((p[k] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (p[k] & 0x3F);
    // Overlong forms, surrogates and values past U+10FFFF are found as early as possible.
    if (k == 1 && ((len == 3 && cp < (min >> 6)) || (len == 4 && (cp < 0x10 || cp > 0x10F)) ||
                   (len == 3 && cp >= 0x360 && cp <= 0x37F)))
      return 0;
  }
  return cp < min ? 0 : len;
}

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
