// Change detection for the script held in memory: would its name now give other content?
#pragma once
#include <string>
#include <string_view>

#include "contract/host.h"  // watch_attention, WatchHeldValid

// Early in a run the name is looked at again with stat when a jump comes at least a
// few milliseconds after the last look (a small ticker thread raises the flag). Once the
// run has gone on a while, kernel watches on the file and on every folder that the
// lookup of its name went through raise the flag instead, and a jump that finds the
// flag down costs one load. No watch at all is set in a short run, because the kernel
// makes a process that had one wait at its exit.

// Opens the script by name (raising as FileOpen) for a reading to be held in memory.
// *reported tells whether the file lies where every change is seen here; when it is
// false, the file must be reread at every jump.
// The path opened (after the letter-case lookup) goes to *resolved if given.
int WatchOpen(const std::string& name, bool* reported, std::string* resolved = nullptr);
// The file opened by WatchOpen has been read whole, these bytes: from now on the checks
// compare against what was read.
void WatchHold(int fd, std::string_view bytes);
// True when the held reading still stands for what the name names; false when it must
// be read again (and stays false until it is). Asked only while watch_attention is up.
bool WatchHeldValidSlow();

// Takes in every change already made, at once: called after the interpreter has
// waited (for a key, a delay, a command), so a change made meanwhile is surely seen
// by the next jump.
void WatchSync();

// How the decisions above are made, for tests.
namespace watch_detail {
// The timestamps of a file stat showed at `seen` (in nanoseconds of the real-time clock)
// tell a later change only when they are older than the clock's and the file system's
// step: a change within the same step may leave them as they were.
bool TimesSettled(long long mtime_ns, long long ctime_ns, long long seen_ns, long long clock_step_ns);
}  // namespace watch_detail
