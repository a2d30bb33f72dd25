// Sequential reading of the script: lines end at CR (a following LF belongs to it), Ctrl-Z ends the file.
#include "core/script.h"

#include <cstring>

#include "core/error.h"
#include "core/state.h"
#include "platform/files.h"
#include "platform/watch.h"

namespace {

// Scripts up to this size are held in memory while a watch says they are unchanged.
constexpr long long kImageLimit = 64ll << 20;

struct ScriptFile {
  bool open = false;
  bool cached = false;      // `image` holds the whole file and the watch is armed
  bool literal_only = false;  // every reopen is a real one (a test switch)
  int fd = -1;              // the descriptor while reading without an image
  std::string image;        // the file's bytes
  std::string block;        // read buffer while reading without an image
  const char* data = nullptr;
  size_t pos = 0, len = 0;
  bool ended = false;       // the end of the file or a Ctrl-Z has been reached
  bool skip_rest = false;   // the rest of an over-long line is still to be skipped
  long line = 0;            // lines read since the file was opened
};

ScriptFile sf;

// Makes sure a byte is there; false at the end of the file or at a Ctrl-Z.
bool Fill() {
  if (sf.ended) return false;
  if (sf.pos == sf.len) {
    if (sf.cached) {
      sf.ended = true;
      return false;
    }
    sf.pos = 0;
    sf.len = FileRead(sf.fd, sf.block.data(), sf.block.size());
    if (sf.len == 0) {
      sf.ended = true;
      return false;
    }
  }
  if (sf.data[sf.pos] == 26) {
    sf.ended = true;
    return false;
  }
  return true;
}

// Opens the file for real: as an image when it is a regular file that can be watched,
// otherwise for reading block by block.
void OpenForReal() {
  sf.cached = false;
  std::string resolved;
  int fd = FileOpen(ScriptPath, &resolved);
  long long size = FileRegularSize(fd);
  // The watch is armed before the bytes are read, so no change can slip between.
  if (!sf.literal_only && size >= 0 && size <= kImageLimit && WatchStart(resolved)) {
    sf.image.clear();
    char chunk[65536];
    try {
      while (size_t n = FileRead(fd, chunk, sizeof chunk)) sf.image.append(chunk, n);
    } catch (const RunError&) {
      FileClose(fd);
      throw;
    }
    FileClose(fd);
    sf.cached = true;
    sf.data = sf.image.data();
    sf.len = sf.image.size();
  } else {
    sf.fd = fd;
    sf.block.resize(65536);
    sf.data = sf.block.data();
    sf.len = 0;
  }
}

}  // namespace

void ScriptLiteralReopen(bool on) { sf.literal_only = on; }

void ScriptOpen() {
  ScriptClose();
  if (sf.cached && !WatchChanged()) {
    sf.data = sf.image.data();
    sf.len = sf.image.size();
  } else {
    OpenForReal();
  }
  sf.open = true;
  sf.pos = 0;
  sf.ended = sf.skip_rest = false;
  sf.line = 0;
}

void ScriptClose() {
  if (sf.fd >= 0) FileClose(sf.fd);
  sf.fd = -1;
  sf.open = false;
}

// Consumes bytes up to and including the next line end; false when the line has
// not ended within `budget` bytes, so an endless line costs bounded time per read.
static bool ConsumeLine(std::string* out, size_t limit, size_t budget, bool& overflow) {
  size_t seen = 0;
  overflow = false;
  while (Fill()) {
    const char* start = sf.data + sf.pos;
    size_t avail = sf.len - sf.pos;
    const char* cr = static_cast<const char*>(std::memchr(start, 13, avail));
    size_t upto = cr ? static_cast<size_t>(cr - start) : avail;
    const char* z = static_cast<const char*>(std::memchr(start, 26, upto));
    size_t n = z ? static_cast<size_t>(z - start) : upto;
    if (out && out->size() + n <= limit) {
      out->append(start, n);
    } else if (out) {
      overflow = true;
      out = nullptr;
    }
    sf.pos += n;
    seen += n;
    if (z) {
      sf.ended = true;
      return true;
    }
    if (cr) {
      ++sf.pos;
      if (Fill() && sf.data[sf.pos] == 10) ++sf.pos;
      return true;
    }
    if (seen > budget) return false;
  }
  return true;
}

bool ScriptReadLine(std::string& line) {
  if (!sf.open) Raise(52);
  constexpr size_t kSkipBudget = size_t{64} << 20;
  bool overflow;
  if (sf.skip_rest) {
    // The rest of an over-long line: consumed before the next line is read.
    if (!ConsumeLine(nullptr, 0, kSkipBudget, overflow)) Raise(15);
    sf.skip_rest = false;
  }
  // The caller's text stays as it was when nothing is left or the line is too long.
  static std::string scratch;
  scratch.clear();
  if (!Fill()) return false;
  if (!ConsumeLine(&scratch, kMaxString, kMaxString, overflow)) {
    sf.skip_rest = true;
    Raise(15);
  }
  if (overflow) Raise(15);
  line.swap(scratch);
  ++sf.line;
  return true;
}

long ScriptLine() { return sf.line; }

bool ScriptAtEnd() { return !sf.open || !Fill(); }
