// The interpreter target's files and keys in memory: the script's folder, its descriptors, its watch, the edits.
#include "fuzz/memory_files.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "contract/errors.h"
#include "core/state.h"
#include "run/case_lookup.h"
#include "run/key_input.h"

namespace {

// A file of the folder. Its bytes are replaced whole when it is written, so that a
// descriptor opened before keeps what it read from.
struct Node {
  std::shared_ptr<const std::string> bytes;
  uint64_t version = 0;  // a new one at every write
  bool fifo = false;     // not a regular file: no size, no seek
};

struct OpenFile {
  std::shared_ptr<const std::string> bytes;  // null: the slot is free
  uint64_t version = 0;
  bool fifo = false;
  size_t pos = 0;
};

struct MemoryFiles {
  std::map<std::string, std::shared_ptr<Node>> folder;  // by name, in byte order
  std::vector<OpenFile> open;                            // descriptor - kFirstFd
  uint64_t versions = 0;
  size_t piece = SIZE_MAX;  // the most bytes one read gives
  bool reported = true;     // changes to the files are reported

  // The reading held in memory: the name it was opened by, the path and file that
  // opened it, and the version it read.
  std::string held_name, held_path;
  std::shared_ptr<Node> held_node;
  uint64_t held_version = 0;
  bool holding = false;

  std::string keys;
  size_t key_pos = 0;
};

MemoryFiles mf;

constexpr int kFirstFd = 3;
const std::string kScriptName = "prog.rgs";

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "memory files: %s\n", what);
  std::abort();
}

// The file `name` names: as typed, else the first name in byte order that matches it
// without regard to case; its name goes to *path.
std::shared_ptr<Node> Lookup(const std::string& name, std::string* path) {
  auto it = mf.folder.find(name);
  if (it == mf.folder.end()) {
    for (it = mf.folder.begin(); it != mf.folder.end() && !SameIgnoringCase(name, it->first); ++it) {
    }
  }
  if (it == mf.folder.end()) return nullptr;
  if (path) *path = it->first;
  return it->second;
}

OpenFile& Opened(int fd) {
  size_t i = static_cast<size_t>(fd - kFirstFd);
  if (fd < kFirstFd || i >= mf.open.size() || !mf.open[i].bytes) Fail("a descriptor used that is not open");
  return mf.open[i];
}

int FileOpen(const std::string& name, std::string* resolved) {
  if (name.find_first_of("*?") != std::string::npos) Raise(ErrorCode::kBadFileName);
  std::string path;
  std::shared_ptr<Node> node = Lookup(name, &path);
  if (!node) Raise(ErrorCode::kFileNotFound);
  if (resolved) *resolved = path;
  size_t i = 0;
  while (i < mf.open.size() && mf.open[i].bytes) ++i;
  if (i == mf.open.size()) mf.open.emplace_back();
  mf.open[i] = OpenFile{node->bytes, node->version, node->fifo, 0};
  return kFirstFd + static_cast<int>(i);
}

long long FileRegularSize(int fd) {
  const OpenFile& f = Opened(fd);
  return f.fifo ? -1 : static_cast<long long>(f.bytes->size());
}

size_t FileRead(int fd, char* buf, size_t n) {
  OpenFile& f = Opened(fd);
  size_t left = f.pos < f.bytes->size() ? f.bytes->size() - f.pos : 0;
  size_t got = std::min(std::min(n, left), mf.piece);
  std::memcpy(buf, f.bytes->data() + f.pos, got);
  f.pos += got;
  return got;
}

void FileSeek(int fd, long long offset) {
  OpenFile& f = Opened(fd);
  if (f.fifo || offset < 0) Raise(ErrorCode::kDeviceIoError);
  f.pos = static_cast<size_t>(offset);
}

void FileClose(int fd) { Opened(fd) = OpenFile{}; }

bool FileExists(const std::string& name) { return mf.folder.count(name) > 0; }

int WatchOpen(const std::string& name, bool* reported, std::string* resolved) {
  std::string path;
  int fd = FileOpen(name, &path);
  if (resolved) *resolved = path;
  *reported = mf.reported;
  mf.held_name = name;
  mf.held_path = path;
  mf.held_node = Lookup(name, nullptr);
  mf.holding = false;
  return fd;
}

void WatchHold(int fd, std::string_view bytes) {
  const OpenFile& f = Opened(fd);
  if (bytes != *f.bytes) Fail("the reading held is not what the file held");
  mf.held_version = f.version;
  mf.holding = true;
  watch_attention.store(false, std::memory_order_release);
}

// Does the name still give the file and the bytes that were read? The flag stays up
// while it does not, so every later ask says so too until the script is read again.
bool WatchHeldValid() {
  if (!mf.holding) return false;
  std::string path;
  std::shared_ptr<Node> node = Lookup(mf.held_name, &path);
  if (node != mf.held_node || path != mf.held_path || node->version != mf.held_version) {
    mf.holding = false;
    return false;
  }
  watch_attention.store(false, std::memory_order_release);
  return true;
}

long KeyRead(uint8_t* buf, size_t n, int) {
  size_t got = std::min(n, mf.keys.size() - mf.key_pos);
  std::memcpy(buf, mf.keys.data() + mf.key_pos, got);
  mf.key_pos += got;
  return static_cast<long>(got);
}

void PutFile(const std::string& name, const std::string& bytes, bool fifo) {
  auto node = std::make_shared<Node>();
  node->bytes = std::make_shared<const std::string>(bytes);
  node->version = ++mf.versions;
  node->fifo = fifo;
  mf.folder[name] = std::move(node);
}

void Start(const FuzzInput& in, bool) {
  // The previous run closed what it opened (the script is closed before each run).
  for (const OpenFile& f : mf.open)
    if (f.bytes) Fail("a descriptor left open");
  mf.folder.clear();
  mf.piece = SIZE_MAX;
  mf.reported = true;
  mf.holding = false;
  mf.held_node = nullptr;
  PutFile(kScriptName, in.script, false);
  ScriptPath = kScriptName;

  host.file_open = FileOpen;
  host.file_regular_size = FileRegularSize;
  host.file_read = FileRead;
  host.file_seek = FileSeek;
  host.file_close = FileClose;
  host.file_exists = FileExists;
  host.watch_open = WatchOpen;
  host.watch_hold = WatchHold;
  host.watch_held_valid = WatchHeldValid;
  // Every change is reported as it is made; after a wait the reading is looked at anyway.
  host.watch_sync = [] { watch_attention.store(true, std::memory_order_release); };

  mf.keys = in.keys;
  mf.key_pos = 0;
  host.key_read = KeyRead;
  host.key_unread = nullptr;
  host.keys_terminal = false;
  host.keys_regular = true;
  KeyInputStart();
}

void Edit(const FuzzEdit& e) {
  std::string name = NameVariant(kScriptName, e.letters);
  auto it = mf.folder.find(name);
  switch (e.kind) {
    case FuzzEdit::kSave: PutFile(name, e.bytes, false); break;
    case FuzzEdit::kFifo: PutFile(name, e.bytes, true); break;
    case FuzzEdit::kWriteInPlace:
      if (it != mf.folder.end() && !it->second->fifo) {
        Node& n = *it->second;
        n.bytes = std::make_shared<const std::string>(Overwritten(*n.bytes, e.bytes));
        n.version = ++mf.versions;
      }
      break;
    case FuzzEdit::kRemove:
      if (it != mf.folder.end()) mf.folder.erase(it);
      break;
    case FuzzEdit::kRename:
      if (it != mf.folder.end()) {
        std::string to = NameVariant(kScriptName, e.bytes.empty() ? 0 : static_cast<uint8_t>(e.bytes[0]));
        std::shared_ptr<Node> node = it->second;
        mf.folder.erase(it);
        mf.folder[to] = std::move(node);
      }
      break;
    case FuzzEdit::kUnreported: mf.reported = false; break;
    case FuzzEdit::kPieces: mf.piece = e.bytes.empty() ? 1 : static_cast<uint8_t>(e.bytes[0]) % 16 + 1; break;
    case FuzzEdit::kKinds: break;
  }
  // Reported as a kernel watch reports it: the next jump looks.
  watch_attention.store(true, std::memory_order_release);
}

}  // namespace

const FuzzWorld& MemoryWorld() {
  static const FuzzWorld world{Start, Edit};
  return world;
}
