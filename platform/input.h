// Key input from standard input: bytes read only when the interpreter asks, decoded to keys.
#pragma once
#include "platform/keys.h"

struct KeyInput {
  int fd = 0;
  bool terminal = false;     // a terminal: UTF-8, Alt keys, Ctrl+S looked for in all typed bytes
  bool eof = false;          // no more bytes will come
  bool debug_request = false;
  unsigned poll_countdown = 0;  // statements until headless input is looked at again
  uint8_t buf[4096];
  size_t pos = 0, len = 0;
  KeyDecoder decoder;
};

extern KeyInput input;

void InputInit(int fd, bool terminal);
// Reads what is there without waiting (or waits up to timeout_ms); false at the end.
bool InputFill(int timeout_ms);
