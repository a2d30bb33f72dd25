// What a command writes, decoded as script text is: UTF-8 when it is valid UTF-8, code page 437 bytes otherwise.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "contract/host.h"  // TextSink

// Decodes a stream in pieces. ASCII passes at once; from the first other byte on, the
// bytes are held (up to a bound) until it is clear whether they are valid UTF-8: then each
// character becomes its code page 437 code (one without a code becomes "?"); otherwise
// every byte is its own code. An output within the bound is read as a whole file is.
struct CommandText {
  void Feed(const char* p, size_t n, TextSink sink);
  void Finish(TextSink sink);  // the end of the stream: what is held is given out

  void Decide(bool utf8);  // the undecided bytes judged: UTF-8 or code page 437

  enum Mode { kUndecided, kUtf8, kBytes } mode = kUndecided;
  bool at_start = true;  // nothing came before the held bytes, so they may begin with a byte-order mark
  std::string held;  // undecided: the bytes from the first non-ASCII one; UTF-8: an unfinished sequence
};
