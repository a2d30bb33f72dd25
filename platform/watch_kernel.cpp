// The watch's thread and kernel watches: the ticks that call for a look with stat, the
// inotify events, and the watches set along every lookup of the script's name.
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <thread>

#include "platform/watch.h"
#include "platform/watch_state.h"

namespace watch_internal {

// It is never destroyed: the detached thread may still be using it while the program's
// exit runs the destructors of statics.
Watch& watch = *new Watch;

namespace {

// Between two looks with stat: well inside the 10 ms in which a change must be seen.
constexpr long long kTickNs = 4 * kMillion;

constexpr uint32_t kFileEvents =
    IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF;
// In a folder: its entries coming and going, and the folder itself moved, removed or
// its access changed. The contents of files in it are the file watch's business.
constexpr uint32_t kFolderEvents = IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                   IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

std::string Lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return s;
}

// True when `name` is `lower` but for the case of ASCII letters.
bool SameAsLower(const char* name, const std::string& lower) {
  size_t i = 0;
  for (; name[i] && i < lower.size(); ++i) {
    char c = name[i] >= 'A' && name[i] <= 'Z' ? static_cast<char>(name[i] + 32) : name[i];
    if (c != lower[i]) return false;
  }
  return !name[i] && i == lower.size();
}

// Raises the flag every tick while no watch covers the reading, and takes in the events.
void Ticker() {
  long long next = Now(CLOCK_MONOTONIC) + kTickNs;
  for (;;) {
    // Without the wake-up descriptor the thread never sleeps for good.
    bool ticking = !watch.armed.load() || watch.efd < 0;
    if (ticking && watch.efd >= 0 && watch_attention.load()) {
      // The last tick is not taken yet (the interpreter waits, say): the thread sleeps
      // until the flag is lowered, instead of raising it again and again.
      watch.parked.store(true);
      if (watch_attention.load()) {
        ticking = false;
      } else {
        watch.parked.store(false);
      }
    }
    int ifd;
    {
      std::lock_guard<std::mutex> lock(watch.mu);
      ifd = watch.ifd;
    }
    long long left = next - Now(CLOCK_MONOTONIC);
    int timeout = !ticking ? -1 : left <= 0 ? 0 : static_cast<int>((left + kMillion - 1) / kMillion);
    pollfd pfd[2] = {{watch.efd, POLLIN, 0}, {ifd, POLLIN, 0}};
    int r = poll(pfd, 2, timeout);
    if (r < 0 && errno != EINTR) {
      // Out of memory for a moment, say: ticks go on, more slowly.
      timespec pause{0, kMillion};
      nanosleep(&pause, nullptr);
    }
    if (r > 0 && (pfd[0].revents & POLLIN)) {
      uint64_t v;
      [[maybe_unused]] ssize_t got = read(watch.efd, &v, sizeof v);
      next = Now(CLOCK_MONOTONIC) + kTickNs;
    }
    if (r > 0 && (pfd[1].revents & POLLIN)) {
      std::lock_guard<std::mutex> lock(watch.mu);
      if (watch.ifd >= 0) Drain();
    }
    if (ticking && Now(CLOCK_MONOTONIC) >= next) {
      watch_attention.store(true, std::memory_order_release);
      next = Now(CLOCK_MONOTONIC) + kTickNs;
    }
  }
}

// A watch on the folder for one of its entries; false when it cannot be set.
bool WatchFolder(const std::string& folder, const std::string& entry) {
  int wd = inotify_add_watch(watch.ifd, folder.c_str(), kFolderEvents);
  if (wd < 0) return false;
  for (Watched& x : watch.watched) {
    if (x.wd == wd) {
      x.entries.push_back(Lower(entry));
      return true;
    }
  }
  watch.watched.push_back({wd, false, {Lower(entry)}});
  return true;
}

}  // namespace

// Reads the queued events without waiting; marks the reading stale when one concerns it.
// Called with the mutex held.
void Drain() {
  alignas(inotify_event) char buf[4096];
  for (;;) {
    ssize_t n = read(watch.ifd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    for (char* p = buf; p < buf + n;) {
      auto* e = reinterpret_cast<inotify_event*>(p);
      p += sizeof(inotify_event) + e->len;
      bool relevant = (e->mask & IN_Q_OVERFLOW) != 0;
      for (const Watched& x : watch.watched) {
        if (x.wd != e->wd) continue;
        if (x.file || e->len == 0) {
          relevant = true;
        } else {
          for (const std::string& mine : x.entries) relevant = relevant || SameAsLower(e->name, mine);
        }
      }
      if (relevant) {
        watch.stale = true;
        watch_attention.store(true, std::memory_order_release);
      }
    }
  }
}

void StartTicker() {
  watch.efd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  // The thread takes no signal: they stay with the interpreter thread.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &old);
  std::thread(Ticker).detach();
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

// Tells the thread that the reading is no longer covered, so it ticks again.
void WakeTicker() {
  uint64_t one = 1;
  if (watch.efd >= 0) {
    [[maybe_unused]] ssize_t put = write(watch.efd, &one, sizeof one);
  }
}

// Lowers the flag; a thread asleep because it was up ticks again.
void AttentionDown() {
  watch_attention.store(false);
  if (watch.parked.exchange(false)) WakeTicker();
}

void Unwatch() {
  for (const Watched& x : watch.watched) inotify_rm_watch(watch.ifd, x.wd);
  watch.watched.clear();
}

// Sets the watches along every lookup the name's resolution makes: the name as typed and
// the path it resolved to, each folder watched before its entry is looked up, so no
// change after the lookup goes unseen. Returns the stamp of the file found.
FileStamp Cover(const std::string& name, const std::string& resolved, bool* ok) {
  Unwatch();
  *ok = true;
  auto visit = [ok](const std::string& folder, const std::string& entry) {
    *ok = WatchFolder(folder, entry) && *ok;
  };
  FileWalk(name, visit);
  std::string real;
  FileStamp found = FileWalk(resolved, visit, &real);
  int wd = found.err ? -1 : inotify_add_watch(watch.ifd, real.c_str(), kFileEvents | IN_DONT_FOLLOW);
  if (wd < 0) {
    *ok = false;
  } else {
    watch.watched.push_back({wd, true, {}});
  }
  if (!*ok) Unwatch();
  return found;
}

bool WatchesDue() {
  return !watch.ifd_failed && Now(CLOCK_MONOTONIC) - watch.first_open_ns >= watch.watch_after_ns;
}

bool MakeInotify() {
  if (watch.ifd >= 0) return true;
  if (watch.ifd_failed) return false;
  watch.ifd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  watch.ifd_failed = watch.ifd < 0;
  WakeTicker();  // the thread polls the new descriptor from now on
  return !watch.ifd_failed;
}

}  // namespace watch_internal
