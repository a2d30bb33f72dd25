// Each input run twice, held and reopened, with the invariants of a run and the comparison of the two.
#include "fuzz/both_modes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/console.h"
#include "core/state.h"

namespace {

// Statements a run may take with the script held in memory: enough for loops and restarts;
// most inputs run into it. Reopened at every jump, the script is read and decoded again
// line by line, and a statement costs some three times as much: that run stops after the
// first kFuzzCompared statements, and the held run is compared as it stood then.
constexpr uint64_t kBudget = 800;

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

// How a run ended: its status (-1 when the budget ran out), the screen, the registers and
// the notes.
struct Outcome {
  int status = -1;
  uint8_t cell[kRows][kMaxCols];
  int row = 0, col = 0;
  RegisterFile regs;
  std::string notes;
  bool operator==(const Outcome& o) const {
    if (status != o.status || row != o.row || col != o.col || notes != o.notes) return false;
    if (std::memcmp(cell, o.cell, sizeof cell) != 0) return false;
    // Bit patterns, so not-a-number values compare too.
    if (std::memcmp(regs.num, o.regs.num, sizeof regs.num) != 0) return false;
    if (std::memcmp(regs.limit, o.regs.limit, sizeof regs.limit) != 0) return false;
    for (int i = 0; i < 3; ++i)
      if (regs.str[i] != o.regs.str[i]) return false;
    return true;
  }
};

// The state a run has reached, and the invariants every state keeps.
void Capture(Outcome& o, int status) {
  o.status = status;
  for (const std::string& s : reg.str) Check(s.size() <= kMaxString, "string register length");
  Check(con.row >= 1 && con.row <= kRows, "cursor row");
  Check(con.col >= 1 && con.col <= con.width, "cursor column");
  for (int r = 0; r < kRows; ++r)
    for (int c = con.width; c < kMaxCols; ++c) Check(con.cell[r][c] == ' ', "cell past the width");
  std::memcpy(o.cell, con.cell, sizeof o.cell);
  o.row = con.row;
  o.col = con.col;
  o.regs = reg;
  o.notes = FuzzNotes();
}

// Large: kept out of the stack.
Outcome held_at_mark, held, reopened;
bool marked = false;

void Run(const FuzzInput& in, const FuzzWorld& world, bool literal, uint64_t budget, Outcome& o) {
  int status = literal ? FuzzRun(in, world, true, budget)
                       : FuzzRun(in, world, false, budget, kFuzzCompared, [] {
                           Capture(held_at_mark, -1);
                           marked = true;
                         });
  // STOP, the end of the keys, or a Ctrl+C byte: nothing else ends a headless run.
  Check(status == -1 || status == 0 || status == 3 || status == 130, "exit status");
  Capture(o, status);
}

}  // namespace

void FuzzBothModes(const FuzzInput& in, const FuzzWorld& world) {
  marked = false;
  Run(in, world, false, kBudget, held);
  Run(in, world, true, kFuzzCompared, reopened);
  Check((marked ? held_at_mark : held) == reopened,
        "the script held in memory and the script reopened ran differently");
}
