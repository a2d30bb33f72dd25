// The key decoder: bytes from a terminal or a pipe as PC keys, requests and reports.
#include "run/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One decoded event written as text: "k65" a character code, "x72" an extended code,
// "debug", "intr", "report r;c", "drop".
std::string Tagged(const char* tag, int n) {
  std::string s(tag);
  s.append(std::to_string(n));
  return s;
}

// A key with a non-zero code is shown by that code. Only code 0 falls through to the extended
// code, so code 65 gives "k65", while code 0 with ext 72 gives "x72".
std::string Show(const Decoded& d) {
  switch (d.event) {
    case KeyEvent::kKey: return d.key.code ? Tagged("k", d.key.code) : Tagged("x", d.key.ext);
    case KeyEvent::kDebug: return "debug";
    case KeyEvent::kInterrupt: return "intr";
    case KeyEvent::kReport: return Tagged("report ", d.row).append(Tagged(";", d.col));
    case KeyEvent::kDropped: return "drop";
    // Not in the list of words above: it stands for input that is still incomplete, which the
    // tests of partial input look for.
    case KeyEvent::kNeedMore: return "more";
  }
  return "?";
}

// Decodes all of `in` as it stands (no more bytes coming), dropped bytes left out.
std::vector<std::string> DecodeAll(KeyDecoder& kd, const std::string& in) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos < in.size()) {
    // The pointer and the length move on together, so each call sees just the bytes not yet used.
    // The last argument says that nothing follows, which makes the decoder settle a cut-off
    // sequence instead of asking for more.
    Decoded d = kd.Next(reinterpret_cast<const uint8_t*>(in.data()) + pos, in.size() - pos, true);
    EXPECT_GT(d.used, 0u) << "no progress at " << pos;
    // EXPECT_GT records a failure but lets the function go on, so without this break a decoder
    // that uses no bytes would loop here for ever.
    if (d.used == 0) break;
    pos += d.used;
    if (d.event != KeyEvent::kDropped) out.push_back(Show(d));
  }
  return out;
}

// One row of a decoding table; the name is printed when the row fails. The input is built from a
// plain literal, so it would end at a zero byte.
struct Case {
  const char* name;
  std::string in;
  std::vector<std::string> want;
};

// Input as a terminal sends it. Dropped events leave no trace in the wanted list, so an empty list
// means the bytes were used up without giving a key. Some literals are split, as in "\xad" "a",
// because a hex escape takes in every hex digit that follows it. In the xterm rows the number
// after the semicolon is the modifier: 5 is Ctrl and turns Left from x75 into x115, 3 is Alt and
// turns Up from x72 into x152, and 2 is Shift, which leaves Down at x80.
const std::vector<Case> kTerminalCases = {
    {"plain and control bytes", "a\x01\t", {"k97", "k1", "k9"}},
    {"CR LF is one Enter, a lone LF another", "\r\n\n", {"k13", "k13"}},
    {"both Backspace bytes", std::string("\x7f\x08"), {"k8", "k8"}},
    {"Ctrl+S and Ctrl+C are no keys, Ctrl+Z is none either", "\x13\x03\x1a", {"debug", "intr"}},
    {"Ctrl+S or Ctrl+Z between CR and LF: the LF is an Enter of its own", "\r\x13\n\r\x1a\n",
     {"k13", "debug", "k13", "k13", "k13"}},
    {"arrows as CSI and SS3", "\x1b[A\x1b[B\x1bOC\x1bOD", {"x72", "x80", "x77", "x75"}},
    {"Home and End in four spellings", "\x1b[H\x1b[F\x1b[1~\x1b[4~\x1b[7~\x1b[8~\x1bOH\x1bOF",
     {"x71", "x79", "x71", "x79", "x71", "x79", "x71", "x79"}},
    {"Ins Del PgUp PgDn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {"x82", "x83", "x73", "x81"}},
    {"F1 to F4 as SS3 and CSI 11~", "\x1bOP\x1bOQ\x1bOR\x1bOS\x1b[11~\x1b[14~", {"x59", "x60", "x61", "x62", "x59", "x62"}},
    {"F5 to F12", "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
     {"x63", "x64", "x65", "x66", "x67", "x68", "x133", "x134"}},
    {"Linux console F1 and F5", "\x1b[[A\x1b[[E", {"x59", "x63"}},
    {"xterm modifiers on arrows", "\x1b[1;5D\x1b[1;5C\x1b[1;3A\x1b[1;2B", {"x115", "x116", "x152", "x80"}},
    {"xterm modifiers on tilde keys", "\x1b[3;5~\x1b[5;5~\x1b[2;3~\x1b[24;5~", {"x147", "x132", "x162", "x138"}},
    {"xterm modifiers on F1 and F5", "\x1b[1;2P\x1b[1;5P\x1b[15;3~", {"x84", "x94", "x108"}},
    {"rxvt shift and ctrl", "\x1b[a\x1bOd\x1b[7^\x1b[8$\x1b[11^\x1b[3$", {"x72", "x115", "x119", "x79", "x94", "x83"}},
    {"rxvt and Linux shifted F3 to F10", "\x1b[25~\x1b[34~", {"x86", "x93"}},
    {"Alt as an ESC prefix", "\x1bx\x1b" "1\x1b\x1b[A", {"x45", "x120", "x152"}},
    {"ESC before a non-letter is Escape", "\x1b!", {"k27", "k33"}},
    {"keypad in application mode", "\x1bOM\x1bOp\x1bOk", {"k13", "k48", "k43"}},
    {"focus, mouse and mode replies are dropped", "\x1b[I\x1b[<0;3;4M\x1b[?2026;2$y", {}},
    {"a position report nobody asked for", "\x1b[12;40R", {}},
    {"UTF-8 to code page 437", "\xc3\xa9\xe2\x96\x91\xce\xb2\xcf\x80", {"k130", "k176", "k225", "k227"}},
    {"UTF-8 without a code page 437 glyph", "\xe4\xb8\xad" "a", {"k97"}},
    {"a stray continuation byte", "\x80z", {"k122"}},
    {"Shift+Tab, and keypad 5 from xterm, the Linux console and application mode",
     "\x1b[Z\x1b[E\x1b[G\x1bOE", {"x15", "x76", "x76", "x76"}},
    {"glyphs of control codes cannot be typed", "\xe2\x99\xaa\xe2\x86\x92\xe2\x8c\x82" "a", {"k97"}},
    {"overlong, surrogate and too large sequences are no characters",
     "\xc0\xaf\xed\xa0\x80\xf4\x90\x80\x80\xf8" "b", {"k98"}},
    {"Delete and Insert outside keypad mode; modified Delete and Insert",
     "\x1b[P\x1b[4h\x1b[3;2~\x1b[3;5~\x1b[3;3~\x1b[2;5~\x1b[2;3~", {"x83", "x82", "x83", "x147", "x163", "x146", "x162"}},
    {"modified F1 is still F1", "\x1b[1P\x1b[1;2P", {"x59", "x84"}},
    // X10 reports carry three bytes from 32 up, the UTF-8 encoding two-byte characters
    // for positions past 95; urxvt's and SGR's are plain sequences.
    {"mouse reports of every encoding are consumed whole",
     "\x1b[M !!a\x1b[M#\xff\xfe" "b\x1b[M \xc2\x80\xc4\x80" "c\x1b[32;10;5Md\x1b[<0;10;5Me\x1b[<0;10;5mf",
     {"k97", "k98", "k99", "k100", "k101", "k102"}},
    {"a mouse report cut by a control byte", "\x1b[M \x1b[A", {"x72"}},
};

// Each row gets a new decoder, so nothing remembered from one row, such as a CR waiting for its
// LF, can affect the next.
TEST(KeyDecoderTest, TerminalSequences) {
  for (const Case& c : kTerminalCases) {
    KeyDecoder kd;
    kd.terminal = true;
    EXPECT_EQ(DecodeAll(kd, c.in), c.want) << c.name;
  }
}

// Much the same input with the terminal flag left alone, and the differences are the point. ESC
// and x give x45 above but k27 and k120 here, Ctrl+Z gives nothing above but k26 here, and a stray
// 0x80 is dropped above but is k128 here. A broken UTF-8 character falls apart into its bytes: E2
// 96 at the end of the input gives 226 and 150.
const std::vector<Case> kHeadlessCases = {
    {"UTF-8 as a terminal sends it", "\xc3\xa9\xe2\x96\x91\xc2\xa0\xce\xbc", {"k130", "k176", "k255", "k230"}},
    {"no code page 437 code, or a control code's glyph: dropped",
     "\xe4\xb8\xad\xe2\x99\xaa\xe2\x86\x92\xe2\x8c\x82" "a", {"k97"}},
    {"a byte that starts no character is its code page 437 character",
     "\x80\xc3" "a\xe2\x96" "b\xff", {"k128", "k195", "k97", "k226", "k150", "k98", "k255"}},
    {"overlong and surrogate forms byte by byte", "\xc0\xaf\xed\xa0\x80", {"k192", "k175", "k237", "k160", "k128"}},
    {"a character cut off by the end of the input", "\xe2\x96", {"k226", "k150"}},
    {"no Alt: ESC and a letter are Escape and the letter", "\x1bx", {"k27", "k120"}},
    {"Ctrl+Z is a key", "\x1a", {"k26"}},
    {"the same sequences as a terminal", "\x1b[A\x1bOP\x1b[3~", {"x72", "x59", "x83"}},
    {"a sequence cut short by the next one", "\x1bO\x1b[B\x1b[\x1b[A", {"x80", "x72"}},
};

// The terminal flag keeps its default, which is what selects the headless reading of the bytes.
TEST(KeyDecoderTest, HeadlessBytes) {
  for (const Case& c : kHeadlessCases) {
    KeyDecoder kd;
    EXPECT_EQ(DecodeAll(kd, c.in), c.want) << c.name;
  }
}

TEST(KeyDecoderTest, UnfinishedInputWaitsUnlessAtTheEnd) {
  struct Partial {
    std::string in;
    std::string at_end;  // what the bytes are when nothing more comes
  };
  // ESC [ 8 $ already is a complete rxvt key, yet it has to wait, because a $ can also stand
  // inside a longer sequence such as the mode reply ESC [ ? 2026 ; 2 $ y in the table above. Only
  // the end of the input settles it as End, x79.
  const std::vector<Partial> cases = {
      {"\x1b", "k27"}, {"\x1b[", "k27"}, {"\x1b[8$", "x79"}, {"\x1b[1;5", "k27"}, {"\x1bO", "k27"}, {"\xc3", "drop"}, {"\x1b\x1b", "k27"},
  };
  for (const Partial& p : cases) {
    KeyDecoder kd;
    kd.terminal = true;
    const auto* b = reinterpret_cast<const uint8_t*>(p.in.data());
    // The same decoder gets the same bytes twice, first with more to come and then with none.
    // Asking for more must therefore leave it able to read the sequence again from its start. Only
    // the first event at the end is compared, so the "k27" rows say nothing about the bytes after
    // the ESC.
    EXPECT_EQ(Show(kd.Next(b, p.in.size(), false)), "more") << p.in.size();
    EXPECT_EQ(Show(kd.Next(b, p.in.size(), true)), p.at_end) << p.in.size();
  }
}

TEST(KeyDecoderTest, ATerminalsOwnCharacterSet) {
  // A Latin-1 terminal: each byte one character, its code point the byte.
  KeyDecoder kd;
  kd.terminal = true;
  // Stands in for the UTF-8 reader: one byte used, and its value taken as the code point. Byte E9
  // is then U+00E9 and gives k130, the same key as C3 A9 in the UTF-8 rows. Escape sequences are
  // still recognised, as the x72 at the end shows.
  kd.read_char = [](const uint8_t* p, size_t) { return Utf8Read{Utf8Read::kChar, 1, p[0]}; };
  EXPECT_EQ(DecodeAll(kd, "\xe9\xfc\xdf\xb0" "a\x1b[A"), (std::vector<std::string>{"k130", "k129", "k225", "k248", "k97", "x72"}));
}

// After ESC [ M come three more bytes or characters. The inputs stop after none, one and two of
// them, and the last one stops in the middle of a two-byte character.
TEST(KeyDecoderTest, AnX10MouseReportWaitsForItsBytes) {
  KeyDecoder kd;
  kd.terminal = true;
  for (std::string in : {"\x1b[M", "\x1b[M ", "\x1b[M !", "\x1b[M \xc2"}) {
    const auto* b = reinterpret_cast<const uint8_t*>(in.data());
    EXPECT_EQ(Show(kd.Next(b, in.size(), false)), "more") << in.size();
    Decoded d = kd.Next(b, in.size(), true);
    EXPECT_EQ(Show(d), "drop") << in.size();
    // The cut-off report has to be used up whole; bytes left over would be decoded as typed keys
    // on the next call.
    EXPECT_EQ(d.used, in.size());
  }
}

TEST(KeyDecoderTest, PositionReportsAskedForAreNeverKeys) {
  KeyDecoder kd;
  kd.terminal = true;
  // Two reports are awaited and each one that arrives takes one off the count. 1;5 and 7;9 use it
  // up, so the same ESC [ 1;5 R after the b is a key again, x96.
  kd.want_report = 2;
  // CSI 1;5R is also Ctrl+F3; while reports are awaited it is a report.
  EXPECT_EQ(DecodeAll(kd, "a\x1b[1;5R\x1b[7;9Rb\x1b[1;5R"),
            (std::vector<std::string>{"k97", "report 1;5", "report 7;9", "k98", "x96"}));
  EXPECT_EQ(kd.want_report, 0);
}

}  // namespace
