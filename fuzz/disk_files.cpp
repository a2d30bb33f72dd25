// The script_files target's world: a real folder per run, the POSIX file services and change watch, the edits made on disk.
#include "fuzz/disk_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "core/state.h"
#include "platform/files.h"
#include "platform/key_bytes.h"
#include "platform/posix_host.h"

namespace {

std::string folder;  // the folder of every run, named once the first run starts
int keys_fd = -1;
bool reopened = false;  // the run reopens the script for real at every jump

// The folder and what the run left in it; nothing when there is none (a crashed process
// of the same number may have left one).
void RemoveFolder() {
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name != "." && name != "..") unlink((folder + "/" + name).c_str());
    }
    closedir(d);
  }
  rmdir(folder.c_str());
}

void WriteFile(const std::string& path, const std::string& bytes) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
  close(fd);
}

// As an editor saves: written beside, renamed over the name.
void Save(const std::string& path, const std::string& bytes) {
  std::string beside = folder + "/save.tmp";
  WriteFile(beside, bytes);
  rename(beside.c_str(), path.c_str());
}

void Start(const FuzzInput& in, bool literal) {
  reopened = literal;
  if (folder.empty()) {
    // One name for every run, so that the screens of two runs of an input can be compared
    // (the debugger shows the script's path); each run's folder is a new one all the same.
    const char* dir = getenv("TMPDIR");
    folder = std::string(dir && *dir ? dir : "/tmp") + "/rgs-fuzz-" + std::to_string(getpid());
    std::atexit(RemoveFolder);
  }
  RemoveFolder();
  if (mkdir(folder.c_str(), 0700) != 0) std::abort();
  ScriptPath = folder + "/prog.rgs";
  WriteFile(ScriptPath, in.script);

  Host posix = PosixHost();
  host.file_open = posix.file_open;
  host.file_regular_size = posix.file_regular_size;
  host.file_read = posix.file_read;
  host.file_seek = posix.file_seek;
  host.file_close = posix.file_close;
  host.file_exists = posix.file_exists;
  host.watch_open = posix.watch_open;
  host.watch_hold = posix.watch_hold;
  host.watch_held_valid = posix.watch_held_valid;
  host.watch_sync = posix.watch_sync;
  host.key_read = posix.key_read;
  host.key_unread = posix.key_unread;

  // Key bytes come from an anonymous file, read as headless input reads a regular file.
  if (keys_fd < 0) keys_fd = memfd_create("rgs-fuzz-keys", MFD_CLOEXEC);
  const std::string& keys = in.keys;
  if (keys_fd < 0 || ftruncate(keys_fd, 0) != 0 ||
      (!keys.empty() && pwrite(keys_fd, keys.data(), keys.size(), 0) != static_cast<ssize_t>(keys.size())) ||
      lseek(keys_fd, 0, SEEK_SET) != 0)
    std::abort();
  KeyBytesStart(keys_fd, false);  // nothing of the previous run's keys is kept
}

void Edit(const FuzzEdit& e) {
  std::string path = NameVariant(ScriptPath, e.letters);
  switch (e.kind) {
    case FuzzEdit::kSave: Save(path, e.bytes); break;
    case FuzzEdit::kWriteInPlace: {
      int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
      struct stat st;
      if (fd < 0) break;
      std::string old;
      if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        old.resize(static_cast<size_t>(st.st_size));
        if (pread(fd, old.data(), old.size(), 0) != static_cast<ssize_t>(old.size())) std::abort();
        std::string bytes = Overwritten(old, e.bytes);
        // A reading made block by block reads on from the file itself, and would find the
        // new bytes where the held run's reading, taken whole at its open, has the old:
        // the reopened run (and a held run in a folder whose changes go unreported, which
        // reads block by block too) gets the same bytes in a new file. The held run's watch
        // is the one that must tell a rewrite of the same file, its size and maybe its
        // times kept.
        if (reopened || !FolderReportsChanges(folder)) {
          Save(path, bytes);
        } else if (pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
          std::abort();
        }
      }
      close(fd);
      break;
    }
    case FuzzEdit::kRemove: unlink(path.c_str()); break;
    case FuzzEdit::kRename: {
      std::string to = NameVariant(ScriptPath, e.bytes.empty() ? 0 : static_cast<uint8_t>(e.bytes[0]));
      rename(path.c_str(), to.c_str());
      break;
    }
    default: return;  // only memory makes these
  }
  host.watch_sync();
}

}  // namespace

const FuzzWorld& DiskWorld() {
  static const FuzzWorld world{Start, Edit};
  return world;
}
