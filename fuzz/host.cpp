// The host of the fuzz build: HostExit throws, DELAY and the tone queue run on a virtual
// clock, the display is the console model alone, and every global can be reset.
#include "fuzz/host.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "console/console.h"
#include "console/tones.h"
#include "core/script.h"
#include "core/state.h"
#include "diagnostics/report.h"
#include "fuzz/budget.h"
#include "numeric/random.h"
#include "platform/display.h"
#include "platform/host.h"
#include "platform/input.h"
#include "platform/sleep.h"
#include "platform/sound.h"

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

}  // namespace

void FuzzCountStatement() {
  if (++statements > FuzzBudget) throw FuzzBudgetSpent{};
}

[[noreturn]] void HostExit(int status) { throw FuzzExit{status}; }

void DisplaySync() {}
void DisplayFinish() {}
void HostModeEnter() {}
void HostModeLeave() {}

void SoundStart(std::FILE*, const char*) {}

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

void SoundFinish(bool, bool) {}

void DelayNanoseconds(int64_t ns) {
  if (ns <= 0) return;
  // One player unit is 2048/1193182 s.
  long double units = static_cast<long double>(ns) * 1193182.0L / 2048.0L / 1e9L;
  long double room = static_cast<long double>(kClockEnd - FuzzClockUnits);
  FuzzClockUnits += units >= room ? kClockEnd - FuzzClockUnits : static_cast<int64_t>(units);
}

void FuzzReset(const std::string& script_path, const std::string& keys, int columns) {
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
  input.eof = false;
  input.debug_request = false;
  host_attention.store(true);  // the first statement looks at the keys
  input.wake_fd = -1;
  input.on_wake = nullptr;
  input.pos = input.len = 0;
  input.decoder = KeyDecoder{};
  InputInit(keys_fd, false);

  // The first open is a real one, so nothing of the previous run's script is kept; later
  // reopens may hold the script in memory as usual.
  ScriptClose();
  ScriptLiteralReopen(true);
  ScriptOpen();
  ScriptLiteralReopen(false);
}
