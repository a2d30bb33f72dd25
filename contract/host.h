// The seam between the interpreter and the host: one table of the host's services, set at start-up.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

// A PC key: a character code, or code 0 with the keyboard's extended code.
struct Key {
  uint8_t code = 0;
  uint8_t ext = 0;
};

// Takes one character of a command's output: a code page 437 code, with `control` set
// for a raw LF, CR, BS or TAB byte (a decoded character is never a control).
using TextSink = void (*)(uint8_t code, bool control);

// Everything the interpreter asks of the world outside it. The program fills it from
// platform/ (a terminal or a headless run, told apart by what the standard streams are);
// the fuzz targets, the unit tests and the benchmarks fill it with their own. A file is
// named by the small number its open returned.
struct Host {
  // Keys. key_wait blocks until a key is there; a Ctrl+S met on the way is not a key but
  // the debugger request, a Ctrl+C ends the run (status 130) and the end of headless
  // input ends it (status 3). key_poll takes a waiting key without waiting (false when
  // none); bytes that make no key are consumed on the way.
  Key (*key_wait)();
  bool (*key_poll)(Key& key);
  // The look made at a statement boundary once host_attention is up: it lowers the flag,
  // acts on what raised it, and is true (the request consumed) when the debugger was asked
  // for. It raises the flag again whenever it wants the next boundary to look too.
  bool (*attention)();

  // The display. display_sync brings it up to date with the console model; called
  // whenever the interpreter is about to wait. display_headless tells a run whose console
  // goes to a transcript: a command's output is then put on the console.
  void (*display_sync)();
  bool (*display_headless)();
  // Around an operating-system command: the host's own terminal mode while it runs,
  // the interpreter's mode again afterwards.
  void (*mode_enter)();
  void (*mode_leave)();
  // In a headless run, one line on standard error ("rgs: " and the line); nothing else.
  void (*note)(std::string_view line);

  // Time. delay waits `ns` nanoseconds (DELAY: typed keys are kept for later, a Ctrl+S
  // cuts it short); now_ns is a monotonic clock in nanoseconds.
  void (*delay)(int64_t ns);
  int64_t (*now_ns)();

  // The speaker: a tone queued (returns at once unless the queue is full), and silence
  // from the next tick with every queued tone dropped.
  void (*tone_queue)(int hz, int ticks);
  void (*tone_stop)();

  // The command interpreter for EXEC: its program (null when there is none), and one run
  // of `text` by it, waited for. With `capture` its output is decoded into it instead of
  // going to the screen. Returns 0, or the run-time error code that says why it could not
  // be started.
  const char* (*shell_program)();
  int (*shell_run)(const char* shell, const std::string& text, TextSink capture);

  // Script files. file_open opens by name (as typed, then ignoring letter case) and raises
  // the run-time error that matches the failure; the path opened goes to *resolved if
  // given. file_regular_size is -1 for anything but a regular file; file_read gives 0 at
  // the end; a failing read or seek raises 57. file_exists: the name, exactly as given,
  // names something other than a folder.
  int (*file_open)(const std::string& name, std::string* resolved);
  long long (*file_regular_size)(int file);
  size_t (*file_read)(int file, char* buf, size_t n);
  void (*file_seek)(int file, long long offset);
  void (*file_close)(int file);
  bool (*file_exists)(const std::string& name);

  // Change detection for the script held in memory. watch_open opens it as file_open does,
  // for a reading to be held; *reported tells whether every change to it is seen (when
  // false, the file is reread at every jump). watch_hold: the file has been read whole,
  // these bytes. watch_held_valid, asked once watch_attention is up: does the reading still
  // stand for what the name names? watch_sync takes in every change already made, after
  // the interpreter has waited.
  int (*watch_open)(const std::string& name, bool* reported, std::string* resolved);
  void (*watch_hold)(int file, std::string_view bytes);
  bool (*watch_held_valid)();
  void (*watch_sync)();

  // Ends the run and never returns: the final screen shown or written, the terminal put
  // back. A status of 128 + N ends it by signal N instead where the host has signals.
  void (*exit)(int status);
};

// The host of this run; the program sets it before anything else runs.
extern Host host;

// Set whenever the next statement boundary has something to look at (typed bytes, a
// pending request, a frame to draw, a signal, a ticker's beat); host.attention lowers it.
// The one test made before every statement.
extern std::atomic<bool> host_attention;

// True (and the request consumed) when the debugger was asked for.
inline bool DebugRequested() {
  return host_attention.load(std::memory_order_relaxed) && host.attention();
}

// Raised when the held script must be looked at before it is used again: a tick, an
// event of a kernel watch, a wait of the interpreter. A jump that finds it down costs
// this one load.
extern std::atomic<bool> watch_attention;

// True when the held reading of the script still stands for what its name names.
inline bool WatchHeldValid() {
  return !watch_attention.load(std::memory_order_acquire) || host.watch_held_valid();
}

[[noreturn]] inline void HostExit(int status) {
  host.exit(status);
  std::abort();  // an exit that came back: the host table is wrong
}
