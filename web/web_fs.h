// The web host's file system: Node's, with every name passed as bytes, or in a page the module's files in memory.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Called once at start-up, before any other.
void WebFsStart();

// A result below 0 is the errno of the failure, negated.
enum class WebFsMode { kRead, kWriteEmptied, kWriteKept };  // the last two create a missing file
int WebFsOpen(const std::string& path, WebFsMode mode);
// At `position` (< 0: where the file stands, for a pipe or a device): the count, 0 at the end.
long WebFsRead(int file, char* buf, size_t n, double position);
long WebFsWrite(int file, const char* buf, size_t n);
void WebFsClose(int file);

enum class WebFsKind { kNone, kRegular, kFolder, kFifo, kLink, kOther };
struct WebFsFacts {
  int err = 0;  // the errno of a failed look, else 0
  WebFsKind kind = WebFsKind::kNone;
  uint64_t device = 0, inode = 0;
  double size = 0;
};
WebFsFacts WebFsFactsOfPath(const std::string& path, bool follow_links);
WebFsFacts WebFsFactsOfFile(int file);

// The entries of a folder (with "." and ".."): 0, or the errno of the failure.
int WebFsList(const std::string& folder, std::vector<std::string>& entries);
// The name of the file itself, every link followed; empty when it cannot be found.
std::string WebFsRealName(const std::string& path);
void WebFsRemove(const std::string& path);
