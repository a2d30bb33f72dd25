// inotify watch on the script and its folder; the thread only sets an atomic flag.
#include "platform/watch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>

std::atomic<bool> watch_changed{true};

namespace {

// The watch's state, shared with its thread. It is never destroyed: the detached thread
// may still be reading it while the program's exit runs the destructors of statics.
struct Watch {
  std::mutex mu;  // guards the fields below between the thread and the interpreter
  int ifd = -1;
  int file_wd = -1, dir_wd = -1;
  std::string base;  // the script's name inside its folder
};

Watch& w = *new Watch;

// Reads the events that are queued without waiting; false when the watch is gone.
// Called with the mutex held.
bool Drain() {
  alignas(inotify_event) char buf[4096];
  for (;;) {
    ssize_t n = read(w.ifd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return true;
    if (n <= 0) {
      watch_changed = true;  // the watch is gone: assume the worst from now on
      return false;
    }
    for (char* p = buf; p < buf + n;) {
      auto* e = reinterpret_cast<inotify_event*>(p);
      // Events in the folder count only for the script's own name or the folder itself.
      bool relevant = (e->mask & IN_Q_OVERFLOW) || e->wd == w.file_wd ||
                      (e->wd == w.dir_wd && (e->len == 0 || w.base == e->name));
      if (relevant) watch_changed = true;
      p += sizeof(inotify_event) + e->len;
    }
  }
}

void Reader() {
  for (;;) {
    pollfd pfd{w.ifd, POLLIN, 0};
    if (poll(&pfd, 1, -1) < 0 && errno != EINTR) break;
    std::lock_guard<std::mutex> lock(w.mu);
    if (!Drain()) return;
  }
  watch_changed = true;
}

}  // namespace

bool WatchStart(const std::string& path) {
  std::lock_guard<std::mutex> lock(w.mu);
  if (w.ifd < 0) {
    w.ifd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (w.ifd < 0) return false;
    std::thread(Reader).detach();
  }
  if (w.file_wd >= 0) inotify_rm_watch(w.ifd, w.file_wd);
  if (w.dir_wd >= 0) inotify_rm_watch(w.ifd, w.dir_wd);
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  w.base = slash == std::string::npos ? path : path.substr(slash + 1);
  constexpr uint32_t kFileEvents = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_DELETE_SELF |
                                   IN_MOVE_SELF;
  constexpr uint32_t kDirEvents = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE |
                                  IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;
  w.file_wd = inotify_add_watch(w.ifd, path.c_str(), kFileEvents);
  w.dir_wd = inotify_add_watch(w.ifd, dir.c_str(), kDirEvents);
  if (w.file_wd < 0 || w.dir_wd < 0) return false;
  watch_changed = false;
  return true;
}

void WatchSync() {
  std::lock_guard<std::mutex> lock(w.mu);
  if (w.ifd >= 0) Drain();
}
