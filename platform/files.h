// Script files on the host: opening by name (as typed, then ignoring letter case) and reading.
#pragma once
#include <cstddef>
#include <string>

// Opens the script for reading and returns its descriptor; raises the run-time
// error that matches the host's failure (53, 76, 64, 75, 67).
// The name the host resolved (after matching letter case) goes to *resolved if given.
int FileOpen(const std::string& name, std::string* resolved = nullptr);
// The size of a regular file, or -1 for anything else (a FIFO, a device).
long long FileRegularSize(int fd);
// Reads up to n bytes; 0 at the end. A failing read raises error 57.
size_t FileRead(int fd, char* buf, size_t n);
void FileClose(int fd);
// Moves the reading to `offset` bytes from the start of a regular file; raises 57.
void FileSeek(int fd, long long offset);
// True when `name`, exactly as given, names something other than a directory.
bool FileExists(const std::string& name);
