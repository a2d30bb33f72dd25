// Run-time errors: one type carrying the numeric code, raised anywhere, caught by the cycle.
#pragma once

struct RunError {
  int code;
};

[[noreturn]] inline void Raise(int code) { throw RunError{code}; }
