// Key input from standard input: bytes read only when the interpreter asks, decoded to keys.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/keys.h"

struct KeyInput {
  int fd = 0;
  bool terminal = false;     // a terminal: Alt keys, Ctrl+S looked for in all typed bytes
  bool eof = false;          // no more bytes will come
  bool debug_request = false;  // a Ctrl+S met while keys were read, not yet honoured
  int64_t synced_ns = 0;       // when a statement boundary last brought the display up to date
  // The tickers and the signal handlers raise host_attention (platform/host.h).
  int wake_fd = -1;             // read end of the signal self-pipe, polled beside fd
  void (*on_wake)() = nullptr;  // handles what the self-pipe announced
  uint8_t buf[4096];
  size_t pos = 0, len = 0;
  KeyDecoder decoder;
};

extern KeyInput input;

void InputInit(int fd, bool terminal);
// Reads what is there without waiting (or waits up to timeout_ms, -1 for ever); false at
// the end. Typed in a terminal, a Ctrl+C ends the run at once and a Ctrl+S becomes the
// debugger request; neither stays in the buffer.
bool InputFill(int timeout_ms);

// The key services of the host table (platform/host.h) for a terminal or headless input.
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
