// Script files on the host: opening by name (as typed, then ignoring letter case) and reading.
#pragma once
#include <cstddef>
#include <string>

// Opens the script for reading and returns its descriptor; raises the run-time
// error that matches the host's failure (53, 76, 64, 75, 67).
int FileOpen(const std::string& name);
// Reads up to n bytes; 0 at the end. A failing read raises error 57.
size_t FileRead(int fd, char* buf, size_t n);
void FileClose(int fd);
