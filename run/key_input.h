// The input core: one key buffer over the host's key bytes, for every host.
#pragma once
#include <cstddef>
#include <cstdint>

#include "contract/host.h"

// The one owner of the key input: its buffer, its decoder, the Ctrl+S count and the
// statement-boundary look. The host gives it bytes through host.key_read (and, in a page,
// typed keys through host.key_typed); everything else reaches it through the functions
// below and the key services of the host table.

// Starts reading keys from the host's key bytes (as host.keys_terminal and
// host.keys_regular describe them), with everything read so far, the decoder's state and
// a pending request dropped.
void KeyInputStart();

// Reads more bytes into the buffer, waiting up to `wait_ms` for them (-1: until some
// come); false once the input has ended. A terminal's Ctrl+C, Ctrl+S and Ctrl+Z act as
// they are read.
bool KeyInputFill(int wait_ms);
// Typed bytes can be taken now: a terminal, not at its end, with room in the buffer.
bool KeyInputTakesTyped();
// A Ctrl+S was met while keys were read (or typed) and is not yet honoured.
bool KeyInputDebugPending();
// True once anything was read from the keys since KeyInputStart, or their end was met.
bool KeyInputBytesRead();
// Between the slices of a wait that reads no keys: signals, and a terminal's typed keys
// (a page's typed controls), so that Ctrl+C ends the run at once and Ctrl+S is kept.
// True when a Ctrl+S has come.
bool KeyInputInterrupts();
// At the end of the run: the bytes read ahead and not taken as keys are given back
// (host.key_unread), so that what runs next on the same input reads on from the last key.
void KeyInputGiveBack();

// The bytes read and not yet taken as keys, for a terminal's reply to be looked for
// among them, and the cutting out of a reply found there (`n` bytes from `at`).
const uint8_t* KeyInputPending(size_t& n);
void KeyInputCut(size_t at, size_t n);
// Cursor-position reports still to come, which the decoder drops, and how many are.
void KeyInputExpectReports(int n);
int KeyInputReportsAwaited();

// The key services of the host table.
Key KeyWait();
bool KeyPoll(Key& key);
// The look at a statement boundary (host.attention): signals, typed bytes, a frame due,
// the script's file now and then; true for a debugger request (a Ctrl+S typed, or next
// in headless input).
bool KeyInputBoundaryLook();
