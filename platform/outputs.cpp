// The --wav and --trace files on the file system: checked before anything runs, opened and emptied only once they are known not to be the script.
#include "platform/outputs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "contract/errors.h"
#include "platform/files.h"
#include "run/output_check.h"

namespace {

PathFacts FactsOf(int result, const struct stat& st) {
  PathFacts f;
  if (result != 0) return f;
  f.exists = true;
  f.regular = S_ISREG(st.st_mode);
  f.fifo = S_ISFIFO(st.st_mode);
  f.device = static_cast<uint64_t>(st.st_dev);
  f.inode = static_cast<uint64_t>(st.st_ino);
  return f;
}

const OutputFiles kFiles{
    [](const std::string& path) {
      struct stat st;
      return FactsOf(stat(path.c_str(), &st), st);
    },
    [](const std::string& path) {
      try {
        int fd = FileOpen(path);
        struct stat st;
        int result = fstat(fd, &st);
        FileClose(fd);
        return FactsOf(result, st);
      } catch (const RunError&) {
        return PathFacts{};
      }
    },
    [](const std::string& path) {
      char* real = realpath(path.c_str(), nullptr);
      if (!real) return std::string();
      std::string name = real;
      std::free(real);
      return name;
    },
    [](const std::string& path) {
      int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
      if (fd < 0) return errno;
      close(fd);
      return 0;
    },
    [](const std::string& path) { unlink(path.c_str()); }};

}  // namespace

std::string OutputsCheck(OutputFile* files, size_t n) { return CheckOutputs(files, n, kFiles); }

std::string OutputsCheckScript(const OutputFile* files, size_t n, const std::string& script_path) {
  return CheckOutputsAgainstScript(files, n, script_path, kFiles);
}

void OutputsDiscard(OutputFile* files, size_t n) { DiscardOutputs(files, n, kFiles); }

std::FILE* OutputOpen(const OutputFile& f, std::string& problem) {
  if (f.path.empty()) return nullptr;
  // O_TRUNC empties a regular file; a device or a pipe takes the output as it comes.
  int fd = open(f.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  std::FILE* s = fd >= 0 ? fdopen(fd, "wb") : nullptr;
  if (!s) {
    problem = "cannot create " + f.path + ": " + std::strerror(errno);
    if (fd >= 0) close(fd);
  }
  return s;
}
