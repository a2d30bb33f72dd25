// The static checker: the script's lines read as the statement cycle would read them, then
// checked for line feeds and UTF-8 text the reading does not take as such, unknown words, labels no search can find, shadowed markers, register words
// that select nothing, missing operands and a STOP that no path reaches.
#include "diagnostics/check.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "control/label_search.h"
#include "core/commands.h"
#include "core/cycle.h"
#include "core/error.h"
#include "core/number_reader.h"
#include "core/script_text.h"
#include "core/state.h"
#include "core/words.h"
#include "platform/files.h"

namespace {

// True for a row that searches for a marker line.
bool Jumps(const Command* c) { return c && !c->jump.marker.empty(); }

struct Line {
  std::string raw;
  std::string text;  // normalised
  std::vector<std::string> words;
  const Command* cmd = nullptr;  // the row its first word selects
  bool too_long = false;
};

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

// A word as it appears in a finding: in double quotes, control and high bytes escaped,
// a very long word cut short.
std::string Quoted(std::string_view w) {
  constexpr size_t kShown = 60;
  bool cut = w.size() > kShown;
  if (cut) w = w.substr(0, kShown);
  std::string q = "\"";
  for (unsigned char c : w) {
    if (c == '\t') {
      q += "\\t";
    } else if (c < 32 || c >= 127 || c == '"' || c == '\\') {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      q += buf;
    } else {
      q += static_cast<char>(c);
    }
  }
  return q + (cut ? "...\"" : "\"");
}

std::string Plain(std::string_view w) {
  std::string q = Quoted(w);
  return q.substr(1, q.size() - 2);
}

size_t Distance(std::string_view a, std::string_view b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diag = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diag = up;
    }
  }
  return row[b.size()];
}

// The command word closest to `word` by edits; the earlier row wins a tie.
std::string_view Nearest(std::string_view word) {
  std::string_view best;
  size_t best_d = SIZE_MAX;
  for (const Command& c : kCommandTable) {
    size_t d = Distance(word, c.word);
    if (d < best_d) best = c.word, best_d = d;
  }
  return best;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// The first word of a remark: no letter or digit in it, or REM. The cycle ignores such
// lines like any unknown word, and scripts use them as comments.
bool IsRemark(std::string_view word) {
  if (word == "REM") return true;
  for (char c : word)
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return false;
  return true;
}

struct Checker {
  std::vector<Line> lines;
  std::vector<Finding> found;
  ScriptFormat format;
  bool regular = true;  // a regular file, not a FIFO or a device

  void Add(size_t index, std::string text) { found.push_back({static_cast<long>(index + 1), std::move(text)}); }

  // The lines each search rule matches, by marker word and label: the whole raw line,
  // and its first five characters without trailing blanks.
  std::unordered_map<std::string, std::vector<size_t>> whole, five;

  const std::vector<size_t>* Matches(std::string_view marker, std::string_view label, MatchRule rule) const {
    const auto& index = rule == MatchRule::kWholeLine ? whole : five;
    auto it = index.find(std::string(marker) + std::string(label));
    return it == index.end() ? nullptr : &it->second;
  }

  // 1-based number of the first line that matches, 0 when none does.
  size_t FindMarker(std::string_view marker, std::string_view label, MatchRule rule) const {
    const std::vector<size_t>* m = Matches(marker, label, rule);
    return m ? m->front() + 1 : 0;
  }

  // Lines that look like a marker line but miss it, keyed by what they would match with
  // blanks dropped and letters in lower case; built once, on the first unfound label.
  std::unordered_map<std::string, size_t> loose_whole, loose_for;
  bool loose_built = false;

  static std::string LowerCase(std::string_view s) {
    std::string out;
    for (char c : s) out += Lower(c);
    return out;
  }

  // The first word of a raw line after its leading blanks.
  static std::string_view FirstRawWord(std::string_view raw) {
    size_t start = raw.find_first_not_of(' ');
    if (start == std::string_view::npos) return raw.substr(raw.size());
    std::string_view w = raw.substr(start);
    return w.substr(0, w.find(' '));
  }

  void BuildLoose() {
    loose_built = true;
    for (size_t i = 0; i < lines.size(); ++i) {
      std::string joined;
      for (char c : lines[i].raw)
        if (c != ' ') joined += Lower(c);
      loose_whole.emplace(joined, i);
      if (lines[i].cmd == &command_table::kPrefixRow) loose_for.emplace(LowerCase(FirstRawWord(lines[i].raw)), i);
    }
  }

  // Why a line that looks like the wanted marker is not found by the search, or "".
  std::string NearMiss(std::string_view marker, std::string_view label, MatchRule rule) {
    if (!loose_built) BuildLoose();
    std::string want = LowerCase(std::string(marker) + std::string(label));
    const auto& index = rule == MatchRule::kWholeLine ? loose_whole : loose_for;
    auto it = index.find(want);
    if (it == index.end()) return "";
    std::string_view raw = lines[it->second].raw;
    std::string where = "; line " + std::to_string(it->second + 1) + " ";
    if (rule == MatchRule::kWholeLine) {
      std::string_view core = TrimBlanks(raw);
      if (core.find(' ') != std::string_view::npos) return where + "has a blank between the marker word and the label";
      if (core.size() != raw.size()) return where + "has blanks around it, which a marker line may not have";
      return where + "is " + Plain(raw) + ": labels and marker words are case-sensitive";
    }
    // A FOR line the search misses although it runs as a FOR statement.
    std::string_view first = FirstRawWord(raw);
    if (first.data() != raw.data()) return where + "is indented, so NEXT cannot find it";
    if (first.substr(0, marker.size()) != marker) return where + "does not write FOR in capitals, so NEXT cannot find it";
    return where + "spells the label " + Quoted(first.substr(marker.size())) + ": labels are case-sensitive";
  }

  void ReadLines(std::string_view bytes) {
    format = regular ? FormatOf(bytes) : kStreamFormat;
    for (std::string& raw : ScriptLines(bytes, regular)) {
      Line l;
      l.too_long = raw.size() > kMaxString;
      if (!l.too_long) {
        l.text = raw;
        Normalise(l.text);
        l.words = Split(l.text);
        l.cmd = FindCommandRow(l.words[0]);
      } else {
        l.words.emplace_back();
      }
      l.raw = std::move(raw);
      size_t i = lines.size();
      whole[l.raw].push_back(i);
      five[std::string(FirstFive(l.raw))].push_back(i);
      lines.push_back(std::move(l));
    }
  }

  void CheckCommandWord(size_t i) {
    const Line& l = lines[i];
    const std::string& w = l.words[0];
    if (l.cmd || w.empty() || IsRemark(w)) return;
    // A shebang line lets the system run the script; the cycle skips it as an unknown word.
    if (i == 0 && l.raw.rfind("#!", 0) == 0) return;
    // Marker lines are skipped by the cycle on purpose.
    for (const Command& c : kCommandTable)
      if (Jumps(&c) && w.rfind(c.jump.marker, 0) == 0) return;
    std::string bare;
    for (char c : w)
      if (c != '\t') bare += c;
    if (bare != w && FindCommand(bare)) {
      Add(i, "command word " + Quoted(w) + " holds a tab, which is part of the word: the line is ignored");
      return;
    }
    Add(i, "unknown command word " + Quoted(w) + " (nearest: " + std::string(Nearest(bare)) +
               "); the line is ignored");
  }

  void CheckOperands(size_t i) {
    const Line& l = lines[i];
    if (!l.cmd) return;
    const Shape& s = l.cmd->shape;
    std::string name(l.cmd->word);
    int have = static_cast<int>(l.words.size());
    if (have < s.words)
      Add(i, name + " needs " + std::to_string(s.words - 1) + " operand" + (s.words == 2 ? "" : "s") +
                 ": word " + std::to_string(have + 1) + " is missing (error 5)");
    for (int k = 0; k < 3 && k + 1 < have; ++k) {
      const std::string& w = l.words[static_cast<size_t>(k) + 1];
      std::string what;
      switch (s.operand[k]) {
        case Operand::kNumReg:
          if (NumRegOf(w) < 0) what = "no numeric register";
          break;
        case Operand::kStrReg:
          if (StrRegOf(w) < 0) what = "no string register";
          break;
        case Operand::kAnyReg:
          if (NumRegOf(w) < 0 && StrRegOf(w) < 0) what = "no register";
          break;
        case Operand::kIfReg:
          if (IfRegisterOf(w) < 0) what = "no register (IF reads it as a number: 1 to 10, or 0)";
          break;
        case Operand::kUnused: case Operand::kNumber: case Operand::kText: case Operand::kLabel:
          break;
      }
      if (!what.empty()) Add(i, name + ": " + Quoted(w) + " names " + what);
    }
  }

  // The register that the first register word of a statement names, -1 for none; the
  // word that a test or a loop needs to name a register.
  static int RegisterWordOf(const Line& l) {
    const Shape& s = l.cmd->shape;
    for (size_t k = 0; k < 3 && k + 1 < l.words.size(); ++k) {
      const std::string& w = l.words[k + 1];
      switch (s.operand[k]) {
        case Operand::kNumReg: return NumRegOf(w);
        case Operand::kStrReg: return StrRegOf(w);
        case Operand::kAnyReg: return NumRegOf(w) >= 0 ? NumRegOf(w) : StrRegOf(w);
        case Operand::kIfReg: return IfRegisterOf(w);
        default: break;
      }
    }
    return -1;
  }

  // IF's register word, read as a number: the register it selects, or -1.
  static int IfRegisterOf(std::string_view w) {
    try {
      return NumRegByNumber(ReadNumber(w));
    } catch (const RunError&) {
      return -1;
    }
  }

  // The search a jump statement makes: marker word, label, rule; false when it makes none.
  bool SearchOf(const Line& l, std::string_view& marker, std::string_view& label, MatchRule& rule) const {
    if (!Jumps(l.cmd)) return false;
    const Jump& j = l.cmd->jump;
    // A statement short of operands raises error 5 before it searches.
    if (l.words.size() < j.label_word || l.words.size() < l.cmd->shape.words) return false;
    marker = j.marker;
    label = l.words[j.label_word - 1u];
    rule = j.rule;
    return true;
  }

  void CheckLabels() {
    std::set<std::tuple<std::string, std::string, MatchRule>> searched;  // labels whose marker line exists
    std::unordered_map<std::string, std::string> hints;      // near misses, worked out once a label
    for (size_t i = 0; i < lines.size(); ++i) {
      const Line& l = lines[i];
      std::string_view marker, label;
      MatchRule rule;
      if (!SearchOf(l, marker, label, rule)) continue;
      std::string cmd = l.words[0];
      if (rule == MatchRule::kFirstFive && label.size() > 2) {
        Add(i, "NEXT label " + Quoted(label) +
                   " can never match a FOR line: a loop label has one or two characters");
        continue;
      }
      if (FindMarker(marker, label, rule)) {
        searched.insert({std::string(marker), std::string(label), rule});
        continue;
      }
      std::string key = std::string(marker) + std::string(label);
      auto hint = hints.find(key);
      if (hint == hints.end()) hint = hints.emplace(key, NearMiss(marker, label, rule)).first;
      Add(i, cmd + " label " + Quoted(label) + " has no line " + std::string(marker) + Plain(label) + hint->second);
    }
    // Later marker lines for a label that is searched for are never reached by a search.
    for (const auto& [marker, label, rule] : searched) {
      const std::vector<size_t>& m = *Matches(marker, label, rule);
      size_t first = m.front() + 1;
      for (size_t k = 1; k < m.size(); ++k) {
        size_t i = m[k];
        if (rule == MatchRule::kFirstFive)
          Add(i, "this FOR line also matches NEXT label " + Quoted(label) + ", which always goes back to line " +
                     std::to_string(first));
        else
          Add(i, "duplicate marker line " + marker + Plain(label) + ": every jump to it goes to line " +
                     std::to_string(first));
      }
    }
  }

  // Walks every path the statement cycle can take from the first line; a finding when
  // none reaches STOP.
  void CheckStop() {
    size_t n = lines.size();
    size_t first_stop = n;
    for (size_t i = 0; i < n && first_stop == n; ++i)
      if (lines[i].cmd && lines[i].cmd->flow == Flow::kEnd) first_stop = i;
    if (first_stop == n) {
      found.push_back({static_cast<long>(std::max<size_t>(n, 1)),
                       "the script has no STOP line: the run ends in error 62 or never ends"});
      return;
    }
    std::vector<bool> seen(n + 1);
    std::vector<size_t> todo = {0};
    auto go = [&](size_t next) {
      if (!seen[next]) seen[next] = true, todo.push_back(next);
    };
    seen[0] = true;
    while (!todo.empty()) {
      size_t i = todo.back();
      todo.pop_back();
      if (i == n) continue;  // past the end: error 62 at every read
      const Line& l = lines[i];
      if (l.cmd && l.cmd->flow == Flow::kEnd) return;
      std::string_view marker, label;
      MatchRule rule;
      bool fall = true, jump = false;
      // A statement short of operands raises error 5 and the run goes on with the next line.
      if (SearchOf(l, marker, label, rule)) {
        bool named = RegisterWordOf(l) >= 0;
        switch (l.cmd->flow) {
          case Flow::kGoto: fall = false, jump = true; break;
          case Flow::kTest: jump = named; break;
          case Flow::kLoop: jump = true, fall = named; break;
          case Flow::kNext: case Flow::kEnd: break;
        }
      }
      if (fall) go(i + 1);
      if (jump) go(FindMarker(marker, label, rule));  // the line after the marker, or line 1
    }
    Add(first_stop, "STOP cannot be reached from the first line");
  }

  // Line ends and text the reading takes otherwise than an editor shows them.
  void CheckText() {
    for (size_t i = 0; i < lines.size(); ++i)
      if (format.line_end == '\r' && lines[i].raw.find('\n') != std::string::npos)
        Add(i, "line feed inside the line: in a file with carriage returns only a CR ends a line "
               "(a line added with echo?)");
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
                   ": each UTF-8 character shows as two or more characters");
  }

  void Run(std::string_view bytes) {
    ReadLines(bytes);
    CheckText();
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].too_long) {
        Add(i, "the line is longer than " + std::to_string(kMaxString) + " characters: reading it raises error 15");
        continue;
      }
      CheckCommandWord(i);
      CheckOperands(i);
    }
    CheckLabels();
    CheckStop();
    std::stable_sort(found.begin(), found.end(), [](const Finding& a, const Finding& b) { return a.line < b.line; });
  }
};

}  // namespace

std::vector<std::string> ScriptLines(std::string_view bytes, bool regular) {
  std::string text;
  std::vector<LineSpan> spans;
  SplitScript(bytes, regular ? FormatOf(bytes) : kStreamFormat, text, spans);
  std::vector<std::string> lines;
  lines.reserve(spans.size());
  for (const LineSpan& s : spans) lines.emplace_back(text, s.start, s.size);
  return lines;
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
    int fd = FileOpen(path, &path);
    regular = FileRegularSize(fd) >= 0;
    char buf[65536];
    try {
      while (size_t n = FileRead(fd, buf, sizeof buf)) {
        const void* z = std::memchr(buf, 26, n);
        bytes.append(buf, z ? static_cast<size_t>(static_cast<const char*>(z) - buf) : n);
        if (z) break;
        if (bytes.size() > kCheckLimit) {
          FileClose(fd);
          std::fprintf(stderr, "rgs: cannot check %s: longer than %zu MiB\n", path.c_str(), kCheckLimit >> 20);
          return 2;
        }
      }
    } catch (const RunError&) {
      FileClose(fd);
      throw;
    }
    FileClose(fd);
  } catch (const RunError& e) {
    std::fprintf(stderr, "rgs: cannot read %s (error %d)\n", path.c_str(), e.code);
    return 2;
  }
  std::vector<Finding> found = CheckScript(bytes, regular);
  for (const Finding& f : found) std::printf("%s:%ld: %s\n", path.c_str(), f.line, f.text.c_str());
  return found.empty() ? 0 : 1;
}

}  // namespace

int RunCheck(const std::vector<std::string>& names) {
  int status = 0;
  for (const std::string& name : names) status = std::max(status, CheckOne(name));
  return status;
}
