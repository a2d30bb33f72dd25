// Fuzz target: the whole interpreter, headless, on script bytes and typed key bytes.
// Input: the script, then optionally the marker "\xFFKEYS" and the keys typed.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "console/console.h"
#include "core/cycle.h"
#include "core/state.h"
#include "diagnostics/report.h"
#include "fuzz/host.h"

namespace {

std::string base_dir, script_dir, script_path;

// Each run's script lives in a folder of its own: a change watch armed in an earlier run
// can then never report this run's writing of the file as a change during the run.
void WriteScript(std::string_view bytes) {
  if (!script_path.empty()) {
    unlink(script_path.c_str());
    rmdir(script_dir.c_str());
  }
  std::string tmpl = base_dir + "/rgs-fuzz-XXXXXX";
  if (!mkdtemp(tmpl.data())) std::abort();
  script_dir = tmpl;
  script_path = script_dir + "/s.rgs";
  int fd = open(script_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
  close(fd);
}

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

// How a run ended: its status (-1 when the budget ran out), the screen and the registers.
struct Outcome {
  int status = -1;
  uint8_t cell[kRows][kMaxCols];
  int row = 0, col = 0;
  RegisterFile regs;
  bool operator==(const Outcome& o) const {
    if (status != o.status || row != o.row || col != o.col) return false;
    if (std::memcmp(cell, o.cell, sizeof cell) != 0) return false;
    // Bit patterns, so not-a-number values compare too.
    if (std::memcmp(regs.num, o.regs.num, sizeof regs.num) != 0) return false;
    if (std::memcmp(regs.limit, o.regs.limit, sizeof regs.limit) != 0) return false;
    for (int i = 0; i < 3; ++i)
      if (regs.str[i] != o.regs.str[i]) return false;
    return true;
  }
};

Outcome RunOnce(const std::string& keys, int columns) {
  FuzzBudget = 800;  // enough for loops and restarts; most inputs run into it
  FuzzReset(script_path, keys, columns);
  Outcome o;
  try {
    StatementCycle({ErrorReportThenDebugger, Debugger});
  } catch (const FuzzExit& e) {
    // STOP, the end of the keys, or a Ctrl+C byte: nothing else ends a headless run.
    Check(e.status == 0 || e.status == 3 || e.status == 130, "exit status");
    o.status = e.status;
  } catch (const FuzzBudgetSpent&) {
  }
  for (const std::string& s : reg.str) Check(s.size() <= kMaxString, "string register length");
  Check(con.row >= 1 && con.row <= kRows, "cursor row");
  Check(con.col >= 1 && con.col <= con.width, "cursor column");
  for (int r = 0; r < kRows; ++r)
    for (int c = con.width; c < kMaxCols; ++c) Check(con.cell[r][c] == ' ', "cell past the width");
  std::memcpy(o.cell, con.cell, sizeof o.cell);
  o.row = con.row;
  o.col = con.col;
  o.regs = reg;
  return o;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  unsetenv("SHELL");  // EXEC raises its error instead of starting a program
  const char* dir = getenv("TMPDIR");
  base_dir = dir && *dir ? dir : "/tmp";
  std::atexit([] {
    if (!script_path.empty()) unlink(script_path.c_str()), rmdir(script_dir.c_str());
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  constexpr std::string_view kMarker = "\xFFKEYS";
  size_t cut = in.find(kMarker);
  std::string_view script = in.substr(0, cut);
  std::string keys(cut == std::string_view::npos ? std::string_view{} : in.substr(cut + kMarker.size()));
  // A leading "\xFF40" on the keys selects the narrow console.
  int columns = 80;
  if (keys.rfind("\xFF" "40", 0) == 0) {
    columns = 40;
    keys.erase(0, 3);
  }

  WriteScript(script);
  // Two runs of the same input in one process must end alike: nothing of a run may leak
  // into the next, and nothing in a run may depend on more than its script and keys.
  Outcome first = RunOnce(keys, columns);
  Outcome second = RunOnce(keys, columns);
  Check(first == second, "a second run of the same input ended differently");
  return 0;
}
