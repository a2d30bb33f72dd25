// An editor's document: its text as the script's bytes, its lines both ways, and UTF-16 positions mapped to the characters the interpreter reads.
#include "lsp/document.h"

#include <algorithm>

#include "contract/cp437.h"
#include "contract/utf8.h"

namespace {

const uint8_t* U(const char* p) { return reinterpret_cast<const uint8_t*>(p); }

// One character of the editor's text (valid UTF-8, as the protocol's JSON holds it).
struct TextChar {
  size_t size;   // its bytes in the text
  char32_t cp;
};

TextChar CharAt(std::string_view text, size_t i) {
  Utf8Read r = ReadUtf8(U(text.data() + i), text.size() - i);
  if (r.kind != Utf8Read::kChar) return {1, static_cast<unsigned char>(text[i])};
  return {r.size, r.cp};
}

uint32_t Units(char32_t cp) { return cp >= 0x10000 ? 2 : 1; }

// The bytes a character of the text becomes in the script file.
size_t BytesOf(const Document& doc, const TextChar& c) { return doc.eight_bit ? 1 : c.size; }

// The bytes one character of a script line takes: a UTF-8 file's lines are decoded one
// sequence a character, and a byte that starts none is a character of its own.
size_t ScriptCharBytes(const Document& doc, size_t at, size_t end) {
  if (!doc.check.format.utf8) return 1;
  Utf8Read r = ReadUtf8(U(doc.bytes.data() + at), end - at);
  return r.kind == Utf8Read::kChar ? r.size : 1;
}

// The editor position of an offset into the script's bytes.
Position ByteToEditor(const Document& doc, size_t b) {
  auto it = std::upper_bound(doc.editor.begin(), doc.editor.end(), b,
                             [](size_t v, const EditorLine& l) { return v < l.bytes; });
  size_t e = it == doc.editor.begin() ? 0 : static_cast<size_t>(it - doc.editor.begin()) - 1;
  const EditorLine& line = doc.editor[e];
  size_t t = line.text, end = line.text + line.size, at = line.bytes;
  uint32_t units = 0;
  while (at < b && t < end) {
    TextChar c = CharAt(doc.text, t);
    at += BytesOf(doc, c);
    t += c.size;
    units += Units(c.cp);
  }
  return {static_cast<uint32_t>(e), units};
}

// The offsets in the text and in the bytes of an editor position on an existing line.
void Offsets(const Document& doc, Position pos, size_t& t, size_t& b) {
  const EditorLine& line = doc.editor[pos.line];
  t = line.text;
  b = line.bytes;
  size_t end = line.text + line.size;
  uint32_t units = 0;
  while (units < pos.character && t < end) {
    TextChar c = CharAt(doc.text, t);
    b += BytesOf(doc, c);
    t += c.size;
    units += Units(c.cp);
  }
}

}  // namespace

std::string ScriptBytes(std::string_view text, bool eight_bit) {
  if (!eight_bit) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    TextChar c = CharAt(text, i);
    i += c.size;
    int code = c.cp <= 0xFF ? static_cast<int>(c.cp) : Cp437FromUnicode(c.cp);
    out += code < 0 ? '?' : static_cast<char>(code);
  }
  return out;
}

void IndexLines(Document& doc) {
  doc.editor.clear();
  const std::string& t = doc.text;
  size_t start = 0, start_bytes = 0, chars = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    char c = t[i];
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++chars;
    if (c != '\r' && c != '\n') continue;
    doc.editor.push_back({start, start_bytes, i - start});
    if (c == '\r' && i + 1 < t.size() && t[i + 1] == '\n') ++i, ++chars;
    start = i + 1;
    start_bytes = doc.eight_bit ? chars : start;
  }
  doc.editor.push_back({start, start_bytes, t.size() - start});
}

void Analyse(Document& doc) {
  doc.bytes = ScriptBytes(doc.text, doc.eight_bit);
  IndexLines(doc);
  doc.check = Checker();
  doc.check.Run(doc.bytes);
}

void SetText(Document& doc, std::string text) {
  doc.text = std::move(text);
  Analyse(doc);
}

bool EditText(Document& doc, const Range& range, std::string_view replacement) {
  const Position &a = range.start, &b = range.end;
  if (a.line >= doc.editor.size() || b.line >= doc.editor.size()) return false;
  if (b.line < a.line || (b.line == a.line && b.character < a.character)) return false;
  size_t from, to, unused;
  Offsets(doc, a, from, unused);
  Offsets(doc, b, to, unused);
  doc.text.replace(from, to - from, replacement);
  IndexLines(doc);
  return true;
}

bool ToScript(const Document& doc, Position pos, ScriptPlace& place) {
  if (pos.line >= doc.editor.size()) return false;
  size_t t, b;
  Offsets(doc, pos, t, b);
  const std::vector<LineSpan>& spans = doc.check.in_bytes;
  place = {};
  if (spans.empty()) return true;
  auto it = std::upper_bound(spans.begin(), spans.end(), b, [](size_t v, const LineSpan& s) { return v < s.start; });
  place.line = it == spans.begin() ? 0 : static_cast<size_t>(it - spans.begin()) - 1;
  const LineSpan& span = spans[place.line];
  size_t end = span.start + span.size;
  for (size_t at = span.start; at < std::min(b, end); ++place.column) at += ScriptCharBytes(doc, at, end);
  return true;
}

Position ToEditor(const Document& doc, ScriptPlace place) {
  const std::vector<LineSpan>& spans = doc.check.in_bytes;
  if (spans.empty()) return {};
  const LineSpan& span = spans[std::min(place.line, spans.size() - 1)];
  size_t b = span.start, end = span.start + span.size;
  for (uint32_t k = 0; k < place.column && b < end; ++k) b += ScriptCharBytes(doc, b, end);
  return ByteToEditor(doc, b);
}

Range LineRange(const Document& doc, size_t line, uint32_t from, uint32_t to) {
  if (to == 0 && line < doc.check.lines.size()) to = static_cast<uint32_t>(doc.check.lines[line].raw.size());
  return {ToEditor(doc, {line, from}), ToEditor(doc, {line, to})};
}

std::string TextIn(const Document& doc, const Range& range) {
  if (range.start.line >= doc.editor.size() || range.end.line >= doc.editor.size()) return "";
  size_t from, to, unused;
  Offsets(doc, range.start, from, unused);
  Offsets(doc, range.end, to, unused);
  return to > from ? doc.text.substr(from, to - from) : "";
}

Position TextEnd(const Document& doc) {
  uint32_t last = static_cast<uint32_t>(doc.editor.size() - 1);
  size_t t, b;
  Offsets(doc, {last, UINT32_MAX}, t, b);
  return ByteToEditor(doc, b);
}

std::string_view LineEndOf(const Document& doc) {
  size_t i = doc.text.find_first_of("\r\n");
  if (i == std::string::npos || doc.text[i] == '\n') return "\n";
  return i + 1 < doc.text.size() && doc.text[i + 1] == '\n' ? "\r\n" : "\r";
}
