// Reading the script: its lines by the rules of script text (CR or LF line ends, code page
// 437 or UTF-8), up to a Ctrl-Z.
// A regular file is held in memory with a line index and decoded lines while the watch
// layer says its name still names it, unchanged; reopening it then costs nothing, and
// any change is read anew, its name resolved again.
#include "core/script.h"

#include <memory>
#include <unordered_map>
#include <vector>

#include "core/cycle.h"
#include "contract/errors.h"
#include "core/decoded_line.h"
#include "core/script_text.h"
#include "core/state.h"
#include "core/trace.h"
#include "contract/host.h"

ScriptCursor script_cursor;

namespace {

// Scripts up to this size are held in memory.
constexpr long long kImageLimit = 64ll << 20;
// Up to this size the bytes are kept beside the image, to be compared with a reread.
constexpr size_t kRawKeptLimit = size_t{4} << 20;

struct ScriptFile {
  bool literal_only = false;  // every reopen is a real one (a test switch)

  // Held in memory: the text of the lines (decoded when the file is UTF-8) and where
  // each line stands in it (the statements decoded from them are in the cursor).
  std::string image;
  std::vector<LineSpan> lines;
  // The decoded lines of the previous reading, kept until the next: the statement that
  // caused the reread may still hold words of its own line (the label it searches for).
  std::vector<std::unique_ptr<DecodedLine>> retired;
  size_t first_long = 0;  // the first line too long to read, or lines.size()
  bool markers_built = false;
  std::unordered_map<std::string, uint32_t> markers;  // marker key -> first line index

  // The bytes the image was made from, kept (when small) to tell a reread that found
  // the same bytes; a buffer for the reading.
  std::string raw, scratch;
  bool raw_kept = false;

  // Read block by block: a FIFO, a device, a file too large to hold.
  int fd = -1;
  ScriptFormat format;  // how the lines are found and decoded
  std::string block;
  size_t pos = 0, len = 0;
  bool ended = false;      // the end of the file or a Ctrl-Z has been reached
  bool skip_rest = false;  // the rest of an over-long line is still to be skipped
  bool lf_pending = false;  // the last line ended at a CR: an LF next belongs to its end

  std::string opened;  // the path FileOpen resolved, for messages that name the file
  std::string stream_raw;  // the last line read block by block, as read (kept while tracing)
  // Opened by ScriptOpenAhead: the descriptor and the bytes read from it so far.
  int ahead_fd = -1;
  std::string ahead;
  std::string ahead_opened;
};

ScriptFile sf;
ScriptCursor& cur = script_cursor;

// Splits the file's bytes into the held lines, in the format its bytes call for.
void IndexImage(const std::string& bytes) {
  SplitScript(bytes, FormatOf(bytes), sf.image, sf.lines);
  sf.retired = std::move(cur.codes);
  cur.codes.clear();
  cur.codes.resize(sf.lines.size());
  sf.first_long = sf.lines.size();
  for (size_t i = 0; i < sf.lines.size(); ++i) {
    if (sf.lines[i].size > kMaxString) {
      sf.first_long = i;
      break;
    }
  }
  sf.markers.clear();
  sf.markers_built = false;
}

std::string_view RawLine(size_t i) { return {sf.image.data() + sf.lines[i].start, sf.lines[i].size}; }

// Makes sure a byte is buffered; false at the end of the file or at a Ctrl-Z.
bool Fill() {
  if (sf.ended) return false;
  if (sf.pos == sf.len) {
    sf.pos = 0;
    sf.len = host.file_read(sf.fd, sf.block.data(), sf.block.size());
    if (sf.len == 0) {
      sf.ended = true;
      return false;
    }
  }
  if (sf.block[sf.pos] == 26) {  // a Ctrl-Z
    sf.ended = true;
    return false;
  }
  return true;
}

// Opens the file for real, resolving its name again: held in memory when it is a
// regular file where every change is seen, otherwise for reading block by block.
void OpenForReal() {
  if (cur.held) {
    // Decoded lines are about to go: statement texts that point into them move out.
    OwnStatementTexts();
    cur.held = false;
  }
  bool reported = false;
  if (sf.ahead_fd >= 0) {
    // The stream opened ahead: its reading goes on after the bytes already taken.
    sf.fd = sf.ahead_fd;
    sf.ahead_fd = -1;
    sf.opened = sf.ahead_opened;
    sf.format = kStreamFormat;
    sf.block.resize(65536);
    sf.block.replace(0, sf.ahead.size(), sf.ahead);
    sf.pos = 0;
    sf.len = sf.ahead.size();
    sf.ahead.clear();
    sf.ended = sf.skip_rest = sf.lf_pending = false;
    return;
  }
  // The path the lookup found is kept for messages that name the file.
  std::string name = ScriptFileName();
  int fd = sf.literal_only ? host.file_open(name, &sf.opened) : host.watch_open(name, &reported, &sf.opened);
  long long size = host.file_regular_size(fd);
  if (reported && size >= 0 && size <= kImageLimit) {
    std::string& bytes = sf.scratch;
    bytes.clear();
    bytes.reserve(static_cast<size_t>(size));
    char chunk[65536];
    try {
      while (size_t n = host.file_read(fd, chunk, sizeof chunk)) bytes.append(chunk, n);
    } catch (const RunError&) {
      host.file_close(fd);
      throw;
    }
    host.watch_hold(fd, bytes);  // the checks compare against the file as it was read
    host.file_close(fd);
    cur.held = true;
    // Read again with nothing changed (a check that could not tell): the lines decoded
    // from the same bytes stay.
    if (sf.raw_kept && bytes == sf.raw) return;
    sf.raw_kept = bytes.size() <= kRawKeptLimit;
    if (sf.raw_kept) sf.raw = bytes;
    IndexImage(bytes);
    return;
  }
  sf.block.resize(65536);
  sf.format = kStreamFormat;
  if (size >= 0) {
    // A regular file read block by block follows the rules of a held one: its format
    // is decided by reading it through once first.
    try {
      FormatScan scan;
      while (!scan.ended) {
        size_t n = host.file_read(fd, sf.block.data(), sf.block.size());
        if (n == 0) break;
        scan.Feed({sf.block.data(), n});
      }
      sf.format = scan.Result();
      host.file_seek(fd, static_cast<long long>(sf.format.skip));
    } catch (const RunError&) {
      host.file_close(fd);
      throw;
    }
  }
  sf.fd = fd;
  sf.pos = sf.len = 0;
  sf.ended = sf.skip_rest = sf.lf_pending = false;
}

// Consumes bytes up to and including the next line end; false when the line has
// not ended within `budget` bytes, so an endless line costs bounded time per read.
bool ConsumeLine(std::string* out, size_t limit, size_t budget, bool& overflow) {
  size_t seen = 0;
  overflow = false;
  while (Fill()) {
    const char* start = sf.block.data() + sf.pos;
    LineScan s = ScanLine({start, sf.len - sf.pos}, sf.format.line_end);
    if (out && out->size() + s.size <= limit) {
      out->append(start, s.size);
    } else if (out) {
      overflow = true;
      out = nullptr;
    }
    sf.pos += s.used;
    seen += s.size;
    if (s.ctrl_z) {
      sf.ended = true;
      return true;
    }
    if (s.ended) {
      sf.lf_pending = s.cr;
      return true;
    }
    if (seen > budget) return false;
  }
  return true;
}

// Passes over the LF that belongs to the last line's CR. It is looked for only when more
// is read, so a line runs as soon as its CR has come, before any byte after it exists.
void SkipLineEndLf() {
  if (!sf.lf_pending) return;
  sf.lf_pending = false;
  if (Fill() && LfAfterCr(sf.block[sf.pos])) ++sf.pos;
}

// The next raw line read block by block.
bool ReadStreamLine(std::string& line) {
  constexpr size_t kSkipBudget = size_t{64} << 20;
  bool overflow;
  if (sf.skip_rest) {
    // The rest of an over-long line: consumed before the next line is read.
    if (!ConsumeLine(nullptr, 0, kSkipBudget, overflow)) Raise(ErrorCode::kStringTooLong);
    sf.skip_rest = false;
  }
  SkipLineEndLf();
  static std::string scratch, decoded;
  scratch.clear();
  if (!Fill()) return false;
  ++cur.line;  // an over-long line counts too, as in a script held in memory
  // A UTF-8 character of up to four bytes decodes to one: the limit is on the decoded line.
  size_t limit = sf.format.utf8 ? 4 * kMaxString : kMaxString;
  if (!ConsumeLine(&scratch, limit, limit, overflow)) {
    sf.skip_rest = true;
    Raise(ErrorCode::kStringTooLong);
  }
  if (overflow) Raise(ErrorCode::kStringTooLong);
  if (sf.format.utf8) {
    decoded.clear();
    AppendDecoded(decoded, scratch);
    if (decoded.size() > kMaxString) Raise(ErrorCode::kStringTooLong);
    scratch.swap(decoded);
  }
  line.swap(scratch);
  return true;
}

// The index of the next held line, or -1 at the end; an over-long line raises 15 and
// is passed over.
long NextHeldLine() {
  if (static_cast<size_t>(cur.line) >= sf.lines.size()) return -1;
  long i = cur.line++;
  if (sf.lines[static_cast<size_t>(i)].size > kMaxString) Raise(ErrorCode::kStringTooLong);
  return i;
}

// The marker index's key: the marker word's first letter, then the label.
std::string MarkerKey(char marker, std::string_view label) {
  std::string key;
  key.reserve(label.size() + 1);
  key.push_back(marker);
  key.append(label);
  return key;
}

}  // namespace

void DecodeLine(std::string_view raw, DecodedLine& c) {
  c.text.assign(raw);
  Normalise(c.text);
  c.len = static_cast<uint32_t>(c.text.size());
  std::string_view first = std::string_view(c.text).substr(0, c.text.find(' '));
  const Command* row = FindCommandRow(first);
  Handler general = row ? row->handler : nullptr;
  c.may_wait = row && row->may_wait;
  if (c.text.empty() || c.text.back() != ' ') c.text.push_back(' ');
  c.length_with_blank = static_cast<uint32_t>(c.text.size());
  c.blanks = 0;
  uint32_t start = 0;
  for (uint32_t i = 0; i < c.text.size(); ++i) {
    if (c.text[i] != ' ') continue;
    ++c.blanks;
    if (c.blanks <= DecodedLine::kWords) {
      c.start[c.blanks] = start;
      c.size[c.blanks] = i - start;
    }
    start = i + 1;
  }
  c.handler = general ? DecodedHandler(general, c) : nullptr;
}

void ScriptLiteralReopen(bool on) {
  sf.literal_only = on;
  if (on && cur.held && !cur.open) {
    OwnStatementTexts();
    cur.held = false;  // the next open is a real one
  }
}

bool ScriptOpenAhead() {
  int fd;
  std::string opened;
  try {
    fd = host.file_open(ScriptFileName(), &opened);
  } catch (const RunError&) {
    return false;
  }
  if (host.file_regular_size(fd) >= 0) {
    host.file_close(fd);
    return false;
  }
  // Up to the first CR or LF, a Ctrl-Z, the end, or more than a line can hold.
  std::string& got = sf.ahead;
  got.clear();
  size_t end = std::string::npos;
  try {
    char buf[4096];
    while (got.size() <= kMaxString) {
      size_t n = host.file_read(fd, buf, sizeof buf);
      if (n == 0) break;
      size_t from = got.size();
      got.append(buf, n);
      end = got.find_first_of(std::string_view("\r\n\x1a", 3), from);
      if (end != std::string::npos) break;
    }
  } catch (const RunError&) {
    host.file_close(fd);
    return false;  // the real open reads it again, and raises
  }
  sf.ahead_fd = fd;
  sf.ahead_opened = opened;
  return end != std::string::npos && got[end] == '\n';
}

void ScriptOpen() {
  ScriptClose();
  if (!cur.held || !WatchHeldValid()) OpenForReal();
  cur.open = true;
  cur.line = 0;
}

const std::string& ScriptOpenedPath() { return sf.opened.empty() ? ScriptPath : sf.opened; }

void ScriptClose() {
  if (sf.fd >= 0) host.file_close(sf.fd);
  sf.fd = -1;
  cur.open = false;
  cur.ready_lines = 0;
}

bool ScriptReadLine(std::string& line) {
  if (!cur.open) Raise(ErrorCode::kBadFileNameOrNumber);
  if (!cur.held) return ReadStreamLine(line);
  long i = NextHeldLine();
  if (i < 0) return false;
  line.assign(RawLine(static_cast<size_t>(i)));
  return true;
}

// The next statement the slow way: a line decoded for the first time, an over-long
// line, the end, or a script read block by block.
bool ScriptNextStatementSlow() {
  if (!cur.open) Raise(ErrorCode::kBadFileNameOrNumber);
  if (cur.held) {
    cur.ready = cur.codes.data();
    cur.ready_lines = cur.codes.size();
    long i = NextHeldLine();
    if (i < 0) return false;
    std::unique_ptr<DecodedLine>& c = cur.codes[static_cast<size_t>(i)];
    if (!c) {
      c = std::make_unique<DecodedLine>();
      DecodeLine(RawLine(static_cast<size_t>(i)), *c);
    }
    StatementText = Statement{c->text.data(), c->len, c->length_with_blank, c.get()};
    return true;
  }
  static std::string raw;
  if (!ReadStreamLine(raw)) return false;
  if (Tracing()) sf.stream_raw = raw;
  Normalise(raw);
  StatementText = OwnStatement(raw, static_cast<uint32_t>(raw.size()));
  return true;
}

std::string_view ScriptStatementRaw() {
  if (!cur.held) return sf.stream_raw;
  if (cur.line < 1 || static_cast<size_t>(cur.line) > sf.lines.size()) return {};
  return RawLine(static_cast<size_t>(cur.line - 1));
}

bool ScriptAtEnd() {
  if (!cur.open) return true;
  if (cur.held) return static_cast<size_t>(cur.line) >= sf.lines.size();
  SkipLineEndLf();
  return !Fill();
}

bool ScriptHeld() { return cur.open && cur.held; }

long ScriptFindMarker(std::string_view marker, std::string_view label, bool first_five) {
  if (!sf.markers_built) {
    // One pass over the lines, keeping the first line of every marker key: a letter
    // for the marker word and the label that follows it.
    for (size_t i = 0; i < sf.first_long; ++i) {
      std::string_view raw = RawLine(i);
      if (raw.substr(0, 3) == "LBL") sf.markers.emplace(MarkerKey('L', raw.substr(3)), i);
      if (raw.substr(0, 2) == "DO") sf.markers.emplace(MarkerKey('D', raw.substr(2)), i);
      std::string_view five = FirstFive(raw);
      if (five.substr(0, 3) == "FOR") sf.markers.emplace(MarkerKey('F', five.substr(3)), i);
    }
    sf.markers_built = true;
  }
  if (first_five && label.size() > 2) return sf.first_long < sf.lines.size() ? -2 : -1;
  auto it = sf.markers.find(MarkerKey(marker[0], label));
  if (it == sf.markers.end()) return sf.first_long < sf.lines.size() ? -2 : -1;
  return static_cast<long>(it->second) + 1;
}

void ScriptSkipTo(long lines) { cur.line = lines; }

