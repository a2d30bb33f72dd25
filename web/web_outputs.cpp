// The --wav and --trace files of the web host: checked before anything runs, then written through the web host's files.
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "run/output_check.h"
#include "web/web_files.h"
#include "web/web_fs.h"

namespace {

PathFacts FactsOf(const WebFsFacts& w) {
  PathFacts f;
  if (w.err != 0) return f;
  f.exists = true;
  f.regular = w.kind == WebFsKind::kRegular;
  f.fifo = w.kind == WebFsKind::kFifo;
  f.device = w.device;
  f.inode = w.inode;
  return f;
}

const OutputFiles kFiles{
    [](const std::string& path) { return FactsOf(WebFsFactsOfPath(path, true)); },
    [](const std::string& path) {
      try {
        int file = WebFileOpen(path, nullptr);
        PathFacts f = FactsOf(WebFsFactsOfFile(file));
        WebFileClose(file);
        return f;
      } catch (const RunError&) {
        return PathFacts{};
      }
    },
    WebFsRealName,
    [](const std::string& path) {
      int file = WebFsOpen(path, WebFsMode::kWriteKept);
      if (file < 0) return -file;
      WebFsClose(file);
      return 0;
    },
    WebFsRemove};

// The stream's bytes go to the file as they come; a failed write sets errno for the
// stream's own error report.
ssize_t WriteOut(void* cookie, const char* buf, size_t n) {
  int file = static_cast<int>(reinterpret_cast<intptr_t>(cookie));
  long wrote = WebFsWrite(file, buf, n);
  if (wrote < 0) {
    errno = static_cast<int>(-wrote);
    return -1;
  }
  return wrote;
}

int CloseOut(void* cookie) {
  WebFsClose(static_cast<int>(reinterpret_cast<intptr_t>(cookie)));
  return 0;
}

}  // namespace

std::string WebOutputsCheck(OutputFile* files, size_t n) { return CheckOutputs(files, n, kFiles); }

std::string WebOutputsCheckScript(const OutputFile* files, size_t n, const std::string& script_path) {
  return CheckOutputsAgainstScript(files, n, script_path, kFiles);
}

void WebOutputsDiscard(OutputFile* files, size_t n) { DiscardOutputs(files, n, kFiles); }

// Opened with the name as it is then, emptied; a device or a pipe takes the output as it
// comes.
std::FILE* WebOutputOpen(const OutputFile& f, std::string& problem) {
  if (f.path.empty()) return nullptr;
  int file = WebFsOpen(f.path, WebFsMode::kWriteEmptied);
  if (file < 0) {
    problem = "cannot create " + f.path + ": " + std::strerror(-file);
    return nullptr;
  }
  std::FILE* s = fopencookie(reinterpret_cast<void*>(static_cast<intptr_t>(file)), "wb",
                             {nullptr, WriteOut, nullptr, CloseOut});
  if (!s) {
    problem = "cannot create " + f.path + ": " + std::strerror(errno);
    WebFsClose(file);
  }
  return s;
}
