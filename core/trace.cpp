// The trace file: one line per statement, jump and error.
#include "core/trace.h"

#include <cstdio>
#include <cstdlib>

namespace {
FILE* trace_file = nullptr;
}

void TraceOpen(const char* path) {
  trace_file = std::fopen(path, "w");
  if (!trace_file) {
    std::fprintf(stderr, "rgs: cannot write the trace file %s\n", path);
    std::exit(2);
  }
  setvbuf(trace_file, nullptr, _IOFBF, 1 << 16);
  tracing = true;
}

bool tracing = false;

void TraceStatement(long line, std::string_view text) {
  if (!trace_file) return;
  std::fprintf(trace_file, "%ld: %.*s\n", line, static_cast<int>(text.size()), text.data());
}

void TraceJump(std::string_view marker, std::string_view label, long line) {
  if (!trace_file) return;
  if (line > 0)
    std::fprintf(trace_file, "jump to %.*s%.*s at line %ld\n", static_cast<int>(marker.size()),
                 marker.data(), static_cast<int>(label.size()), label.data(), line);
  else
    std::fprintf(trace_file, "jump to %.*s%.*s: not found, restarting\n", static_cast<int>(marker.size()),
                 marker.data(), static_cast<int>(label.size()), label.data());
}

void TraceError(int code) {
  if (trace_file) std::fprintf(trace_file, "error %d\n", code);
}
