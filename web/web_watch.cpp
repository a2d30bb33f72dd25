// Change detection of the web host: now and then a jump reads the script's name again and
// compares what it names, byte for byte, with the reading held in memory.
#include <string>

#include "contract/errors.h"
#include "web/web.h"
#include "web/web_files.h"

namespace {

std::string held_name;  // the name the script is opened by
std::string held_path;  // the path that opened it, after the letter-case lookup
std::string held;       // the bytes read
bool holding = false;

// What the name names now: its path and bytes; false when it cannot be opened.
bool ReadByName(std::string& path, std::string& bytes) {
  int fd;
  try {
    fd = WebFileOpen(held_name, &path);
  } catch (const RunError&) {
    return false;
  }
  char chunk[65536];
  try {
    while (size_t n = WebFileRead(fd, chunk, sizeof chunk)) bytes.append(chunk, n);
  } catch (const RunError&) {
    WebFileClose(fd);
    return false;
  }
  WebFileClose(fd);
  return true;
}

}  // namespace

int WebWatchOpen(const std::string& name, bool* reported, std::string* resolved) {
  std::string path;
  int fd = WebFileOpen(name, &path);
  if (resolved) *resolved = path;
  held_name = name;
  held_path = path;
  holding = false;
  *reported = true;  // every change is seen by the reading below
  return fd;
}

void WebWatchHold(int, std::string_view bytes) {
  held.assign(bytes);
  holding = true;
}

// Asked by a jump once the flag is up: at a statement boundary every few milliseconds and
// after every wait.
// The flag stays up while the reading does not stand, so every later ask is false too
// until the script has been read again.
bool WebWatchHeldValid() {
  if (!holding) return false;
  std::string path, bytes;
  if (!ReadByName(path, bytes) || path != held_path || bytes != held) {
    holding = false;  // read again by the real open that follows
    return false;
  }
  watch_attention.store(false, std::memory_order_release);
  return true;
}

void WebWatchSync() { watch_attention.store(true, std::memory_order_release); }
