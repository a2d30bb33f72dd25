// Script text: the lines a file's bytes hold, in the format the bytes call for.
#include "core/script_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

Lines Split(const std::string& bytes, const ScriptFormat& f) {
  std::string text;
  std::vector<LineSpan> spans;
  SplitScript(bytes, f, text, spans);
  Lines lines;
  for (const LineSpan& s : spans) lines.emplace_back(text, s.start, s.size);
  return lines;
}

struct Case {
  std::string bytes;
  bool regular;  // false: a FIFO or a device, read with CR line ends and code page 437 bytes
  Lines lines;   // as code page 437 bytes
};

const Case kCases[] = {
    {"", true, {}},
    {"A", true, {"A"}},
    {"A\r", true, {"A"}},
    {"A\r\nB", true, {"A", "B"}},
    {"A\rB\r", true, {"A", "B"}},
    {"A\r\n\nB\r\n", true, {"A", "\nB"}},        // only the first LF belongs to the line end
    {"\r\r", true, {"", ""}},
    {"A\r\n\x1a" "B\r\n", true, {"A"}},          // nothing after a Ctrl-Z is read
    {"A\x1a\r\nB", true, {"A"}},
    {std::string("A\0B\r", 4), true, {std::string("A\0B", 3)}},
    // No CR: LF line ends.
    {"A\nB\n", true, {"A", "B"}},
    {"A\n\nB", true, {"A", "", "B"}},
    {"A\nB\x1a\r\n", true, {"A", "B"}},          // a CR after the Ctrl-Z does not count
    // Any CR: CR line ends, LFs alone are characters of the line.
    {"A\nB\rC\n", true, {"A\nB", "C\n"}},
    {"A\r\nB\nC\r\n", true, {"A", "B\nC"}},
    // A FIFO or device keeps CR line ends and code page 437: no LF line ends, no UTF-8.
    {"A\nB\n", false, {"A\nB\n"}},
    {"\xc3\xa9\r", false, {"\xc3\xa9"}},
    // UTF-8: each character its code page 437 code, "?" without one.
    {"Caf\xc3\xa9 \xe2\x99\xa5\n", true, {"Caf\x82 \x03"}},
    {"\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97\r\n\xe2\x95\x9a\xe2\x95\x9d", true, {"\xc9\xcd\xbb", "\xc8\xbc"}},
    {"\xe4\xb8\xad \xe2\x82\xac\n", true, {"? ?"}},          // no code: CJK, the euro sign
    {"\xce\xb2\xe2\x88\x91\xc2\xa0\n", true, {"\xe1\xe4\xff"}},  // look-alikes: beta, summation, no-break space
    {"A\xe2\x99\xaa" "B\r\nC", true, {"A\x0d" "B", "C"}},   // a decoded ♪ is code 13 inside its line
    {"\xe2\x86\x92\xe2\x86\x90\n", true, {"\x1a\x1b"}},       // a decoded → is no Ctrl-Z
    {"\xef\xbb\xbfSTOP\n", true, {"STOP"}},                   // the byte-order mark is dropped
    {"\xef\xbb\xbf\xe2\x99\xa5\r\nB", true, {"\x03", "B"}},
    {"A\xef\xbb\xbf\n", true, {"A?"}},                         // one inside the text is no mark
    {"\xc3\xa9\n\x1a\xff", true, {"\x82"}},                   // a Ctrl-Z in a UTF-8 file; what follows is not judged
    // Not valid UTF-8 throughout: code page 437 bytes, a mark and all.
    {"\xc3\xa9\n\x82\n", true, {"\xc3\xa9", "\x82"}},
    {"\xef\xbb\xbf" "A\x82\r\n", true, {"\xef\xbb\xbf" "A\x82"}},
    {"\xc8\xb3\xcd\n", true, {"\xc8\xb3\xcd"}},               // box bytes with a UTF-8 pair by chance
    {"\xe2\x99\n", true, {"\xe2\x99"}},                       // a sequence cut short
    {"\xc0\xaf\n", true, {"\xc0\xaf"}},                       // an overlong form
    {"\xed\xa0\x80\n", true, {"\xed\xa0\x80"}},               // a surrogate
};

TEST(ScriptText, LinesOfAFile) {
  for (const Case& c : kCases)
    EXPECT_EQ(Split(c.bytes, c.regular ? FormatOf(c.bytes) : kStreamFormat), c.lines) << "bytes: " << c.bytes;
}

// A file read block by block decides its format by a scan of its pieces: any cut gives
// the verdict of the whole.
TEST(ScriptText, FormatScanOverPieces) {
  for (const Case& c : kCases) {
    ScriptFormat whole = FormatOf(c.bytes);
    for (size_t piece = 1; piece <= 3; ++piece) {
      FormatScan scan;
      for (size_t i = 0; i < c.bytes.size(); i += piece) scan.Feed(std::string_view(c.bytes).substr(i, piece));
      ScriptFormat f = scan.Result();
      EXPECT_EQ(f.line_end, whole.line_end) << "bytes: " << c.bytes << " piece " << piece;
      EXPECT_EQ(f.utf8, whole.utf8) << "bytes: " << c.bytes << " piece " << piece;
      EXPECT_EQ(f.skip, whole.skip) << "bytes: " << c.bytes << " piece " << piece;
    }
  }
}

// Splitting a piece at a time: the same lines as the whole, the LF after a CR that ends
// one piece included.
TEST(ScriptText, ScanLineAcrossPieces) {
  for (const Case& c : kCases) {
    if (!c.regular) continue;
    ScriptFormat f = FormatOf(c.bytes);
    if (f.utf8) continue;
    std::string_view rest = UpToCtrlZ(c.bytes);
    Lines lines;
    std::string line;
    bool open = false, after_cr = false;
    for (size_t i = 0; i < rest.size();) {
      std::string_view piece = rest.substr(i, 2);
      if (after_cr) {
        after_cr = false;
        if (LfAfterCr(piece[0])) {
          ++i;
          continue;
        }
      }
      LineScan s = ScanLine(piece, f.line_end);
      line.append(piece.substr(0, s.size));
      open = true;
      i += s.used;
      if (s.ended) {
        lines.push_back(line);
        line.clear();
        open = false;
        after_cr = s.cr;
      }
    }
    if (open) lines.push_back(line);
    EXPECT_EQ(lines, c.lines) << "bytes: " << c.bytes;
  }
}

TEST(ScriptText, Utf8TextAndNonUtf8Bytes) {
  EXPECT_EQ(FindUtf8Text("Caf\xc3\xa9"), 3u);
  EXPECT_EQ(FindUtf8Text("\xc9\xcd\xbb"), std::string::npos);  // ═╗ by chance: U+037B has no code
  EXPECT_EQ(FindUtf8Text("plain"), std::string::npos);
  EXPECT_EQ(FindNonUtf8("ok \xe2\x99\xa5 \x82"), 7u);
  EXPECT_EQ(FindNonUtf8("ok \xe2\x99\xa5"), std::string::npos);
}

}  // namespace
