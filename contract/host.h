// The seam between the interpreter and its host: one table of services, set at start-up.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "contract/errors.h"
#include "contract/utf8.h"

// A PC key: a character code, or code 0 with the keyboard's extended code.
struct Key {
  uint8_t code = 0;
  uint8_t ext = 0;
};

// Takes one character of a command's output: a code page 437 code, with `control` set
// for a raw LF, CR, BS or TAB byte (a decoded character is never a control).
using TextSink = void (*)(uint8_t code, bool control);

// An output file of the run (--wav, --trace), as the command line named it.
struct OutputFile {
  const char* option = "";  // the option that named it, for messages
  std::string path;         // empty: not asked for
  bool created = false;     // it did not exist before: removed again after a usage error
};

// A typed key of a host that decodes its own keyboard (a page): code | ext << 8, or one
// of these, or kTypedNone when nothing has been typed.
constexpr int kTypedNone = -1, kTypedDebug = 0x10000, kTypedInterrupt = 0x20000;

// Everything the interpreter asks of the world outside it, and everything the shared run
// (run/) asks of a host. A host starts from the run's table (RunHost in run/host_table.h),
// which fills the services every host shares, and sets its own parts: its key bytes,
// display, clock, tones, files and end. The POSIX program, the web edition, the fuzz
// targets, the unit tests and the benchmarks each do. A file is named by the small number
// its open returned.
struct Host {
  // ---- Keys, as the interpreter reads them (the run's input core fills these) ----
  // key_wait blocks until a key is there; a Ctrl+S met on the way is not a key but the
  // debugger request, a Ctrl+C ends the run (status 130) and the end of headless input
  // ends it (status 3). key_poll takes a waiting key without waiting (false when none);
  // bytes that make no key are consumed on the way.
  Key (*key_wait)();
  bool (*key_poll)(Key& key);
  // The look made at a statement boundary once host_attention is up: it lowers the flag
  // (a ticker raises it again, or for a host without one the statement cycle after each
  // batch of statements), acts on what raised it, and is true (the request consumed)
  // when the debugger was asked for.
  bool (*attention)();

  // ---- The key bytes a host gives its input core ----
  // Reads up to n bytes into buf, waiting up to wait_ms for some (-1: until some come)
  // and acting on signals meanwhile: the count, 0 at the end of the input, -1 when none
  // came (the time ran out, or a signal woke the wait).
  long (*key_read)(uint8_t* buf, size_t n, int wait_ms);
  // At the end of the run: the last n bytes read were not taken as keys, and when
  // `lf_next` a line feed that would follow them belongs to the last key's CR; a seekable
  // input is set back so that what reads on next starts after the last key. May be null.
  void (*key_unread)(size_t n, bool lf_next);
  // The next key typed on a keyboard the host decodes itself (a page), after the key
  // bytes have ended: a kTyped value. With `controls` only a Ctrl+S or Ctrl+C press is
  // taken, wherever it stands, and keys stay for later. Null for a host without one.
  int (*key_typed)(bool controls);
  // Where the key bytes come from: a terminal (typed keys: Ctrl+C, Ctrl+S and Ctrl+Z act
  // as they are read, Alt+letter is decoded), a regular file (the next byte is the same at
  // every look, and reading it never waits).
  bool keys_terminal = false;
  bool keys_regular = false;
  // A ticker raises host_attention every few milliseconds, so that the boundary may lower
  // it; without one the statement cycle raises it after every batch of statements.
  bool ticker = false;
  // A lone ESC is told from the start of a key's sequence by this pause.
  int esc_delay_ms = 100;
  // Reads one typed character of a terminal whose character set is not UTF-8, as its
  // Unicode code point; null for UTF-8.
  Utf8Read (*key_char)(const uint8_t* p, size_t n) = nullptr;

  // ---- Waiting and signals ----
  // Acts on the signals that have arrived: one that ends the run ends it here. May be null.
  void (*signals)();
  // Waits `ns` nanoseconds (-1: until woken), or less when the host is woken meanwhile (a
  // signal; in a page a key press), acting on signals. Keeps the host's own events going
  // (a page's, Node's event loop); `ns` = 0 just gives them a turn.
  void (*wait)(int64_t ns);
  // A monotonic clock in nanoseconds.
  int64_t (*now_ns)();
  // DELAY: waits `ns` nanoseconds; typed keys are kept for later and a Ctrl+S cuts it
  // short (the run's RunDelay, over `wait` and the key bytes).
  void (*delay)(int64_t ns);
  // Ctrl+Z typed in a terminal: the job stops, as on SIGTSTP. May be null.
  void (*suspend)();

  // ---- The display ----
  // display_sync brings it up to date with the console model; called whenever the
  // interpreter is about to wait. display_headless tells a run whose console goes to a
  // transcript: a command's output is then put on the console. display_finish shows or
  // writes the final screen at the end of the run and gives the terminal back.
  void (*display_sync)();
  bool (*display_headless)();
  void (*display_finish)();
  // Around an operating-system command: the host's own terminal mode while it runs,
  // the interpreter's mode again afterwards.
  void (*mode_enter)();
  void (*mode_leave)();
  // In a headless run, one line on standard error ("rgs: " and the line); nothing else.
  void (*note)(std::string_view line);
  // Standard output for the transcript: writes some of p[0..n) once it takes bytes,
  // acting on signals while it waits. The count written; -1 with errno set when the
  // write failed; 0 when `ending` (a signal ends the run) and the reader has taken nothing
  // for a while, so that the rest is dropped.
  long (*out_write)(const char* p, size_t n, bool ending);

  // ---- The speaker ----
  // sound_start: the tone player's clock starts, and the tones are also rendered into
  // `wav` (taken over, may be null) at the end. tone_queue returns at once unless the
  // queue is full; tone_stop: silence from the next tick with every queued tone dropped.
  // sound_finish at the end of the run: waits for the last tone (when `wait`), then
  // writes the WAV file (when `keep`); a failed write ends the run with status 5.
  void (*sound_start)(std::FILE* wav, const char* wav_path);
  void (*tone_queue)(int hz, int ticks);
  void (*tone_stop)();
  void (*sound_finish)(bool wait, bool keep);
  // The audio device the tones sound on, for --version ("ALSA"); null without one.
  const char* sound_device = nullptr;

  // ---- The command interpreter for EXEC ----
  // Its program (null when there is none), and one run of `text` by it, waited for. With
  // `capture` its output is decoded into it instead of going to the screen. Returns
  // kNone, or the run-time error that says why it could not be started.
  const char* (*shell_program)();
  ErrorCode (*shell_run)(const char* shell, const std::string& text, TextSink capture);

  // ---- Script files ----
  // file_open opens by name (as typed, then ignoring letter case) and raises the
  // run-time error that matches the failure; the path opened goes to *resolved if given.
  // file_regular_size is -1 for anything but a regular file; file_read gives 0 at the end;
  // a failing read or seek raises 57. file_exists: the name, exactly as given, names
  // something, a folder too.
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

  // ---- The run's output files, --wav and --trace ----
  // outputs_check, before anything runs: every file asked for can be created and is no
  // script (an existing file whose name ends in ".rgs" in any letter case, also through a
  // link), and no two are one file; a missing one is created empty and marked, for
  // outputs_discard to remove after a usage error. outputs_check_script: none is the
  // script at `script_path`. Each returns the problem, empty when all is well.
  // output_open, once the run has started: one opened for writing, emptied; null with
  // the problem when it fails.
  std::string (*outputs_check)(OutputFile* files, size_t n);
  std::string (*outputs_check_script)(const OutputFile* files, size_t n, const std::string& script_path);
  void (*outputs_discard)(OutputFile* files, size_t n);
  std::FILE* (*output_open)(const OutputFile& f, std::string& problem);

  // ---- The statement loop ----
  // A call through a pointer costs this host's engine several direct calls (a WebAssembly
  // engine checks the table and the signature first): the loop then calls the prepared
  // forms by their numbers, through a switch. On x86-64 the call through the pointer costs
  // less than the switch.
  bool direct_calls = false;

  // ---- The end ----
  // exit ends the run and never returns (the run's RunExit: tones, trace, final screen,
  // the status lines). process_end then ends the process: with status 128 + N by signal
  // N where the host has signals; a page just stops this run.
  void (*exit)(int status);
  void (*process_end)(int status);
};

// The host of this run; the program sets it before anything else runs.
extern Host host;

// Set whenever the next statement boundary has something to look at (typed bytes, a
// pending request, a frame to draw, a signal, a ticker's beat); host.attention lowers it.
// The one test made before every statement.
extern std::atomic<bool> host_attention;

// The look made at a statement boundary: true (and the request consumed) when the
// debugger was asked for. One relaxed load while nothing has raised the flag.
inline bool AtStatementBoundary() {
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
