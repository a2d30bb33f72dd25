// The watch's state, shared by its thread and the interpreter, and what its two files share.
#pragma once
#include <time.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "platform/files.h"

namespace watch_internal {

constexpr long long kMillion = 1000000;
// The kernel watches are set once the run has gone on this long: by then the wait at
// exit that they cost (some 15 ms) is small beside the run.
constexpr long long kWatchAfterNs = 200 * kMillion;

inline long long Now(clockid_t clock) {
  timespec t;
  clock_gettime(clock, &t);
  return static_cast<long long>(t.tv_sec) * 1000 * kMillion + t.tv_nsec;
}

inline long long Nanos(const timespec& t) { return static_cast<long long>(t.tv_sec) * 1000 * kMillion + t.tv_nsec; }

struct Watched {
  int wd;
  bool file;
  std::vector<std::string> entries;  // the names looked up in a folder, in lower case
};

// The watch's state, shared by the interpreter and the watch's thread.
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

extern Watch& watch;

// The thread and the kernel watches (platform/watch_kernel.cpp). Those that touch the
// state are called with the mutex held, except AttentionDown.
void Drain();         // takes in the queued events; marks the reading stale when one concerns it
void StartTicker();   // the thread, started with the first reading held
void WakeTicker();    // the reading is no longer covered: the thread ticks again
void AttentionDown(); // lowers the flag; a thread asleep because it was up ticks again
void Unwatch();       // every kernel watch removed
// Sets the watches along every lookup the name's resolution makes; *ok false when they
// could not all be set. Returns the stamp of the file found.
FileStamp Cover(const std::string& name, const std::string& resolved, bool* ok);
bool WatchesDue();    // the run has gone on long enough for kernel watches
bool MakeInotify();   // false when the kernel gives none

}  // namespace watch_internal
