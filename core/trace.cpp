// The trace file: one line per statement, jump and error, kept up to date whenever the run may stand still.
#include "core/trace.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "core/commands.h"

namespace {

FILE* trace_file = nullptr;
std::chrono::steady_clock::time_point last_flush;

// The file is written in large blocks, but brought up to date before a statement that may
// stand still (as the command table marks it), at every error (the debugger waits next),
// and at least every tenth of a second while statements run, so a run stopped by a
// signal loses little of its trace.
bool MayWait(std::string_view text) {
  const Command* c = FindCommandRow(text.substr(0, text.find(' ')));
  return c && c->may_wait;
}

void Flush() {
  std::fflush(trace_file);
  last_flush = std::chrono::steady_clock::now();
}

}  // namespace

void TraceOpen(const char* path) {
  trace_file = std::fopen(path, "w");
  if (!trace_file) {
    std::fprintf(stderr, "rgs: cannot write the trace file %s\n", path);
    std::exit(2);
  }
  setvbuf(trace_file, nullptr, _IOFBF, 1 << 16);
  last_flush = std::chrono::steady_clock::now();
  tracing = true;
}

bool tracing = false;

void TraceStatement(long line, std::string_view text) {
  if (!trace_file) return;
  std::fprintf(trace_file, "%ld: %.*s\n", line, static_cast<int>(text.size()), text.data());
  if (MayWait(text) || std::chrono::steady_clock::now() - last_flush > std::chrono::milliseconds(100)) Flush();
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
  if (!trace_file) return;
  std::fprintf(trace_file, "error %d\n", code);
  Flush();
}
