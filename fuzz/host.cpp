// The host of the interpreter targets: the exit throws, time is virtual, the display is the
// console model alone, runs are cut off after a statement budget, the script's file is
// edited at the statement boundaries the input names, and every global can be reset.
#include "fuzz/host.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "console/console.h"
#include "console/tone_units.h"
#include "console/tones.h"
#include "core/cycle.h"
#include "core/script.h"
#include "core/state.h"
#include "diagnostics/report.h"
#include "numeric/random.h"
#include "run/host_table.h"
#include "run/key_input.h"

namespace {

struct FuzzRunState {
  const FuzzInput* in = nullptr;
  const FuzzWorld* world = nullptr;
  uint64_t budget = 0;
  uint64_t mark = 0;
  void (*at_mark)() = nullptr;
  uint64_t statements = 0;  // statements begun in this run
  size_t next_edit = 0;     // the first edit of in->edits not yet made
  int64_t clock_ns = 0;     // the virtual clock
  std::string notes;
  // The tone queue as the player would hold it, advanced by the virtual clock only.
  ToneSchedule tones;
  std::vector<ToneSpan> played;
};

FuzzRunState run;

// Far beyond any run, and far from overflowing when tone lengths are added.
constexpr int64_t kClockEnd = int64_t{1} << 60;
// What one statement takes of the virtual clock: the boundary's look, made once in 256
// statements without a ticker, then finds a few milliseconds gone, so that it asks for
// the script's file to be looked at and the display to be brought up to date now and then.
constexpr int64_t kStatementNs = 20 * 1000;

void ClockAdvance(int64_t ns) {
  if (ns <= 0) return;
  run.clock_ns = ns >= kClockEnd - run.clock_ns ? std::max(run.clock_ns, kClockEnd) : run.clock_ns + ns;
}

int64_t NowUnits() { return NsToUnit(run.clock_ns); }

void Advance(int64_t now) {
  ToneAdvance(run.tones, now, run.played);
  // Only the sounding tone is needed (a stop shortens it); older spans are dropped.
  if (run.played.size() > 1) run.played.erase(run.played.begin(), run.played.end() - 1);
}

[[noreturn]] void Exit(int status) { throw FuzzExit{status}; }

// The statement boundary's look, made at every boundary: the flag is kept raised, so every
// statement comes here, is counted against the budget and takes its time. The edits due
// are made first, between the statement that ran and the next.
bool Attention() {
  if (run.statements == run.mark && run.at_mark) run.at_mark();
  if (++run.statements > run.budget) throw FuzzBudgetSpent{};
  ClockAdvance(kStatementNs);
  const std::vector<FuzzEdit>& edits = run.in->edits;
  while (run.next_edit < edits.size() && edits[run.next_edit].at < run.statements)
    run.world->edit(edits[run.next_edit++]);
  bool asked = KeyInputBoundaryLook();
  host_attention.store(true, std::memory_order_relaxed);
  return asked;
}

void Nothing() {}

void ToneQueue(int hz, int ticks) {
  Advance(NowUnits());
  if (!ToneHasRoom(run.tones)) {
    // The interpreter would wait here until the sounding tone ends.
    run.clock_ns = std::max(run.clock_ns, UnitToNsUp(run.tones.current.end));
    Advance(NowUnits());
  }
  if (!ToneHasRoom(run.tones)) std::abort();  // a full queue must make room once its tone ends
  ToneAppend(run.tones, {hz, ticks, NowUnits()});
}

void ToneStop() {
  int64_t at = NextTick(NowUnits());
  Advance(at);
  ToneDrop(run.tones, at, run.played);
}

// The parts every interpreter target shares; the world sets its keys and files after.
Host FuzzHost() {
  Host h = RunHost();
  h.exit = Exit;
  h.process_end = Exit;
  h.attention = Attention;
  h.ticker = false;
  h.direct_calls = true;  // the loop's switch is fuzzed here, as the web build runs it
  h.wait = ClockAdvance;
  h.now_ns = [] { return run.clock_ns; };
  h.delay = ClockAdvance;
  h.display_sync = Nothing;
  h.display_headless = [] { return false; };
  h.display_finish = Nothing;
  h.note = [](std::string_view line) { run.notes.append(line).push_back('\n'); };
  h.tone_queue = ToneQueue;
  h.tone_stop = ToneStop;
  h.sound_finish = [](bool, bool) {};
  return h;
}

}  // namespace

const std::string& FuzzNotes() { return run.notes; }

int FuzzRun(const FuzzInput& in, const FuzzWorld& world, bool literal, uint64_t budget, uint64_t mark,
            void (*at_mark)()) {
  ScriptClose();  // by the previous run's host, before its files go
  host = FuzzHost();
  run = FuzzRunState{};
  run.in = &in;
  run.world = &world;
  run.budget = budget;
  run.mark = mark;
  run.at_mark = at_mark;

  reg = RegisterFile{};
  StatementText = {};
  PreviousStatement = {};
  StatementLine = 0;
  RandomState = kRandomStart;
  LastReport = ReportValues{};
  DebuggerAfterReport = false;
  con = Console{};
  ConsoleInit(in.columns, 1, 1);
  con.scroll_out = nullptr;

  world.start(in, literal);
  // The first open is a real one, so that nothing of the previous run's reading is kept.
  ScriptLiteralReopen(true);
  ScriptLiteralReopen(literal);
  watch_attention.store(false, std::memory_order_release);
  try {
    ScriptOpen();
    StatementCycle({ErrorReportThenDebugger, Debugger});
  } catch (const FuzzExit& e) {
    return e.status;
  } catch (const FuzzBudgetSpent&) {
  }
  return -1;
}
