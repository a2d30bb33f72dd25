// The script's name on the host: lookups that follow links, what a match ignoring case looked at, and the watch's decisions.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/watch.h"

namespace {

struct Folder {
  std::string path;
  Folder() {
    char tmpl[] = "/tmp/rgs_files_XXXXXX";
    path = mkdtemp(tmpl);
  }
  ~Folder() { std::system(("rm -rf " + path).c_str()); }
  std::string At(const std::string& name) const { return path + "/" + name; }
  void File(const std::string& name) const { std::ofstream(At(name)) << "STOP\r\n"; }
  void Dir(const std::string& name) const { mkdir(At(name).c_str(), 0755); }
  void Link(const std::string& target, const std::string& name) const {
    ASSERT_EQ(symlink(target.c_str(), At(name).c_str()), 0);
  }
};

using Visits = std::vector<std::pair<std::string, std::string>>;

FileStamp Walk(const std::string& path, Visits& visits, std::string* real = nullptr) {
  return FileWalk(
      path, [&visits](const std::string& folder, const std::string& entry) { visits.emplace_back(folder, entry); },
      real);
}

TEST(FileWalk, LooksUpEveryEntryOfEveryLinkOnTheWay) {
  Folder f;
  f.Dir("v1");
  f.Dir("v2");
  f.File("v2/x.rgs");
  f.Link("v2", "cur");       // relative, in the same folder
  f.Link(f.At("cur"), "abs");  // absolute, to another link
  Visits visits;
  std::string real;
  FileStamp s = Walk(f.At("abs/x.rgs"), visits, &real);
  EXPECT_EQ(s.err, 0);
  EXPECT_EQ(real, f.At("v2/x.rgs"));
  // The folders down to the temporary one, the link "abs" in it, its target from the root
  // again down to "cur", what "cur" points to, then the file in the folder reached.
  Visits down;
  std::string at = "/";
  for (size_t start = 1; start < f.path.size();) {
    size_t slash = f.path.find('/', start);
    if (slash == std::string::npos) slash = f.path.size();
    std::string part = f.path.substr(start, slash - start);
    down.emplace_back(at, part);
    at = (at == "/" ? "" : at) + "/" + part;
    start = slash + 1;
  }
  Visits want = down;
  want.emplace_back(f.path, "abs");
  want.insert(want.end(), down.begin(), down.end());
  want.emplace_back(f.path, "cur");
  want.emplace_back(f.path, "v2");
  want.emplace_back(f.At("v2"), "x.rgs");
  EXPECT_EQ(visits, want);
  EXPECT_TRUE(SameFile(s, StampOfPath(f.At("v2/x.rgs"))));
}

TEST(FileWalk, StopsWhereTheNameIsMissing) {
  Folder f;
  f.Dir("a");
  Visits visits;
  FileStamp s = Walk(f.At("a/missing/x.rgs"), visits);
  EXPECT_EQ(s.err, ENOENT);
  // The folder that would hold the missing entry is looked at: its creation would show there.
  EXPECT_EQ(visits.back(), std::make_pair(f.At("a"), std::string("missing")));
}

TEST(FileWalk, GivesUpOnALinkLoop) {
  Folder f;
  f.Link("b", "a");
  f.Link("a", "b");
  Visits visits;
  EXPECT_EQ(Walk(f.At("a/x"), visits).err, ELOOP);
}

TEST(FileOpen, TellsWhichFoldersAMatchIgnoringCaseLookedInto) {
  Folder f;
  f.Dir("Sub");
  f.File("Sub/t.rgs");
  FileLookup look;
  int fd = FileOpen(f.At("SUB/T.RGS"), &look);
  FileClose(fd);
  EXPECT_FALSE(look.exact);
  EXPECT_EQ(look.resolved, f.At("Sub/t.rgs"));
  ASSERT_FALSE(look.folders.empty());
  EXPECT_EQ(look.folders.back(), f.At("Sub/"));

  fd = FileOpen(f.At("Sub/t.rgs"), &look);
  FileClose(fd);
  EXPECT_TRUE(look.exact);
  EXPECT_TRUE(look.folders.empty());
}

TEST(FileStamp, TellsAnEditARenameAndAnAbsence) {
  Folder f;
  f.File("t.rgs");
  FileStamp before = StampOfPath(f.At("t.rgs"));
  EXPECT_TRUE(SameStamp(before, StampOfPath(f.At("t.rgs"))));
  std::ofstream(f.At("t.rgs"), std::ios::app) << "more";
  EXPECT_FALSE(SameStamp(before, StampOfPath(f.At("t.rgs"))));  // the size at least
  FileStamp edited = StampOfPath(f.At("t.rgs"));
  f.File("other");
  ASSERT_EQ(rename(f.At("other").c_str(), f.At("t.rgs").c_str()), 0);
  EXPECT_FALSE(SameFile(edited, StampOfPath(f.At("t.rgs"))));
  FileStamp missing = StampOfPath(f.At("none"));
  EXPECT_EQ(missing.err, ENOENT);
  EXPECT_TRUE(SameStamp(missing, StampOfPath(f.At("none"))));
  EXPECT_FALSE(SameStamp(missing, edited));
}

TEST(FileSystemReportsChanges, NetworkAndUserSpaceFileSystemsDoNot) {
  const std::pair<long, bool> cases[] = {
      {0xEF53, true},                           // ext2/3/4
      {0x01021994, true},                       // tmpfs
      {0x58465342, true},                       // XFS
      {0x9123683E, true},                       // Btrfs
      {0x6969, false},                          // NFS
      {0x65735546, false},                      // FUSE
      {0x01021997, false},                      // 9P
      {static_cast<long>(0xFF534D42), false},   // CIFS
      {static_cast<long>(0xFE534D42), false},   // SMB2
      {static_cast<long>(0xFFFFFFFFFF534D42), false},  // CIFS, as a sign-extended word
      {0x00C36400, false},                      // Ceph
  };
  for (auto [type, reports] : cases) EXPECT_EQ(FileSystemReportsChanges(type), reports) << std::hex << type;
}

TEST(WatchTimes, TooRecentTimesCannotTellALaterChange) {
  constexpr long long ms = 1000000;
  struct Case {
    long long mtime, ctime, seen, step;
    bool settled;
  } cases[] = {
      {100 * ms, 100 * ms, 120 * ms, 4 * ms, true},    // well before the reading
      {100 * ms, 100 * ms, 103 * ms, 4 * ms, false},   // within one step of it
      {100 * ms, 118 * ms, 120 * ms, 4 * ms, false},   // the access or name changed just now
      {100 * ms, 100 * ms, 104 * ms, 4 * ms, false},   // exactly one step: a tick may not have come
      {0, 0, 1500 * ms, 2000 * ms, false},             // whole-second times, read 1.5 s later
      {0, 0, 2500 * ms, 2000 * ms, true},
      {200 * ms, 200 * ms, 100 * ms, 4 * ms, false},   // times in the future (a clock set back)
  };
  for (const Case& c : cases) {
    EXPECT_EQ(watch_detail::TimesSettled(c.mtime, c.ctime, c.seen, c.step), c.settled)
        << c.mtime << " " << c.ctime << " seen " << c.seen;
  }
}

}  // namespace
