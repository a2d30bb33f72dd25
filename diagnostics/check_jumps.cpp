// The checker's jump findings: labels no search finds and the near miss meant, shadowed markers, an unreachable STOP.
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

// The search a jump statement makes: marker word, label, rule; false when it makes none.
bool SearchOf(const CheckLine& line, std::string_view& marker, std::string_view& label, MatchRule& rule) {
  if (!Jumps(line.cmd)) return false;
  const Jump& jump = line.cmd->jump;
  // A statement short of operands raises error 5 before it searches.
  if (line.words.size() < jump.label_word || line.words.size() < line.cmd->shape.words) return false;
  marker = jump.marker;
  label = line.words[jump.label_word - 1u];
  rule = jump.rule;
  return true;
}

}  // namespace

const std::vector<size_t>* Checker::Matches(std::string_view marker, std::string_view label, MatchRule rule) const {
  const auto& index = rule == MatchRule::kWholeLine ? whole : five;
  auto it = index.find(std::string(marker) + std::string(label));
  return it == index.end() ? nullptr : &it->second;
}

// 1-based number of the first line that matches, 0 when none does.
size_t Checker::FindMarker(std::string_view marker, std::string_view label, MatchRule rule) const {
  const std::vector<size_t>* matching = Matches(marker, label, rule);
  return matching ? matching->front() + 1 : 0;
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
    const CheckLine& line = lines[i];
    std::string_view marker, label;
    MatchRule rule;
    if (!SearchOf(line, marker, label, rule)) continue;
    std::string command_word = line.words[0];
    int label_word = line.cmd->jump.label_word - 1;
    if (rule == MatchRule::kFirstFive && label.size() > 2) {
      Add(i, "NEXT label " + Quoted(label) +
                 " can never match a FOR line: a loop label has one or two characters",
          label_word);
      continue;
    }
    if (FindMarker(marker, label, rule)) {
      searched.insert({std::string(marker), std::string(label), rule});
      continue;
    }
    std::string key = std::string(marker) + std::string(label);
    auto hint = hints.find(key);
    if (hint == hints.end()) hint = hints.emplace(key, NearMiss(marker, label, rule)).first;
    Add(i, command_word + " label " + Quoted(label) + " has no line " + std::string(marker) + Plain(label) +
               hint->second, label_word);
  }
  // Later marker lines for a label that is searched for are never reached by a search.
  for (const auto& [marker, label, rule] : searched) {
    const std::vector<size_t>& matching = *Matches(marker, label, rule);
    size_t first = matching.front() + 1;
    for (size_t k = 1; k < matching.size(); ++k) {
      size_t i = matching[k];
      if (rule == MatchRule::kFirstFive)
        Add(i, "this FOR line also matches NEXT label " + Quoted(label) + ", which always goes back to line " +
                   std::to_string(first), 0);
      else
        Add(i, "duplicate marker line " + marker + Plain(label) + ": every jump to it goes to line " +
                   std::to_string(first), 0);
    }
  }
}

// Walks every path the statement cycle can take from the first line; a finding when
// none reaches STOP.
void Checker::CheckStop() {
  size_t n = lines.size();
  size_t first_stop = n;
  for (size_t i = 0; i < n && first_stop == n; ++i)
    if (lines[i].cmd && lines[i].cmd->flow == Flow::kEnd) first_stop = i;
  if (first_stop == n) {
    found.push_back({static_cast<long>(std::max<size_t>(n, 1)),
                     "the script has no STOP line: the run ends in error 62 or never ends", -1});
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
    const CheckLine& line = lines[i];
    if (line.cmd && line.cmd->flow == Flow::kEnd) return;
    std::string_view marker, label;
    MatchRule rule;
    bool fall = true, jump = false;
    // A statement short of operands raises error 5 and the run goes on with the next line.
    if (SearchOf(line, marker, label, rule)) {
      bool named = RegisterWordOf(line) >= 0;
      switch (line.cmd->flow) {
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
