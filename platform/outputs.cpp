// The --wav and --trace files: checked before anything runs, opened and emptied only once they are known not to be the script.
#include "platform/outputs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "contract/errors.h"
#include "platform/files.h"

namespace {

bool EndsInRgs(const std::string& path) {
  if (path.size() < 4) return false;
  std::string tail = path.substr(path.size() - 4);
  for (char& c : tail)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return tail == ".rgs";
}

// The name of the file itself, every link on its way followed; empty when it cannot be found.
std::string RealName(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (!real) return {};
  std::string name = real;
  std::free(real);
  return name;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

std::string OutputsCheck(OutputFile* files, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    OutputFile* f = &files[i];
    if (f->path.empty()) continue;
    struct stat st;
    bool exists = stat(f->path.c_str(), &st) == 0;
    // A link that leads to a script counts as the script's own name.
    if (exists && (EndsInRgs(f->path) || EndsInRgs(RealName(f->path))))
      return std::string(f->option) + " " + f->path + " would overwrite a script";
    // A FIFO is left alone until the run opens it: opened and closed here, it would send
    // its reader an end of file, and the run's own open would then wait for a new reader.
    if (exists && S_ISFIFO(st.st_mode)) continue;
    // Opened without truncation: the old content stays until the run starts.
    int fd = open(f->path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return "cannot create " + f->path + ": " + std::strerror(errno);
    close(fd);
    f->created = !exists;
  }
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = i + 1; j < n; ++j) {
      struct stat a, b;
      if (!files[i].path.empty() && !files[j].path.empty() && stat(files[i].path.c_str(), &a) == 0 &&
          stat(files[j].path.c_str(), &b) == 0 && SameFile(a, b) && S_ISREG(a.st_mode))
        return std::string(files[i].option) + " and " + files[j].option + " name the same file " + files[j].path;
    }
  }
  return {};
}

std::string OutputsCheckScript(const OutputFile* files, size_t n, const std::string& script_path) {
  bool any = false;
  for (size_t i = 0; i < n; ++i) any = any || !files[i].path.empty();
  if (!any) return {};
  // The script as the run will open it: the name as given (not opened, as a FIFO would
  // lose its writer), then without letter case.
  struct stat script{};
  if (stat(script_path.c_str(), &script) != 0) {
    try {
      int fd = FileOpen(script_path);
      bool known = fstat(fd, &script) == 0;
      FileClose(fd);
      if (!known) return {};
    } catch (const RunError&) {
      return {};  // not there: no output can be it, and the run reports the failure itself
    }
  }
  for (size_t i = 0; i < n; ++i) {
    const OutputFile* f = &files[i];
    struct stat st;
    if (!f->path.empty() && stat(f->path.c_str(), &st) == 0 && SameFile(st, script))
      return std::string(f->option) + " " + f->path + " is the script itself";
  }
  return {};
}

void OutputsDiscard(OutputFile* files, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    OutputFile* f = &files[i];
    if (f->created) unlink(f->path.c_str());
    f->created = false;
  }
}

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
