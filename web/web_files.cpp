// Change detection of the web host: the held script is compared with its file by stat.
#include "platform/files.h"
#include "web/web.h"

namespace {

std::string held_path;  // the path opened, after the letter-case lookup
FileStamp held{};
bool holding = false;

}  // namespace

int WebWatchOpen(const std::string& name, bool* reported, std::string* resolved) {
  std::string path;
  int fd = FileOpen(name, &path);
  if (resolved) *resolved = path;
  held_path = path;
  holding = false;
  *reported = true;  // every change is seen by the stat below
  return fd;
}

void WebWatchHold(int fd, std::string_view) {
  held = StampOfFd(fd);
  holding = true;
}

// The flag is raised now and then at a statement boundary and after every wait.
bool WebWatchHeldValid() {
  watch_attention.store(false, std::memory_order_release);
  if (!holding) return false;
  // A name that now resolves to another file also changes the stamp: the file is reopened
  // by its name at the next real open.
  FileStamp now = StampOfPath(held_path);
  if (!SameStamp(now, held)) {
    holding = false;
    return false;
  }
  return true;
}

void WebWatchSync() { watch_attention.store(true, std::memory_order_release); }
