// The host table of the program: the platform's terminal and headless services.
#include "platform/platform_host.h"

#include "platform/display.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/shell.h"
#include "platform/sleep.h"
#include "platform/speaker.h"
#include "platform/watch.h"

// Defines the global table `host` and a builder that fills a separate table with the platform's
// key, display, sound, shell, file and watch functions; the builder returns it by value and leaves
// `host` untouched, so the caller must assign it before anything calls through `host`.
Host host;

Host PlatformHost(void (*exit)(int status)) {
  // Fields not assigned below, such as out_write and process_end, which PosixHost sets, stay as
  // this declaration leaves them.
  Host h;
  h.key_wait = KeyWait;
  h.key_poll = KeyPoll;
  h.attention = DebugRequestedSlow;
  h.display_sync = DisplaySync;
  h.display_headless = DisplayHeadless;
  h.mode_enter = HostModeEnter;
  h.mode_leave = HostModeLeave;
  h.note = HostNote;
  h.delay = DelayNanoseconds;
  h.now_ns = MonotonicNs;
  h.tone_queue = ToneQueue;
  h.tone_stop = ToneStop;
  h.shell_program = ShellProgram;
  h.shell_run = ShellRun;
  // FileOpen is also called with a path alone; the lambda fixes the two-argument form, passing
  // `resolved` through unchanged.
  h.file_open = [](const std::string& name, std::string* resolved) { return FileOpen(name, resolved); };
  h.file_regular_size = FileRegularSize;
  h.file_read = FileRead;
  h.file_seek = FileSeek;
  h.file_close = FileClose;
  h.file_exists = FileExists;
  h.watch_open = WatchOpen;
  h.watch_hold = WatchHold;
  h.watch_held_valid = WatchHeldValidSlow;
  h.watch_sync = WatchSync;
  // Only stored here: the run ends in whatever function the caller supplied.
  h.exit = exit;
  return h;
}
