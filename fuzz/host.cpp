// The host of the fuzz targets: the exit throws, DELAY and the tone queue run on a virtual
// clock, the display is the console model alone, runs are cut off after a statement
// budget, and every global can be reset.
#include "fuzz/host.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "console/console.h"
#include "console/tone_units.h"
#include "console/tones.h"
#include "core/script.h"
#include "core/state.h"
#include "diagnostics/report.h"
#include "numeric/random.h"
#include "platform/key_bytes.h"
#include "platform/posix_host.h"
#include "run/key_input.h"

int64_t FuzzClockUnits = 0;
uint64_t FuzzBudget = 0;

namespace {

uint64_t statements = 0;
int keys_fd = -1;

// The tone queue as the player would hold it, advanced by the virtual clock only.
ToneSchedule tones;
std::vector<ToneSpan> played;

// Far beyond any run, and far from overflowing when tone lengths are added.
constexpr int64_t kClockEnd = int64_t{1} << 60;

int64_t NowUnits() { return FuzzClockUnits; }

void Advance(int64_t now) {
  ToneAdvance(tones, now, played);
  // Only the sounding tone is needed (a stop shortens it); older spans are dropped.
  if (played.size() > 1) played.erase(played.begin(), played.end() - 1);
}

[[noreturn]] void Exit(int status) { throw FuzzExit{status}; }

// The statement boundary's look, made at every boundary: the flag is kept raised, so
// every statement comes here and is counted against the budget.
bool Attention() {
  if (++statements > FuzzBudget) throw FuzzBudgetSpent{};
  bool asked = KeyInputBoundaryLook();
  host_attention.store(true, std::memory_order_relaxed);
  return asked;
}

void Nothing() {}

void ToneQueue(int hz, int ticks) {
  Advance(NowUnits());
  if (!ToneHasRoom(tones)) {
    // The interpreter would wait here until the sounding tone ends.
    FuzzClockUnits = tones.current.end;
    Advance(NowUnits());
  }
  if (!ToneHasRoom(tones)) std::abort();  // a full queue must make room once its tone ends
  ToneAppend(tones, {hz, ticks, NowUnits()});
}

void ToneStop() {
  int64_t at = NextTick(NowUnits());
  Advance(at);
  ToneDrop(tones, at, played);
}

void Delay(int64_t ns) {
  if (ns <= 0) return;
  FuzzClockUnits += std::min(NsToUnit(ns), kClockEnd - FuzzClockUnits);
}

int64_t ClockNs() { return UnitToNsUp(FuzzClockUnits); }

// Keys from the key file and the script from a real file, as headless input and the
// script layer read them; everything else stays inside the process.
Host FuzzHost() {
  Host h = PosixHost();
  h.exit = Exit;
  h.attention = Attention;
  h.display_sync = Nothing;
  h.display_headless = [] { return false; };
  h.mode_enter = Nothing;
  h.mode_leave = Nothing;
  h.note = [](std::string_view) {};
  h.delay = Delay;
  h.now_ns = ClockNs;
  h.tone_queue = ToneQueue;
  h.tone_stop = ToneStop;
  h.shell_program = []() -> const char* { return nullptr; };  // EXEC raises its error
  return h;
}

}  // namespace

void FuzzReset(const std::string& script_path, const std::string& keys, int columns) {
  host = FuzzHost();
  statements = 0;
  FuzzClockUnits = 0;
  tones = ToneSchedule{};
  played.clear();

  reg = RegisterFile{};
  StatementText = {};
  PreviousStatement = {};
  ScriptPath = script_path;
  RandomState = kRandomStart;
  LastReport = ReportValues{};

  con = Console{};
  ConsoleInit(columns, 1, 1);
  con.scroll_out = nullptr;

  // Key bytes come from an anonymous file, read as headless input reads a pipe.
  if (keys_fd < 0) keys_fd = memfd_create("rgs-fuzz-keys", MFD_CLOEXEC);
  if (keys_fd < 0 || ftruncate(keys_fd, 0) != 0 ||
      (!keys.empty() && pwrite(keys_fd, keys.data(), keys.size(), 0) != static_cast<ssize_t>(keys.size())) ||
      lseek(keys_fd, 0, SEEK_SET) != 0)
    std::abort();
  KeyBytesStart(keys_fd, false);  // nothing of the previous run's keys is kept

  // The first open is a real one, so nothing of the previous run's script is kept; later
  // reopens may hold the script in memory as usual.
  ScriptClose();
  ScriptLiteralReopen(true);
  ScriptOpen();
  ScriptLiteralReopen(false);
}
