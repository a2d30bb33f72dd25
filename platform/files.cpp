// Script files: the name as typed first, then each path component matched without case.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "core/error.h"

namespace {

bool SameIgnoringCase(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
  }
  return i == a.size() && !b[i];
}

// The first entry of dir, in byte order, that matches name without regard to case.
bool MatchInDirectory(const std::string& dir, const std::string& name, std::string& found) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return false;
  bool any = false;
  while (dirent* e = readdir(d)) {
    if (SameIgnoringCase(name, e->d_name) && (!any || found > e->d_name)) {
      found = e->d_name;
      any = true;
    }
  }
  closedir(d);
  return any;
}

// Resolves each component of the path without regard to case. Returns the path, or
// sets missing_dir when a directory part cannot be found.
bool ResolveIgnoringCase(const std::string& name, std::string& out, bool& missing_dir) {
  std::vector<std::string> parts;
  size_t start = 0;
  std::string dir;
  if (!name.empty() && name[0] == '/') {
    dir = "/";
    start = 1;
  }
  while (start <= name.size()) {
    size_t slash = name.find('/', start);
    if (slash == std::string::npos) slash = name.size();
    parts.push_back(name.substr(start, slash - start));
    start = slash + 1;
  }
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& p = parts[i];
    bool last = i + 1 == parts.size();
    std::string next;
    if (p.empty() || p == "." || p == "..") {
      next = p;
    } else {
      std::string exact = dir + p;
      struct stat st;
      if (lstat(exact.c_str(), &st) == 0) {
        next = p;
      } else if (!MatchInDirectory(dir, p, next)) {
        missing_dir = !last;
        return false;
      }
    }
    dir += next;
    if (!last) dir += "/";
  }
  out = dir;
  return true;
}

[[noreturn]] void RaiseForErrno(int err, bool missing_dir) {
  switch (err) {
    case ENOENT: Raise(missing_dir ? 76 : 53);
    case ENOTDIR: Raise(76);
    case EMFILE: case ENFILE: Raise(67);
    case ENOMEM: Raise(7);
    default: Raise(75);
  }
}

}  // namespace

int FileOpen(const std::string& typed, std::string* resolved_name) {
  std::string name = typed.substr(0, 255);
  if (name.find_first_of("*?") != std::string::npos) Raise(64);
  std::string resolved = name;
  int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    bool missing_dir = false;
    if (!ResolveIgnoringCase(name, resolved, missing_dir)) RaiseForErrno(ENOENT, missing_dir);
    fd = open(resolved.c_str(), O_RDONLY | O_CLOEXEC);
  }
  if (fd < 0) RaiseForErrno(errno, false);
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    close(fd);
    Raise(75);
  }
  if (resolved_name) *resolved_name = resolved;
  return fd;
}

long long FileRegularSize(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<long long>(st.st_size);
}

size_t FileRead(int fd, char* buf, size_t n) {
  for (;;) {
    ssize_t got = read(fd, buf, n);
    if (got >= 0) return static_cast<size_t>(got);
    if (errno != EINTR) Raise(57);
  }
}

void FileClose(int fd) { close(fd); }

void FileSeek(int fd, long long offset) {
  if (lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) Raise(57);
}

bool FileExists(const std::string& name) {
  struct stat st;
  return stat(name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}
