// Script text: how a script file's bytes become lines, and how a line is matched as a marker line.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// How a file's bytes are read as lines of code page 437 text.
struct ScriptFormat {
  char line_end = '\r';  // the byte that ends a line: CR (an LF right after it belongs to it) or LF
  bool utf8 = false;     // lines are UTF-8, decoded to code page 437
  size_t skip = 0;       // bytes at the start that are no text (a UTF-8 byte-order mark)
};

// The format of a FIFO or a device, and of every script file before LF line ends and
// UTF-8 were read: CR line ends, code page 437 bytes.
constexpr ScriptFormat kStreamFormat{};

// Decides a regular file's format from its bytes, fed in pieces of any size: LF line
// ends when no CR comes before the end (or the Ctrl-Z) but an LF does; UTF-8 when the
// bytes are valid UTF-8 holding at least one multi-byte character. Nothing after a
// Ctrl-Z counts.
struct FormatScan {
  void Feed(std::string_view piece);
  ScriptFormat Result() const;
  bool ended = false;  // a Ctrl-Z was met: what follows is never read

  bool cr = false, lf = false;   // line ends met
  bool multibyte = false;        // a valid multi-byte character met
  bool invalid = false;          // a byte that is no valid UTF-8
  bool bom = false;              // the first three bytes are a byte-order mark
  uint64_t seen = 0;             // bytes fed before the Ctrl-Z
  char head[3] = {};             // the first three bytes
  char carry[4] = {};            // a sequence cut short by the end of a piece
  int carried = 0;
};
ScriptFormat FormatOf(std::string_view bytes);

// The bytes of a file up to its Ctrl-Z.
std::string_view UpToCtrlZ(std::string_view bytes);

// One step of splitting: the line that starts at the front of `piece`, as far as the
// piece holds it.
struct LineScan {
  size_t size = 0;      // bytes of the line's text in the piece
  size_t used = 0;      // bytes consumed: the text and its line end
  bool ended = false;   // the line ends within the piece (at its line end or a Ctrl-Z)
  bool ctrl_z = false;  // it ended at a Ctrl-Z: the file ends here
  bool cr = false;      // it ended at a CR: an LF right after it still belongs to the line end
};
LineScan ScanLine(std::string_view piece, char line_end);
// True when `next`, the byte right after a line end at CR, belongs to that line end.
inline bool LfAfterCr(char next) { return next == '\n'; }

// A line within a text: its offset and length, without the line end.
struct LineSpan {
  uint32_t start, size;
};

// A whole file's lines in the given format: `text` receives the lines' text (decoded
// when the file is UTF-8) and `lines` where each line stands in it. Bytes after a
// Ctrl-Z are dropped; the last line needs no line end. `in_bytes`, when given, receives
// where each line's own bytes stand in `bytes` (for an editor, which shows the file).
void SplitScript(std::string_view bytes, const ScriptFormat& f, std::string& text, std::vector<LineSpan>& lines,
                 std::vector<LineSpan>* in_bytes = nullptr);

// Appends a line of UTF-8 as code page 437: each character becomes its code by the
// host's glyph table, `?` when it has none; a byte that starts no valid sequence stays
// as it is.
void AppendDecoded(std::string& out, std::string_view utf8);

// The offset of the first valid multi-byte UTF-8 sequence in `bytes` whose character has
// a code page 437 code, or npos: text an editor wrote as UTF-8. (Code page 437 bytes
// form other sequences by chance: the box corner in "═╗" reads as U+037B.)
size_t FindUtf8Text(std::string_view bytes);
// The offset of the first byte that starts no valid UTF-8 sequence, or npos.
size_t FindNonUtf8(std::string_view bytes);

// How a line, exactly as read from the file, is compared with a marker word and label.
enum class MatchRule {
  kWholeLine,  // the whole line equals marker + label ("LBL", "DO")
  kFirstFive,  // the first five characters, trailing blanks removed, equal marker + label ("FOR")
};

// The part of a line that the first-five-characters rule compares.
std::string_view FirstFive(std::string_view line);
// The part of a line that `rule` compares with marker + label: the whole line, or its
// first five characters without trailing blanks.
inline std::string_view MarkerPart(std::string_view line, MatchRule rule) {
  return rule == MatchRule::kFirstFive ? FirstFive(line) : line;
}

// True when `line` is the marker line for marker + label under `rule`.
bool MarkerMatches(std::string_view line, std::string_view marker, std::string_view label, MatchRule rule);
