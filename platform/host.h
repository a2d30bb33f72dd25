// The seam between the interpreter and the host: keyboard, display refresh and exit.
#pragma once
#include <atomic>
#include <cstdint>
#include <string_view>

// A PC key: a character code, or code 0 with the keyboard's extended code.
struct Key {
  uint8_t code = 0;
  uint8_t ext = 0;
};

// Blocks until a key is there. Ctrl+S met here is not a key: it sets the debugger
// request. Ctrl+C ends the run (status 130); the end of headless input ends it with
// status 3.
Key KeyWait();

// Takes the next key when one is waiting, without waiting for one; false otherwise.
// Bytes that make no key (a Ctrl+S request, an unknown sequence) are consumed on the way.
bool KeyPoll(Key& key);

// Set whenever the next statement boundary has something to look at: typed bytes, a
// pending request, a new next byte of headless input, a frame to draw, a signal, or the
// input ticker's 10 ms beat for a pipe or a terminal. The one test made before every
// statement; the boundary clears it while it looks.
extern std::atomic<bool> host_attention;
bool DebugRequestedSlow();

// True (and the request consumed) when the debugger was asked for: a Ctrl+S typed
// in a terminal, a Ctrl+S byte next in headless input, or one met while reading keys.
inline bool DebugRequested() {
  return host_attention.load(std::memory_order_relaxed) && DebugRequestedSlow();
}

// In a headless run, one line on standard error ("rgs: " and `line`); nothing in a terminal.
void HostNote(std::string_view line);

// Brings the display up to date with the console model (a terminal redraw; the
// headless transcript needs nothing). Called whenever the interpreter is about to wait.
void DisplaySync();

// Ends the run: the final screen is shown or written, the terminal restored. A status
// of 128 + N ends it by signal N instead (so Ctrl+C ends it by SIGINT, seen as 130).
[[noreturn]] void HostExit(int status);

// Set by the signal handlers, after they have written their self-pipe: a signal waits to
// be acted on by the interpreter's thread.
extern std::atomic<bool> host_signalled;
void HostSignalsSlow();
// Acts on the signals that have arrived; an ending signal (SIGTERM, SIGHUP, SIGINT) ends
// the run here. Cheap: one relaxed load when nothing has arrived.
inline void HostSignals() {
  if (host_signalled.load(std::memory_order_relaxed)) HostSignalsSlow();
}
// Between the slices of a wait that reads no keys: signals, and in a terminal the typed
// keys too, so that Ctrl+C ends the run at once.
void HostInterrupts();
