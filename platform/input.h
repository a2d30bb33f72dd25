// Key input from standard input: bytes read only when the interpreter asks, decoded to keys.
#pragma once
#include <atomic>
#include <cstdint>

#include "run/key_decoder.h"

// The one owner of the key input: its buffer, its decoder and the debugger request.
// Everything else reaches them through the functions below.

// Starts reading keys from `fd` (a terminal when `terminal`), with everything read so
// far, the decoder's state and a pending request dropped; signals are not watched yet.
void InputInit(int fd, bool terminal);
// The read end of the signal self-pipe, polled beside the keys, and what handles it.
void InputSetWake(int fd, void (*on_wake)());
// The self-pipe's read end (-1 when there is none), for a wait that polls it beside its
// own descriptor, and the handling of what it announced, when a handler is set.
int InputWakeFd();
void InputWake();
// The keys come from a terminal.
bool InputTerminal();
// Typed bytes can be taken now: a terminal, not at its end, with room in the buffer.
bool InputTakesTyped();
// A Ctrl+S was met while keys were read and is not yet honoured.
bool InputDebugPending();
// True once anything was read from the keys since InputInit, or their end was met.
bool InputBytesRead();
// At the end of the run: the bytes read ahead from a seekable input and not taken as keys
// are given back, so that what runs next on the same input reads on from the last key.
void InputGiveBack();

// The bytes read and not yet taken as keys, for a terminal's reply to be looked for
// among them, and the cutting out of a reply found there (`n` bytes from `at`).
const uint8_t* InputPending(size_t& n);
void InputCut(size_t at, size_t n);
// Cursor-position reports still to come, which the decoder drops.
void InputExpectReports(int n);

bool InputFill(int timeout_ms);

// The key services of the host table (contract/host.h) for a terminal or headless input.
Key KeyWait();
bool KeyPoll(Key& key);
// The look at a statement boundary: signals, typed bytes, a frame due; true for a
// debugger request (a Ctrl+S typed, or next in headless input).
bool DebugRequestedSlow();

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
