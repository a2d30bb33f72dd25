// The host table every host starts from, with the run's own services in it.
#include "run/host_table.h"

#include "run/delay.h"
#include "run/finish.h"
#include "run/key_input.h"
#include "run/transcript.h"

namespace {

void Nothing() {}

}  // namespace

Host RunHost() {
  Host h;
  h.key_wait = KeyWait;
  h.key_poll = KeyPoll;
  h.attention = KeyInputBoundaryLook;
  h.key_unread = nullptr;
  h.key_typed = nullptr;
  h.signals = nullptr;
  h.wait = [](int64_t) {};
  h.delay = RunDelay;
  h.suspend = nullptr;
  h.display_sync = HeadlessFlush;
  h.display_headless = DisplayHeadless;
  h.display_finish = HeadlessFinish;
  h.mode_enter = Nothing;
  h.mode_leave = Nothing;
  h.note = HeadlessNote;
  h.shell_program = []() -> const char* { return nullptr; };  // EXEC raises error 5
  h.shell_run = [](const char*, const std::string&, TextSink) { return ErrorCode::kIllegalFunctionCall; };
  h.watch_held_valid = [] { return true; };
  h.watch_sync = Nothing;
  h.exit = RunExit;
  return h;
}
