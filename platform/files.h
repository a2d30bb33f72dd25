// Script files on the host: opening by name (as typed, then ignoring letter case) and reading.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

// How an open found its file: the path opened and, when the name as typed named nothing,
// every folder whose entries were looked at to match a part of it without regard to case.
struct FileLookup {
  std::string resolved;
  bool exact = true;  // the name as typed named the file
  std::vector<std::string> folders;
};

// Opens the script for reading and returns its descriptor; raises the run-time
// error that matches the host's failure (53, 76, 64, 75, 67).
// How the name was resolved (after matching letter case) goes to *lookup if given.
int FileOpen(const std::string& name, FileLookup* lookup = nullptr);
// The same, giving only the path opened.
int FileOpen(const std::string& name, std::string* resolved);
// The size of a regular file, or -1 for anything else (a FIFO, a device).
long long FileRegularSize(int fd);
// Reads up to n bytes; 0 at the end. A failing read raises error 57.
size_t FileRead(int fd, char* buf, size_t n);
void FileClose(int fd);
// Moves the reading to `offset` bytes from the start of a regular file; raises 57.
void FileSeek(int fd, long long offset);
// True when `name`, exactly as given, names something (a directory too: opening that
// gives its own error, not the default extension's name).
bool FileExists(const std::string& name);

// What stat shows of a name: enough to tell that it now names other content (another
// file, other bytes, other access) or nothing at all.
struct FileStamp {
  int err = 0;  // the errno of a failed stat, else 0
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  mode_t mode = 0;
  timespec mtime{}, ctime{};
};
FileStamp StampOfPath(const std::string& path);  // follows symbolic links
FileStamp StampOfFd(int fd);
bool SameStamp(const FileStamp& a, const FileStamp& b);
bool SameFile(const FileStamp& a, const FileStamp& b);  // both name one file, whatever its state

// Looks a path up one entry at a time, as the kernel does, following symbolic links:
// calls visit(folder, entry) before each entry is looked up in a folder (given by a path
// without symbolic links). Returns the stamp of what the path names, and its path
// without symbolic links in *real when given.
FileStamp FileWalk(const std::string& path,
                   const std::function<void(const std::string& folder, const std::string& entry)>& visit,
                   std::string* real = nullptr);

// False for a file system whose files can change without the kernel telling (network
// and user-space file systems), by the f_type that statfs reports.
bool FileSystemReportsChanges(long f_type);
// The same for the file system of an open file or of a folder; true when unknown.
bool FileReportsChanges(int fd);
bool FolderReportsChanges(const std::string& path);
