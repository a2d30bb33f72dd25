// Whether the held script is still what its name names: stat checks first, inotify later.
#include "platform/watch.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"

std::atomic<bool> watch_attention{true};

namespace {

constexpr long long kMillion = 1000000;
// Between two looks with stat: well inside the 10 ms in which a change must be seen.
constexpr long long kTickNs = 4 * kMillion;
// The kernel watches are set once the run has gone on this long: by then the wait at
// exit that they cost (some 15 ms) is small beside the run.
constexpr long long kWatchAfterNs = 200 * kMillion;

constexpr uint32_t kFileEvents =
    IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF;
// In a folder: its entries coming and going, and the folder itself moved, removed or
// its access changed. The contents of files in it are the file watch's business.
constexpr uint32_t kFolderEvents = IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                   IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

long long Now(clockid_t clock) {
  timespec t;
  clock_gettime(clock, &t);
  return static_cast<long long>(t.tv_sec) * 1000 * kMillion + t.tv_nsec;
}

long long Nanos(const timespec& t) { return static_cast<long long>(t.tv_sec) * 1000 * kMillion + t.tv_nsec; }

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

struct Watched {
  int wd;
  bool file;
  std::vector<std::string> entries;  // the names looked up in a folder, in lower case
};

// The watch's state, shared with its thread. It is never destroyed: the detached thread
// may still be using it while the program's exit runs the destructors of statics.
struct Watch {
  std::mutex mu;  // guards everything below between the thread and the interpreter

  // The reading held in memory.
  std::string path;         // the name it was opened by
  FileLookup lookup;        // how the open found the file
  long long opened_ns = 0;  // real-time clock, just before the open
  FileStamp typed, file;    // the name as typed, and the file read
  std::vector<FileStamp> folders;  // the folders of a match made without regard to case
  // The stamps would show any later change: of the names, of the file's bytes. A file
  // whose stamps are too recent is kept open, with the bytes read, to be compared once
  // its stamps are old enough to tell.
  bool names_settled = false, file_settled = false;
  int kept_fd = -1;
  std::string kept_bytes;
  bool cover_failed = false;  // the watches could not be set for this reading
  // Sticky until the next open: the reading no longer stands for what the name names.
  std::atomic<bool> stale{false};
  // The watches cover the reading: no look with stat is needed.
  std::atomic<bool> armed{false};

  long long first_open_ns = -1;  // monotonic clock
  long long watch_after_ns = kWatchAfterNs;
  bool ticker_started = false;
  int ifd = -1;         // inotify, made when the first watch is due
  bool ifd_failed = false;
  int efd = -1;         // wakes the thread to tick again
  std::atomic<bool> parked{false};  // the thread sleeps until the flag is lowered
  std::vector<Watched> watched;
};

Watch& w = *new Watch;

// Reads the queued events without waiting; marks the reading stale when one concerns it.
// Called with the mutex held.
void Drain() {
  alignas(inotify_event) char buf[4096];
  for (;;) {
    ssize_t n = read(w.ifd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    for (char* p = buf; p < buf + n;) {
      auto* e = reinterpret_cast<inotify_event*>(p);
      p += sizeof(inotify_event) + e->len;
      bool relevant = (e->mask & IN_Q_OVERFLOW) != 0;
      for (const Watched& x : w.watched) {
        if (x.wd != e->wd) continue;
        if (x.file || e->len == 0) {
          relevant = true;
        } else {
          for (const std::string& mine : x.entries) relevant = relevant || SameAsLower(e->name, mine);
        }
      }
      if (relevant) {
        w.stale = true;
        watch_attention.store(true, std::memory_order_release);
      }
    }
  }
}

// Raises the flag every tick while no watch covers the reading, and takes in the events.
void Ticker() {
  long long next = Now(CLOCK_MONOTONIC) + kTickNs;
  for (;;) {
    // Without the wake-up descriptor the thread never sleeps for good.
    bool ticking = !w.armed.load() || w.efd < 0;
    if (ticking && w.efd >= 0 && watch_attention.load()) {
      // The last tick is not taken yet (the interpreter waits, say): the thread sleeps
      // until the flag is lowered, instead of raising it again and again.
      w.parked.store(true);
      if (watch_attention.load()) {
        ticking = false;
      } else {
        w.parked.store(false);
      }
    }
    int ifd;
    {
      std::lock_guard<std::mutex> lock(w.mu);
      ifd = w.ifd;
    }
    long long left = next - Now(CLOCK_MONOTONIC);
    int timeout = !ticking ? -1 : left <= 0 ? 0 : static_cast<int>((left + kMillion - 1) / kMillion);
    pollfd pfd[2] = {{w.efd, POLLIN, 0}, {ifd, POLLIN, 0}};
    int r = poll(pfd, 2, timeout);
    if (r < 0 && errno != EINTR) {
      // Out of memory for a moment, say: ticks go on, more slowly.
      timespec pause{0, kMillion};
      nanosleep(&pause, nullptr);
    }
    if (r > 0 && (pfd[0].revents & POLLIN)) {
      uint64_t v;
      [[maybe_unused]] ssize_t got = read(w.efd, &v, sizeof v);
      next = Now(CLOCK_MONOTONIC) + kTickNs;
    }
    if (r > 0 && (pfd[1].revents & POLLIN)) {
      std::lock_guard<std::mutex> lock(w.mu);
      if (w.ifd >= 0) Drain();
    }
    if (ticking && Now(CLOCK_MONOTONIC) >= next) {
      watch_attention.store(true, std::memory_order_release);
      next = Now(CLOCK_MONOTONIC) + kTickNs;
    }
  }
}

void StartTicker() {
  w.efd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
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
  if (w.efd >= 0) {
    [[maybe_unused]] ssize_t put = write(w.efd, &one, sizeof one);
  }
}

// Lowers the flag; a thread asleep because it was up ticks again.
void AttentionDown() {
  watch_attention.store(false);
  if (w.parked.exchange(false)) WakeTicker();
}

void Unwatch() {
  for (const Watched& x : w.watched) inotify_rm_watch(w.ifd, x.wd);
  w.watched.clear();
}

// A watch on the folder for one of its entries; false when it cannot be set.
bool WatchFolder(const std::string& folder, const std::string& entry) {
  int wd = inotify_add_watch(w.ifd, folder.c_str(), kFolderEvents);
  if (wd < 0) return false;
  for (Watched& x : w.watched) {
    if (x.wd == wd) {
      x.entries.push_back(Lower(entry));
      return true;
    }
  }
  w.watched.push_back({wd, false, {Lower(entry)}});
  return true;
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
  int wd = found.err ? -1 : inotify_add_watch(w.ifd, real.c_str(), kFileEvents | IN_DONT_FOLLOW);
  if (wd < 0) {
    *ok = false;
  } else {
    w.watched.push_back({wd, true, {}});
  }
  if (!*ok) Unwatch();
  return found;
}

bool WatchesDue() {
  return !w.ifd_failed && Now(CLOCK_MONOTONIC) - w.first_open_ns >= w.watch_after_ns;
}

bool MakeInotify() {
  if (w.ifd >= 0) return true;
  if (w.ifd_failed) return false;
  w.ifd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  w.ifd_failed = w.ifd < 0;
  WakeTicker();  // the thread polls the new descriptor from now on
  return !w.ifd_failed;
}

// The stamps of the held reading as they are now: false when anything the reading
// depends on has changed.
bool StampsStill() {
  if (!SameStamp(StampOfPath(w.path), w.typed)) return false;
  if (!w.lookup.exact) {
    for (size_t i = 0; i < w.folders.size(); ++i) {
      if (!SameStamp(StampOfPath(w.lookup.folders[i]), w.folders[i])) return false;
    }
    if (!SameStamp(StampOfPath(w.lookup.resolved), w.file)) return false;
  }
  return true;
}

void ReleaseKept() {
  if (w.kept_fd >= 0) close(w.kept_fd);
  w.kept_fd = -1;
}

// The kept file read again, from its start: true when it holds the bytes read before.
bool KeptBytesSame() {
  char chunk[65536];
  size_t at = 0;
  for (;;) {
    ssize_t n = pread(w.kept_fd, chunk, sizeof chunk, static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return at == w.kept_bytes.size();
    if (w.kept_bytes.compare(at, static_cast<size_t>(n), chunk, static_cast<size_t>(n)) != 0) return false;
    at += static_cast<size_t>(n);
  }
}

// The step of a file system's timestamps, guessed from their digits: a time that is a
// whole second (or a round fraction) may come from a coarse file system.
long long FileTimeStep(const timespec& t) {
  if (t.tv_nsec == 0) return 2000 * kMillion;
  long long step = 1;
  for (long n = t.tv_nsec; n % 10 == 0; n /= 10) step *= 10;
  return step;
}

long long TimeStep(const FileStamp& s) {
  static const long long clock_step = [] {
    timespec r;
    return clock_getres(CLOCK_REALTIME_COARSE, &r) == 0 ? Nanos(r) : 10 * kMillion;
  }();
  return clock_step + std::max(FileTimeStep(s.mtime), FileTimeStep(s.ctime));
}

bool Settled(const FileStamp& s, long long seen_ns) {
  return s.err || watch_detail::TimesSettled(Nanos(s.mtime), Nanos(s.ctime), seen_ns, TimeStep(s));
}

}  // namespace

bool watch_detail::TimesSettled(long long mtime_ns, long long ctime_ns, long long seen_ns,
                                long long step_ns) {
  // A file's times come from a clock that moves in steps (and the file system may round
  // them down): a change after `seen` gets other times unless it falls in the step that
  // the times already show.
  long long limit = seen_ns - step_ns;
  return mtime_ns < limit && ctime_ns < limit;
}

int WatchOpen(const std::string& name, bool* reported, std::string* resolved) {
  std::lock_guard<std::mutex> lock(w.mu);
  w.path = name;
  w.stale = false;
  w.armed = false;
  w.cover_failed = false;
  w.opened_ns = Now(CLOCK_REALTIME);
  if (w.first_open_ns < 0) {
    w.first_open_ns = Now(CLOCK_MONOTONIC);
    // Tests choose when the watches come: 0 sets them from the start.
    if (const char* v = std::getenv("RGS_WATCH_AFTER_MS")) w.watch_after_ns = std::atoll(v) * kMillion;
  }
  bool watching = WatchesDue() && MakeInotify();
  int fd = -1;
  for (int tries = 0;; ++tries) {
    fd = FileOpen(name, &w.lookup);
    *reported = FileReportsChanges(fd);
    // Every folder the lookup goes through must report changes too: a symbolic link on
    // a network folder may be changed from elsewhere.
    std::string last;
    auto check = [&](const std::string& folder, const std::string&) {
      if (folder != last) *reported = *reported && FolderReportsChanges(folder);
      last = folder;
    };
    FileWalk(w.path, check);
    if (!w.lookup.exact) FileWalk(w.lookup.resolved, check);
    if (!watching || !*reported) break;
    bool ok;
    FileStamp found = Cover(w.path, w.lookup.resolved, &ok);
    if (!ok) {
      w.cover_failed = true;
      break;
    }
    // The watches were set after the open: they cover this file only if the lookup
    // they followed found the same one.
    if (SameFile(found, StampOfFd(fd))) {
      w.armed = true;
      break;
    }
    FileClose(fd);
    if (tries == 3) {
      fd = FileOpen(name, &w.lookup);
      w.cover_failed = true;
      break;
    }
  }
  if (!*reported) {
    Unwatch();
    w.armed = false;
  }
  if (!w.armed) WakeTicker();
  if (resolved) *resolved = w.lookup.resolved;
  return fd;
}

void WatchHold(int fd, std::string_view bytes) {
  std::lock_guard<std::mutex> lock(w.mu);
  ReleaseKept();
  w.file = StampOfFd(fd);
  w.typed = StampOfPath(w.path);
  w.folders.clear();
  w.file_settled = Settled(w.file, w.opened_ns);
  if (w.lookup.exact) {
    w.names_settled = SameStamp(w.typed, w.file);
  } else {
    w.names_settled = w.typed.err != 0;
    for (const std::string& f : w.lookup.folders) {
      w.folders.push_back(StampOfPath(f));
      w.names_settled = w.names_settled && Settled(w.folders.back(), w.opened_ns);
    }
  }
  if (!w.file_settled && !w.armed) {
    w.kept_fd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    w.kept_bytes.assign(bytes);
  }
  if (!w.ticker_started) {
    w.ticker_started = true;
    StartTicker();
  }
  // The ticker's next tick brings a look with stat soon enough; a watch's event is kept.
  if (!w.armed && !w.stale) AttentionDown();
}

// The held reading is no longer what the name names.
bool MarkStale() {
  ReleaseKept();
  w.stale = true;
  watch_attention.store(true, std::memory_order_release);
  return false;
}

// The bytes of a file whose times are too recent to tell: true when they are still the
// bytes read. Once the times are old enough, the file is let go and the times tell.
bool KeptStill(long long now) {
  if (w.kept_fd < 0 || !KeptBytesSame() || !SameStamp(StampOfFd(w.kept_fd), w.file)) return false;
  if (watch_detail::TimesSettled(Nanos(w.file.mtime), Nanos(w.file.ctime), now, TimeStep(w.file))) {
    ReleaseKept();
    w.file_settled = true;
  }
  return true;
}

bool WatchHeldValidSlow() {
  AttentionDown();
  std::lock_guard<std::mutex> lock(w.mu);
  if (w.stale) {
    watch_attention.store(true, std::memory_order_release);
    return false;
  }
  if (w.armed) return true;
  long long now = Now(CLOCK_REALTIME);
  if (!w.names_settled || !StampsStill()) return MarkStale();
  if (!w.file_settled && !KeptStill(now)) return MarkStale();
  if (!w.cover_failed && WatchesDue() && MakeInotify()) {
    // From now on the kernel tells: the watches are set, then the reading compared once
    // more, so a change made meanwhile is seen one way or the other.
    bool ok;
    FileStamp found = Cover(w.path, w.lookup.resolved, &ok);
    if (!ok) {
      w.cover_failed = true;
    } else if (SameFile(found, w.file) && StampsStill() && (w.file_settled || KeptStill(now))) {
      ReleaseKept();
      w.armed = true;
    } else {
      return MarkStale();
    }
  }
  return true;
}

void WatchSync() {
  std::lock_guard<std::mutex> lock(w.mu);
  if (w.armed) {
    Drain();
  } else {
    watch_attention.store(true, std::memory_order_release);
  }
}
