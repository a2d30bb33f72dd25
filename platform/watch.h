// Change detection for the script: a watch on the file and its folder, read by a small thread.
#pragma once
#include <string>

// Starts (or moves) the watch to the file at path; clears the changed flag. False when
// the host cannot watch it, in which case every reopen must be a real one.
bool WatchStart(const std::string& path);
// True when the file may have changed (edited, replaced, deleted, renamed, its access
// changed) since the watch started.
bool WatchChanged();
