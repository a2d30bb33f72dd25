// The trace file: one line per statement, jump and error, kept up to date whenever the run may stand still.
#include "core/trace.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/commands.h"
#include "contract/host.h"

namespace {

std::FILE* trace_file = nullptr;
std::string trace_name;
int64_t last_flush_ns = 0;  // on the host's clock

// The file is written in large blocks, but brought up to date before a statement that may
// stand still (as the command table marks it), at every error (the debugger waits next),
// and at least every tenth of a second while statements run, so a run stopped by a
// signal loses little of its trace.
bool MayWait(std::string_view text) {
  const Command* c = FindCommandRow(text.substr(0, text.find(' ')));
  return c && c->may_wait;
}

// A write that failed ends the run: the file is given up, nothing more goes into it.
[[noreturn]] void Failed(int err) {
  std::FILE* f = trace_file;
  trace_file = nullptr;
  tracing = false;
  std::fclose(f);
  std::fprintf(stderr, "rgs: cannot write %s: %s\n", trace_name.c_str(), std::strerror(err));
  HostExit(5);
}

void Check(int written) {
  if (written < 0) Failed(errno);
}

void Flush() {
  if (std::fflush(trace_file) != 0) Failed(errno);
  last_flush_ns = host.now_ns();
}

}  // namespace

bool tracing = false;

void TraceOpen(std::FILE* file, const char* name) {
  trace_file = file;
  trace_name = name;
  setvbuf(trace_file, nullptr, _IOFBF, 1 << 16);
  last_flush_ns = host.now_ns();
  tracing = true;
}

void TraceFinish() {
  if (!trace_file) return;
  Flush();
  std::FILE* f = trace_file;
  trace_file = nullptr;
  tracing = false;
  if (std::fclose(f) != 0) {
    std::fprintf(stderr, "rgs: cannot write %s: %s\n", trace_name.c_str(), std::strerror(errno));
    HostExit(5);
  }
}

void TraceStatement(long line, std::string_view text, std::string_view raw) {
  if (!trace_file) return;
  // Normalising only upper-cases the first word, which keeps its length, and removes the
  // blanks before it.
  size_t first = text.find(' ');
  if (first == std::string_view::npos) first = text.size();
  std::string_view word = text.substr(0, first);
  size_t lead = raw.find_first_not_of(' ');
  if (lead != std::string_view::npos && raw.size() - lead >= first) word = raw.substr(lead, first);
  Check(std::fprintf(trace_file, "%ld: %.*s%.*s\n", line, static_cast<int>(word.size()), word.data(),
                     static_cast<int>(text.size() - first), text.data() + first));
  if (MayWait(text) || host.now_ns() - last_flush_ns > 100 * 1000 * 1000) Flush();
}

void TraceJump(std::string_view marker, std::string_view label, long line) {
  if (!trace_file) return;
  if (line > 0)
    Check(std::fprintf(trace_file, "jump to %.*s%.*s at line %ld\n", static_cast<int>(marker.size()),
                       marker.data(), static_cast<int>(label.size()), label.data(), line));
  else
    Check(std::fprintf(trace_file, "jump to %.*s%.*s: not found, restarting\n",
                       static_cast<int>(marker.size()), marker.data(), static_cast<int>(label.size()),
                       label.data()));
}

void TraceError(int code) {
  if (!trace_file) return;
  Check(std::fprintf(trace_file, "error %d\n", code));
  Flush();
}
