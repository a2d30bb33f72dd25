// Script text: line ends, the file's format (CR or LF, code page 437 or UTF-8), decoding, marker lines.
#include "core/script_text.h"

#include <algorithm>
#include <cstring>

#include "contract/utf8.h"
#include "contract/cp437.h"

namespace {

// Turns a script's bytes into lines of code page 437 text and compares such lines with markers.
// FormatScan first decides the line end, the encoding and the bytes to skip; SplitScript then cuts
// the same bytes by that format, taking one ScanLine step per line and decoding UTF-8 as it goes.
// A Ctrl-Z ends the text in the scan and in the splitting alike.
constexpr char kCtrlZ = 26;

const uint8_t* U(const char* p) { return reinterpret_cast<const uint8_t*>(p); }

}  // namespace

void FormatScan::Feed(std::string_view piece) {
  if (ended) return;
  if (const void* z = std::memchr(piece.data(), kCtrlZ, piece.size())) {
    piece = piece.substr(0, static_cast<size_t>(static_cast<const char*>(z) - piece.data()));
    ended = true;
  }
  if (piece.empty()) return;
  // Line ends are noted before the `invalid` test below, so they still count after a bad byte has
  // ruled out UTF-8.
  cr = cr || std::memchr(piece.data(), '\r', piece.size());
  lf = lf || std::memchr(piece.data(), '\n', piece.size());
  if (seen < 3) {
    // The byte-order mark, gathered across pieces.
    for (size_t i = 0; i < piece.size() && seen + i < 3; ++i) head[seen + i] = piece[i];
    // Runs once, in the piece that brings the third byte; a shorter file leaves `bom` false.
    if (seen + piece.size() >= 3) bom = std::memcmp(head, "\xEF\xBB\xBF", 3) == 0;
  }
  seen += piece.size();
  if (invalid) return;
  // A sequence cut by the previous piece is completed first.
  while (carried > 0 && !piece.empty()) {
    // Bytes join one at a time, so a completed character leaves `piece` at the byte right after
    // it: C3 ending one piece and A9 opening the next make one character.
    carry[carried++] = piece.front();
    piece.remove_prefix(1);
    Utf8Read r = ReadUtf8(U(carry), static_cast<size_t>(carried));
    if (r.kind == Utf8Read::kInvalid) {
      invalid = true;
      return;
    }
    if (r.kind == Utf8Read::kChar) {
      multibyte = true;
      carried = 0;
    }
  }
  const char* p = piece.data();
  size_t n = piece.size(), i = 0;
  while (i < n) {
    if (static_cast<unsigned char>(p[i]) < 0x80) {
      ++i;
      continue;
    }
    Utf8Read r = ReadUtf8(U(p + i), n - i);
    if (r.kind == Utf8Read::kInvalid) {
      invalid = true;
      return;
    }
    if (r.kind == Utf8Read::kCut) {
      carried = static_cast<int>(n - i);
      std::memcpy(carry, p + i, n - i);
      return;
    }
    multibyte = true;
    i += r.size;
  }
}

ScriptFormat FormatScan::Result() const {
  ScriptFormat f;
  if (!cr && lf) f.line_end = '\n';
  // A sequence still waiting in `carry` was cut by the end of the text, which rules out UTF-8 too.
  f.utf8 = multibyte && !invalid && carried == 0;
  // When the file is not UTF-8, mark bytes stay in the first line as text.
  if (f.utf8 && bom) f.skip = 3;
  return f;
}

ScriptFormat FormatOf(std::string_view bytes) {
  FormatScan s;
  s.Feed(bytes);
  return s.Result();
}

std::string_view UpToCtrlZ(std::string_view bytes) { return bytes.substr(0, bytes.find(kCtrlZ)); }

LineScan ScanLine(std::string_view piece, char line_end) {
  LineScan s;
  const char* p = piece.data();
  const char* e = static_cast<const char*>(std::memchr(p, line_end, piece.size()));
  size_t upto = e ? static_cast<size_t>(e - p) : piece.size();
  // Searching only up to the line end lets the earlier of the two win. The Ctrl-Z itself is not
  // counted in `used`.
  if (const char* z = static_cast<const char*>(std::memchr(p, kCtrlZ, upto))) {
    s.size = s.used = static_cast<size_t>(z - p);
    s.ended = s.ctrl_z = true;
  } else if (e) {
    s.size = upto;
    s.used = upto + 1;
    s.ended = true;
    s.cr = line_end == '\r';
  } else {
    s.size = s.used = upto;
  }
  return s;
}

void SplitScript(std::string_view bytes, const ScriptFormat& f, std::string& text, std::vector<LineSpan>& lines,
                 std::vector<LineSpan>* in_bytes) {
  bytes = UpToCtrlZ(bytes);
  size_t skip = std::min(f.skip, bytes.size());
  bytes.remove_prefix(skip);
  text.clear();
  lines.clear();
  if (in_bytes) in_bytes->clear();
  if (!f.utf8) text.assign(bytes);
  size_t pos = 0, n = bytes.size();
  while (pos < n) {
    LineScan s = ScanLine(bytes.substr(pos), f.line_end);
    // `pos` counts from after the skipped bytes, so `skip` is added back: a byte-order mark, then
    // "é" and LF, gives {3, 2} here but {0, 1} in `lines`.
    if (in_bytes) in_bytes->push_back({static_cast<uint32_t>(skip + pos), static_cast<uint32_t>(s.size)});
    if (f.utf8) {
      size_t start = text.size();
      AppendDecoded(text, bytes.substr(pos, s.size));
      lines.push_back({static_cast<uint32_t>(start), static_cast<uint32_t>(text.size() - start)});
    } else {
      lines.push_back({static_cast<uint32_t>(pos), static_cast<uint32_t>(s.size)});
    }
    pos += s.used;
    // For "A\r\nB" the scan uses 2 bytes and this step passes the LF; otherwise it would open the
    // next line.
    if (s.cr && pos < n && LfAfterCr(bytes[pos])) ++pos;
  }
}

void AppendDecoded(std::string& out, std::string_view utf8) {
  const char* p = utf8.data();
  size_t n = utf8.size(), i = 0;
  while (i < n) {
    Utf8Read r = ReadUtf8(U(p + i), n - i);
    // A byte of an invalid or cut sequence is copied alone, and reading resumes at the very next
    // byte.
    if (r.kind != Utf8Read::kChar || r.size == 1) {
      out.push_back(p[i++]);
      continue;
    }
    int code = Cp437FromUnicode(r.cp);
    out.push_back(code < 0 ? '?' : static_cast<char>(code));
    i += r.size;
  }
}

size_t FindUtf8Text(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) continue;
    Utf8Read r = ReadUtf8(U(bytes.data() + i), bytes.size() - i);
    if (r.kind == Utf8Read::kChar && r.size > 1 && Cp437FromUnicode(r.cp) >= 0) return i;
  }
  return std::string_view::npos;
}

size_t FindNonUtf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    Utf8Read r = ReadUtf8(U(bytes.data() + i), bytes.size() - i);
    // A sequence cut short by the end of `bytes` counts as well, reported at its first byte.
    if (r.kind != Utf8Read::kChar) return i;
    i += r.size;
  }
  return std::string_view::npos;
}

std::string_view FirstFive(std::string_view line) {
  // The cut comes before the trimming, so "AB   CD" gives "AB".
  line = line.substr(0, 5);
  while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
  return line;
}

bool MarkerMatches(std::string_view line, std::string_view marker, std::string_view label, MatchRule rule) {
  line = MarkerPart(line, rule);
  // Equal sizes are tested first, which keeps the last `substr` from starting past the end and
  // throwing.
  return line.size() == marker.size() + label.size() && line.substr(0, marker.size()) == marker &&
         line.substr(marker.size()) == label;
}
