// Sequential reading of the script: lines end at CR (a following LF belongs to it), Ctrl-Z ends the file.
#include "core/script.h"

#include <cstring>

#include "core/error.h"
#include "core/state.h"
#include "platform/files.h"

namespace {

struct ScriptFile {
  int fd = -1;
  char buf[65536];
  size_t pos = 0, len = 0;
  bool ended = false;       // the end of the file or a Ctrl-Z has been reached
  bool skip_rest = false;   // the rest of an over-long line is still to be skipped
  long line = 0;            // lines read since the file was opened
};

ScriptFile sf;

// Makes sure a byte is buffered; false at the end of the file or at a Ctrl-Z.
bool Fill() {
  if (sf.ended) return false;
  if (sf.pos == sf.len) {
    sf.pos = 0;
    sf.len = FileRead(sf.fd, sf.buf, sizeof sf.buf);
    if (sf.len == 0) {
      sf.ended = true;
      return false;
    }
  }
  if (sf.buf[sf.pos] == 26) {
    sf.ended = true;
    return false;
  }
  return true;
}

}  // namespace

void ScriptOpen() {
  ScriptClose();
  sf.fd = FileOpen(ScriptPath);
  sf.pos = sf.len = 0;
  sf.ended = sf.skip_rest = false;
  sf.line = 0;
}

void ScriptClose() {
  if (sf.fd >= 0) FileClose(sf.fd);
  sf.fd = -1;
}

// Consumes bytes up to and including the next line end; false when the line has
// not ended within `budget` bytes, so an endless line costs bounded time per read.
static bool ConsumeLine(std::string* out, size_t limit, size_t budget, bool& overflow) {
  size_t seen = 0;
  overflow = false;
  while (Fill()) {
    const char* start = sf.buf + sf.pos;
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
      if (Fill() && sf.buf[sf.pos] == 10) ++sf.pos;
      return true;
    }
    if (seen > budget) return false;
  }
  return true;
}

bool ScriptReadLine(std::string& line) {
  if (sf.fd < 0) Raise(52);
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

bool ScriptAtEnd() { return sf.fd < 0 || !Fill(); }
