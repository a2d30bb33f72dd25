// Run-time errors: one type carrying the numeric code, raised anywhere, caught by the cycle.
#pragma once
#include <cstdint>

// The codes the interpreter and its hosts raise, by the report's text for each. The
// report prints the number; its table (diagnostics/report.cpp) holds the text of every
// code, also of those nothing here raises.
enum class ErrorCode : uint8_t {
  kNone = 0,                 // no error: a host service that succeeded
  kIllegalFunctionCall = 5,  // an invalid argument, a missing operand word
  kOverflow = 6,             // a result beyond the single-precision or 16-bit range
  kOutOfMemory = 7,
  kDivisionByZero = 11,
  kStringTooLong = 15,       // a string past 32750 bytes
  kInternalError = 51,       // a program that cannot be run
  kBadFileNameOrNumber = 52,
  kFileNotFound = 53,
  kDeviceIoError = 57,       // a failing read or seek of the script
  kInputPastEnd = 62,        // no line left to read
  kBadFileName = 64,         // "*" or "?" in a name
  kTooManyFiles = 67,        // no handle free
  kPermissionDenied = 70,
  kDiskMediaError = 72,
  kPathFileAccess = 75,      // access refused, or a folder where a file is needed
  kPathNotFound = 76,
};

struct RunError {
  int code;  // the numeric code the report prints
};

[[noreturn]] inline void Raise(ErrorCode code) { throw RunError{static_cast<int>(code)}; }
