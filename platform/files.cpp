// Script files: the name as typed first, then each path component matched without case.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "contract/errors.h"
#include "run/case_lookup.h"

namespace {

// The file system, for a script's open.
const CaseFiles kFiles{
    [](const std::string& path) {
      struct stat st;
      // lstat does not follow a final symbolic link, so a link whose target is gone still counts
      // as present.
      return lstat(path.c_str(), &st) == 0;
    },
    [](const std::string& folder, const std::function<void(std::string_view)>& entry) {
      DIR* d = opendir(folder.c_str());
      // Failure is a positive errno here and 0 means success, while the open below returns its
      // errno negated.
      if (!d) return errno;
      while (dirent* e = readdir(d)) entry(e->d_name);
      closedir(d);
      return 0;
    },
    [](const std::string& path) {
      int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
      return fd >= 0 ? fd : -errno;
    },
    [](int fd) {
      struct stat st;
      // Opening a folder with O_RDONLY succeeds, so it takes this check to tell one from a file.
      return fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    },
    [](int fd) { close(fd); }};

}  // namespace

int FileOpen(const std::string& name, FileLookup* lookup) {
  CaseLookup how;
  int fd = OpenIgnoringCase(name, kFiles, &how);
  if (lookup) {
    lookup->resolved = std::move(how.path);
    lookup->exact = !how.found;
    lookup->folders = std::move(how.folders);
  }
  return fd;
}

int FileOpen(const std::string& name, std::string* resolved) {
  FileLookup lookup;
  // The type of &lookup picks the other overload; a bare nullptr as second argument would fit both
  // and not compile.
  int fd = FileOpen(name, &lookup);
  if (resolved) *resolved = lookup.resolved;
  return fd;
}

long long FileRegularSize(int fd) {
  struct stat st;
  // An empty regular file gives 0, so only a negative result means there is no size.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<long long>(st.st_size);
}

size_t FileRead(int fd, char* buf, size_t n) {
  for (;;) {
    ssize_t got = read(fd, buf, n);
    // The count may be less than n before the end of the file; only EINTR repeats the read.
    if (got >= 0) return static_cast<size_t>(got);
    if (errno != EINTR) Raise(ErrorCode::kDeviceIoError);
  }
}

void FileClose(int fd) { close(fd); }

void FileSeek(int fd, long long offset) {
  if (lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) Raise(ErrorCode::kDeviceIoError);
}

bool FileExists(const std::string& name) {
  struct stat st;
  // Follows symbolic links, so a link with a missing target gives false, as does any other failure
  // of stat.
  return stat(name.c_str(), &st) == 0;
}

namespace {

// Must run straight after the failed call, before anything else can change errno; st is not read
// when result is nonzero.
FileStamp StampFrom(int result, const struct stat& st) {
  FileStamp s;
  if (result != 0) {
    s.err = errno;
    return s;
  }
  s.dev = st.st_dev;
  s.ino = st.st_ino;
  s.size = st.st_size;
  s.mode = st.st_mode;
  s.mtime = st.st_mtim;
  s.ctime = st.st_ctim;
  return s;
}

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

}  // namespace

FileStamp StampOfPath(const std::string& path) {
  struct stat st;
  return StampFrom(stat(path.empty() ? "." : path.c_str(), &st), st);
}

FileStamp StampOfFd(int fd) {
  struct stat st;
  return StampFrom(fstat(fd, &st), st);
}

bool SameStamp(const FileStamp& a, const FileStamp& b) {
  // Two failures match when their errno is the same: missing and still missing is no change,
  // missing and then unreadable is one.
  if (a.err || b.err) return a.err == b.err;
  return a.dev == b.dev && a.ino == b.ino && a.size == b.size && a.mode == b.mode &&
         SameTime(a.mtime, b.mtime) && SameTime(a.ctime, b.ctime);
}

bool SameFile(const FileStamp& a, const FileStamp& b) {
  // Inode numbers are unique only within a device, so both are compared. A file edited in place
  // still matches.
  return !a.err && !b.err && a.dev == b.dev && a.ino == b.ino;
}

FileStamp FileWalk(const std::string& path,
                   const std::function<void(const std::string&, const std::string&)>& visit,
                   std::string* real) {
  std::deque<std::string> todo;
  auto push_parts = [&todo](const std::string& p) {
    std::deque<std::string> parts;
    size_t start = 0;
    while (start <= p.size()) {
      size_t slash = p.find('/', start);
      if (slash == std::string::npos) slash = p.size();
      if (slash > start) parts.push_back(p.substr(start, slash - start));
      start = slash + 1;
    }
    // Goes in front of what is left, so a link's target is walked before the parts that followed
    // the link.
    todo.insert(todo.begin(), parts.begin(), parts.end());
  };
  push_parts(path);
  std::string folder = !path.empty() && path[0] == '/' ? "/" : ".";
  int links = 0;
  while (!todo.empty()) {
    std::string entry = std::move(todo.front());
    todo.pop_front();
    if (entry == ".") continue;
    // Comes before the lstat, so the caller also hears of an entry that turns out to be missing.
    visit(folder, entry);
    std::string next = folder;
    if (next != "/") next += '/';
    next += entry;
    struct stat st;
    if (lstat(next.c_str(), &st) != 0) return StampFrom(-1, st);
    if (!S_ISLNK(st.st_mode)) {
      folder = std::move(next);
      continue;
    }
    // A symbolic link: its target is looked up in its place, from the root when absolute.
    char target[4096];
    // The 41st link ends the walk, which stops links that point at each other.
    ssize_t n = ++links > 40 ? -1 : readlink(next.c_str(), target, sizeof target);
    // A completely filled buffer may hold a truncated target, so it counts as a failure too.
    if (n <= 0 || n == static_cast<ssize_t>(sizeof target)) {
      FileStamp loop;
      loop.err = ELOOP;
      return loop;
    }
    std::string t(target, static_cast<size_t>(n));
    // A relative target keeps folder, the one that holds the link.
    if (t[0] == '/') folder.assign(1, '/');
    push_parts(t);
  }
  if (real) *real = folder;
  return StampOfPath(folder);
}

bool FileSystemReportsChanges(long f_type) {
  // Network and user-space file systems: a change made on another host, or by the
  // server process, reaches no watch here.
  static constexpr uint32_t kSilent[] = {
      0x6969,      // NFS
      0x517B,      // SMB
      0xFF534D42,  // CIFS
      0xFE534D42,  // SMB2
      0x01021997,  // 9P
      0x65735546,  // FUSE (sshfs, virtiofs, ...)
      0x73757245,  // Coda
      0x5346414F,  // OpenAFS
      0x6B414653,  // AFS
      0x00C36400,  // Ceph
      0x564C,      // NCP
      0x0BD00BD0,  // Lustre
      0x47504653,  // GPFS
      0x786F4256,  // VirtualBox shared folder
      0x7461636F,  // OCFS2
      0x01161970,  // GFS2
  };
  // Where long is 32 bits, 0xFF534D42 arrives negative; keeping the low 32 bits makes it match the
  // table.
  uint32_t t = static_cast<uint32_t>(static_cast<unsigned long>(f_type) & 0xFFFFFFFFu);
  for (uint32_t s : kSilent) {
    if (t == s) return false;
  }
  return true;
}

bool FileReportsChanges(int fd) {
  struct statfs fs;
  // A failed fstatfs short-circuits to true, so fs is not read unfilled.
  return fstatfs(fd, &fs) != 0 || FileSystemReportsChanges(static_cast<long>(fs.f_type));
}

bool FolderReportsChanges(const std::string& path) {
  struct statfs fs;
  return statfs(path.c_str(), &fs) != 0 || FileSystemReportsChanges(static_cast<long>(fs.f_type));
}
