// The static checker's driver: each file read as the statement cycle reads it, its line ends and UTF-8 text checked.
#include "diagnostics/check.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "core/commands.h"
#include "core/cycle.h"
#include "contract/errors.h"
#include "core/script_text.h"
#include "core/state.h"
#include "diagnostics/checker.h"
#include "diagnostics/report.h"
#include "contract/host.h"

namespace {

std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> words;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    words.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (words.empty()) words.emplace_back();  // word 1 of an empty statement is empty
  return words;
}

// The lines of a file of these bytes in its format, each a string of its own.
std::vector<std::string> LinesIn(std::string_view bytes, const ScriptFormat& format,
                                 std::vector<LineSpan>* in_bytes = nullptr) {
  std::string text;
  std::vector<LineSpan> spans;
  SplitScript(bytes, format, text, spans, in_bytes);
  std::vector<std::string> lines;
  lines.reserve(spans.size());
  for (const LineSpan& span : spans) lines.emplace_back(text, span.start, span.size);
  return lines;
}

}  // namespace

void Checker::ReadLines(std::string_view bytes) {
  format = regular ? FormatOf(bytes) : kStreamFormat;
  std::vector<std::string> raws = LinesIn(bytes, format, &in_bytes);
  lines.reserve(raws.size());
  for (std::string& raw : raws) {
    CheckLine line;
    line.too_long = raw.size() > kMaxString;
    if (!line.too_long) {
      line.text = raw;
      Normalise(line.text);
      line.words = Split(line.text);
      line.cmd = FindCommandRow(line.words[0]);
    } else {
      line.words.emplace_back();
    }
    line.raw = std::move(raw);
    size_t i = lines.size();
    whole[std::string(MarkerPart(line.raw, MatchRule::kWholeLine))].push_back(i);
    five[std::string(MarkerPart(line.raw, MatchRule::kFirstFive))].push_back(i);
    lines.push_back(std::move(line));
  }
}

// Line ends and text the reading takes otherwise than an editor shows them.
void Checker::CheckText() {
  for (size_t i = 0; i < lines.size(); ++i)
    if (format.line_end == '\r' && lines[i].raw.find('\n') != std::string::npos)
      Add(i, "line feed inside the line: in a file with carriage returns only a CR ends a line "
             "(a line added with echo?)", Severity::kWarning, "line-feed-in-line");
  if (format.utf8) return;
  // In a file read as code page 437 (the lines are its bytes), UTF-8 text shows as
  // two or three characters each: name the first, and why the file is not UTF-8.
  size_t first = lines.size(), bad = lines.size();
  for (size_t i = 0; i < lines.size() && (first == lines.size() || bad == lines.size()); ++i) {
    if (first == lines.size() && FindUtf8Text(lines[i].raw) != std::string::npos) first = i;
    if (bad == lines.size() && FindNonUtf8(lines[i].raw) != std::string::npos) bad = i;
  }
  if (first == lines.size()) return;
  std::string why = !regular              ? "it is not a regular file"
                    : bad < lines.size() ? "line " + std::to_string(bad + 1) + " holds a byte that is not UTF-8"
                                         : "it is not UTF-8 throughout";
  Add(first, "the line holds UTF-8 text, but the file is read as code page 437 because " + why +
                 ": each UTF-8 character shows as two or more characters", Severity::kWarning, "utf8-as-cp437");
}

void Checker::Run(std::string_view bytes) {
  ReadLines(bytes);
  CheckText();
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].too_long) {
      Add(i, "the line is longer than " + std::to_string(kMaxString) + " characters: reading it raises error 15",
          Severity::kError, "line-too-long");
      continue;
    }
    CheckCommandWord(i);
    CheckOperands(i);
    CheckAlwaysFails(i);
  }
  CheckLabels();
  Walk();
  CheckStop();
  CheckUnreachable();
  CheckUnusedMarkers();
  std::stable_sort(found.begin(), found.end(), [](const Finding& a, const Finding& b) { return a.line < b.line; });
}

std::vector<std::string> ScriptLines(std::string_view bytes, bool regular) {
  return LinesIn(bytes, regular ? FormatOf(bytes) : kStreamFormat);
}

std::vector<Finding> CheckScript(std::string_view bytes, bool regular) {
  Checker c;
  c.regular = regular;
  c.Run(bytes);
  return std::move(c.found);
}

namespace {

// Checks one script; 2 when it cannot be read, else 1 when something is found.
int CheckOne(const std::string& name) {
  std::string path = ArgumentScriptPath(name);
  bool regular = true;
  std::string bytes;
  // Nothing after a Ctrl-Z is ever read, so reading stops there; a file with no end (a
  // device such as /dev/zero, an endless pipe) stops at this size instead of filling memory.
  constexpr size_t kCheckLimit = size_t{128} << 20;
  try {
    int fd = host.file_open(path, &path);
    regular = host.file_regular_size(fd) >= 0;
    char buf[65536];
    try {
      while (size_t n = host.file_read(fd, buf, sizeof buf)) {
        const void* z = std::memchr(buf, 26, n);
        bytes.append(buf, z ? static_cast<size_t>(static_cast<const char*>(z) - buf) : n);
        if (z) break;
        if (bytes.size() > kCheckLimit) {
          host.file_close(fd);
          std::fprintf(stderr, "rgs: cannot check %s: longer than %zu MiB\n", path.c_str(), kCheckLimit >> 20);
          return 2;
        }
      }
    } catch (const RunError&) {
      host.file_close(fd);
      throw;
    }
    host.file_close(fd);
  } catch (const RunError& e) {
    std::string why(ErrorText(e.code));
    std::fprintf(stderr, "rgs: cannot read %s%s%s (error %d)\n", path.c_str(), why.empty() ? "" : ": ",
                 why.c_str(), e.code);
    return 2;
  }
  int status = 0;
  for (const Finding& f : CheckScript(bytes, regular)) {
    bool hint = f.severity == Severity::kHint;
    std::printf("%s:%ld: %s%s\n", path.c_str(), f.line, hint ? "hint: " : "", f.text.c_str());
    if (!hint) status = 1;
  }
  return status;
}

}  // namespace

int RunCheck(const std::vector<std::string>& names) {
  int status = 0;
  for (const std::string& name : names) status = std::max(status, CheckOne(name));
  return status;
}
