// Whether the held script is still what its name names: stat checks first, inotify later.
#include "platform/watch.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/files.h"
#include "platform/watch_state.h"

using namespace watch_internal;

namespace {

// The stamps of the held reading as they are now: false when anything the reading
// depends on has changed.
bool StampsStill() {
  if (!SameStamp(StampOfPath(watch.path), watch.typed)) return false;
  if (!watch.lookup.exact) {
    for (size_t i = 0; i < watch.folders.size(); ++i) {
      if (!SameStamp(StampOfPath(watch.lookup.folders[i]), watch.folders[i])) return false;
    }
    if (!SameStamp(StampOfPath(watch.lookup.resolved), watch.file)) return false;
  }
  return true;
}

void ReleaseKept() {
  if (watch.kept_fd >= 0) close(watch.kept_fd);
  watch.kept_fd = -1;
}

// The kept file read again, from its start: true when it holds the bytes read before.
bool KeptBytesSame() {
  char chunk[65536];
  size_t at = 0;
  for (;;) {
    ssize_t n = pread(watch.kept_fd, chunk, sizeof chunk, static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return at == watch.kept_bytes.size();
    if (watch.kept_bytes.compare(at, static_cast<size_t>(n), chunk, static_cast<size_t>(n)) != 0) return false;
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
  std::lock_guard<std::mutex> lock(watch.mu);
  watch.path = name;
  watch.stale = false;
  watch.armed = false;
  watch.cover_failed = false;
  watch.opened_ns = Now(CLOCK_REALTIME);
  if (watch.first_open_ns < 0) {
    watch.first_open_ns = Now(CLOCK_MONOTONIC);
    // Tests choose when the watches come: 0 sets them from the start.
    if (const char* v = std::getenv("RGS_WATCH_AFTER_MS")) watch.watch_after_ns = std::atoll(v) * kMillion;
  }
  bool watching = WatchesDue() && MakeInotify();
  int fd = -1;
  for (int tries = 0;; ++tries) {
    fd = FileOpen(name, &watch.lookup);
    *reported = FileReportsChanges(fd);
    // Every folder the lookup goes through must report changes too: a symbolic link on
    // a network folder may be changed from elsewhere.
    std::string last;
    auto check = [&](const std::string& folder, const std::string&) {
      if (folder != last) *reported = *reported && FolderReportsChanges(folder);
      last = folder;
    };
    FileWalk(watch.path, check);
    if (!watch.lookup.exact) FileWalk(watch.lookup.resolved, check);
    if (!watching || !*reported) break;
    bool ok;
    FileStamp found = Cover(watch.path, watch.lookup.resolved, &ok);
    if (!ok) {
      watch.cover_failed = true;
      break;
    }
    // The watches were set after the open: they cover this file only if the lookup
    // they followed found the same one.
    if (SameFile(found, StampOfFd(fd))) {
      watch.armed = true;
      break;
    }
    FileClose(fd);
    if (tries == 3) {
      fd = FileOpen(name, &watch.lookup);
      watch.cover_failed = true;
      break;
    }
  }
  if (!*reported) {
    Unwatch();
    watch.armed = false;
  }
  if (!watch.armed) WakeTicker();
  if (resolved) *resolved = watch.lookup.resolved;
  return fd;
}

void WatchHold(int fd, std::string_view bytes) {
  std::lock_guard<std::mutex> lock(watch.mu);
  ReleaseKept();
  watch.file = StampOfFd(fd);
  watch.typed = StampOfPath(watch.path);
  watch.folders.clear();
  watch.file_settled = Settled(watch.file, watch.opened_ns);
  if (watch.lookup.exact) {
    watch.names_settled = SameStamp(watch.typed, watch.file);
  } else {
    watch.names_settled = watch.typed.err != 0;
    for (const std::string& f : watch.lookup.folders) {
      watch.folders.push_back(StampOfPath(f));
      watch.names_settled = watch.names_settled && Settled(watch.folders.back(), watch.opened_ns);
    }
  }
  if (!watch.file_settled && !watch.armed) {
    watch.kept_fd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    watch.kept_bytes.assign(bytes);
  }
  if (!watch.ticker_started) {
    watch.ticker_started = true;
    StartTicker();
  }
  // The ticker's next tick brings a look with stat soon enough; a watch's event is kept.
  if (!watch.armed && !watch.stale) AttentionDown();
}

// The held reading is no longer what the name names.
bool MarkStale() {
  ReleaseKept();
  watch.stale = true;
  watch_attention.store(true, std::memory_order_release);
  return false;
}

// The bytes of a file whose times are too recent to tell: true when they are still the
// bytes read. Once the times are old enough, the file is let go and the times tell.
bool KeptStill(long long now) {
  if (watch.kept_fd < 0 || !KeptBytesSame() || !SameStamp(StampOfFd(watch.kept_fd), watch.file)) return false;
  if (watch_detail::TimesSettled(Nanos(watch.file.mtime), Nanos(watch.file.ctime), now, TimeStep(watch.file))) {
    ReleaseKept();
    watch.file_settled = true;
  }
  return true;
}

bool WatchHeldValidSlow() {
  AttentionDown();
  std::lock_guard<std::mutex> lock(watch.mu);
  if (watch.stale) {
    watch_attention.store(true, std::memory_order_release);
    return false;
  }
  if (watch.armed) return true;
  long long now = Now(CLOCK_REALTIME);
  if (!watch.names_settled || !StampsStill()) return MarkStale();
  if (!watch.file_settled && !KeptStill(now)) return MarkStale();
  if (!watch.cover_failed && WatchesDue() && MakeInotify()) {
    // From now on the kernel tells: the watches are set, then the reading compared once
    // more, so a change made meanwhile is seen one way or the other.
    bool ok;
    FileStamp found = Cover(watch.path, watch.lookup.resolved, &ok);
    if (!ok) {
      watch.cover_failed = true;
    } else if (SameFile(found, watch.file) && StampsStill() && (watch.file_settled || KeptStill(now))) {
      ReleaseKept();
      watch.armed = true;
    } else {
      return MarkStale();
    }
  }
  return true;
}

void WatchSync() {
  std::lock_guard<std::mutex> lock(watch.mu);
  if (watch.armed) {
    Drain();
  } else {
    watch_attention.store(true, std::memory_order_release);
  }
}
