// Change detection for the script: a watch on the file and its folder, read by a small thread.
#pragma once
#include <atomic>
#include <string>

// Starts (or moves) the watch to the file at path; clears the changed flag. False when
// the host cannot watch it, in which case every reopen must be a real one.
bool WatchStart(const std::string& path);
// Raised by the watch's thread when the file may have changed (edited, replaced,
// deleted, renamed, its access changed) since the watch started.
extern std::atomic<bool> watch_changed;
inline bool WatchChanged() { return watch_changed.load(std::memory_order_acquire); }

// Takes in every change already made, at once: called after the interpreter has
// waited (for a key, a delay, a command), so a change made meanwhile is surely seen
// by the next jump. Between waits the thread takes changes in within moments.
void WatchSync();
