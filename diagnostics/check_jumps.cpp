// The checker's jump findings: labels no search finds and the near miss meant, shadowed and unused markers, the paths to STOP, lines no path reaches.
#include <algorithm>
#include <set>
#include <tuple>

#include "diagnostics/checker.h"

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

std::string LowerCase(std::string_view s) {
  std::string out;
  for (char c : s) out += Lower(c);
  return out;
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// The first word of a raw line after its leading blanks.
std::string_view FirstRawWord(std::string_view raw) {
  size_t start = raw.find_first_not_of(' ');
  if (start == std::string_view::npos) return raw.substr(raw.size());
  std::string_view word = raw.substr(start);
  return word.substr(0, word.find(' '));
}

}  // namespace

bool SearchOf(const CheckLine& line, Search& search) {
  if (!Jumps(line.cmd)) return false;
  const Jump& jump = line.cmd->jump;
  if (line.words.size() < jump.label_word || line.words.size() < line.cmd->shape.words) return false;
  search = {jump.marker, line.words[jump.label_word - 1u], jump.rule, jump.label_word};
  return true;
}

bool MarkerLineOf(std::string_view raw, std::string_view& marker, MatchRule& rule) {
  for (const Command& c : kCommandTable) {
    if (!Jumps(&c) || MarkerPart(raw, c.jump.rule).substr(0, c.jump.marker.size()) != c.jump.marker) continue;
    marker = c.jump.marker;
    rule = c.jump.rule;
    return true;
  }
  return false;
}

std::string_view MarkerLabel(std::string_view raw, std::string_view marker, MatchRule rule, Span* where) {
  std::string_view part = MarkerPart(raw, rule);
  if (where) *where = {static_cast<uint32_t>(marker.size()), static_cast<uint32_t>(part.size())};
  return part.substr(marker.size());
}

const std::vector<size_t>* Checker::Candidates(std::string_view marker, std::string_view label, MatchRule rule) const {
  const auto& index = rule == MatchRule::kWholeLine ? whole : five;
  auto it = index.find(std::string(marker) + std::string(label));
  return it == index.end() ? nullptr : &it->second;
}

// The index holds each line under the part its rule compares, so the first candidate
// is the one the search finds; the comparison itself is the label search's own.
int32_t Checker::FindMarker(std::string_view marker, std::string_view label, MatchRule rule) const {
  if (const std::vector<size_t>* candidates = Candidates(marker, label, rule))
    for (size_t i : *candidates)
      if (MarkerMatches(lines[i].raw, marker, label, rule)) return static_cast<int32_t>(i);
  return kNotFound;
}

void Checker::BuildLoose() {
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
std::string Checker::NearMiss(std::string_view marker, std::string_view label, MatchRule rule) {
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

void Checker::CheckLabels() {
  std::set<std::tuple<std::string, std::string, MatchRule>> searched;  // labels whose marker line exists
  std::unordered_map<std::string, std::string> hints;  // near misses, worked out once a label
  for (size_t i = 0; i < lines.size(); ++i) {
    CheckLine& line = lines[i];
    Search search;
    if (!SearchOf(line, search)) continue;
    line.lands = FindMarker(search.marker, search.label, search.rule);
    int label_word = static_cast<int>(search.word) - 1;
    std::string command_word = line.words[0];
    if (search.rule == MatchRule::kFirstFive && search.label.size() > 2) {
      Add(i, "NEXT label " + Quoted(search.label) + " can never match a FOR line: a loop label has one or two characters",
          Severity::kError, "label-never-matches", label_word);
      continue;
    }
    if (line.lands != kNotFound) {
      searched.insert({std::string(search.marker), std::string(search.label), search.rule});
      continue;
    }
    std::string key = std::string(search.marker) + std::string(search.label);
    auto hint = hints.find(key);
    if (hint == hints.end()) hint = hints.emplace(key, NearMiss(search.marker, search.label, search.rule)).first;
    Add(i, command_word + " label " + Quoted(search.label) + " has no line " + std::string(search.marker) +
               Plain(search.label) + hint->second,
        Severity::kError, "label-not-found", label_word);
  }
  // Later marker lines for a label that is searched for are never reached by a search.
  for (const auto& [marker, label, rule] : searched) {
    const std::vector<size_t>& matching = *Candidates(marker, label, rule);
    size_t first = matching.front() + 1;
    for (size_t k = 1; k < matching.size(); ++k) {
      size_t i = matching[k];
      if (rule == MatchRule::kFirstFive)
        Add(i, "this FOR line also matches NEXT label " + Quoted(label) + ", which always goes back to line " +
                   std::to_string(first), Severity::kWarning, "shadowed-marker", 0);
      else
        Add(i, "duplicate marker line " + marker + Plain(label) + ": every jump to it goes to line " +
                   std::to_string(first), Severity::kWarning, "shadowed-marker", 0);
    }
  }
}

// Every path the statement cycle can take from the first line, each test taken both
// ways. A statement that raises an error goes on with the next line when the debugger
// continues; a jump goes on after its marker line, or at the first line when the search
// finds none; past the last line every read raises error 62.
void Checker::Walk() {
  size_t n = lines.size();
  reach.assign(n + 1, false);
  std::vector<size_t> todo = {0};
  reach[0] = true;
  auto go = [&](size_t next) {
    if (!reach[next]) reach[next] = true, todo.push_back(next);
  };
  while (!todo.empty()) {
    size_t i = todo.back();
    todo.pop_back();
    if (i == n) continue;
    const CheckLine& line = lines[i];
    if (line.cmd && line.cmd->flow == Flow::kEnd && !line.too_long) continue;
    bool fall = true, jump = false;
    if (line.lands != kNoSearch) {
      bool named = RegisterWordOf(line) >= 0;
      switch (line.cmd->flow) {
        case Flow::kGoto: fall = false, jump = true; break;
        case Flow::kTest: jump = named; break;
        case Flow::kLoop: jump = true, fall = named; break;
        case Flow::kNext: case Flow::kEnd: break;
      }
    }
    if (fall) go(i + 1);
    if (jump) go(line.lands == kNotFound ? 0 : static_cast<size_t>(line.lands) + 1);
  }
}

void Checker::CheckStop() {
  size_t n = lines.size();
  size_t first_stop = n;
  bool reached = false;
  for (size_t i = 0; i < n; ++i) {
    if (!lines[i].cmd || lines[i].cmd->flow != Flow::kEnd || lines[i].too_long) continue;
    if (first_stop == n) first_stop = i;
    reached = reached || reach[i];
  }
  if (first_stop == n) {
    found.push_back({static_cast<long>(std::max<size_t>(n, 1)),
                     "the script has no STOP line: the run ends in error 62 or never ends", -1, Severity::kError,
                     "no-stop", 0, {}});
  } else if (!reached) {
    Add(first_stop, "STOP cannot be reached from the first line", Severity::kError, "stop-unreachable");
  } else if (reach[n]) {
    Add(n - 1, "the run can go on past the last line, where every read raises error 62 (Input past end): "
               "end the script with STOP", Severity::kWarning, "end-without-stop");
  }
}

// Lines no path reaches, in runs: each run from its first statement to its last, since
// remarks and marker lines in between run nothing.
void Checker::CheckUnreachable() {
  size_t n = lines.size();
  auto runs = [&](size_t i) { return !reach[i] && lines[i].cmd && !lines[i].too_long; };
  // A STOP out of reach has a finding of its own.
  auto stop = [&](size_t i) { return lines[i].cmd && lines[i].cmd->flow == Flow::kEnd; };
  size_t i = 0;
  while (i < n) {
    if (reach[i]) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < n && !reach[end]) ++end;
    size_t first = i, last = end;
    while (first < end && !runs(first)) ++first;
    while (last > first && !runs(last - 1)) --last;
    bool only_stop = true;
    for (size_t k = first; k < last && only_stop; ++k) only_stop = !runs(k) || stop(k);
    if (first < last && !only_stop) {
      // The line before the run is reached and never goes on to the next line.
      const CheckLine& before = lines[i - 1];
      Flow flow = before.cmd ? before.cmd->flow : Flow::kNext;
      std::string in_line = " in line " + std::to_string(i);
      std::string why = flow == Flow::kEnd    ? "STOP" + in_line
                        : flow == Flow::kGoto ? "a GOTO" + in_line + ", which always jumps"
                        : flow == Flow::kLoop ? "a NEXT" + in_line + " whose register word names no register, so it always jumps"
                                              : "line " + std::to_string(i) + ", which never goes on to the next";
      bool one = last - first == 1;
      std::string which = one ? "this line can never run: it comes"
                              : "lines " + std::to_string(first + 1) + " to " + std::to_string(last) +
                                    " can never run: they come";
      Add(first, which + " after " + why + ", and no jump lands in between",
          Severity::kWarning, "unreachable");
      found.back().last_line = static_cast<long>(last);
    }
    i = end;
  }
}

// LBL and DO lines that no jump's search finds: section headings, or a label misspelt.
void Checker::CheckUnusedMarkers() {
  std::vector<bool> landed(lines.size());
  for (const CheckLine& line : lines)
    if (line.lands >= 0) landed[static_cast<size_t>(line.lands)] = true;
  std::vector<bool> shadowed(lines.size());
  for (const Finding& f : found)
    if (f.code == "shadowed-marker") shadowed[static_cast<size_t>(f.line - 1)] = true;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string_view marker;
    MatchRule rule;
    if (landed[i] || shadowed[i] || !MarkerLineOf(lines[i].raw, marker, rule) || rule != MatchRule::kWholeLine)
      continue;
    Add(i, "no jump lands on " + Quoted(lines[i].raw), Severity::kHint, "unused-marker", 0);
  }
}
