// The checker's working state: the script's lines as the cycle reads them, their marker lines, the paths between them, the findings so far.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/commands.h"
#include "core/script_text.h"
#include "diagnostics/check.h"

// True for a row that searches for a marker line.
inline bool Jumps(const Command* c) { return c && !c->jump.marker.empty(); }

// What a jump statement's label search looks for.
struct Search {
  std::string_view marker;  // the marker word of its row
  std::string_view label;   // its label word
  MatchRule rule;
  size_t word;              // the label's word number, from 1
};

// A jump's landing when the statement makes no search (no jump, or short of operands),
// and when its search finds no marker line.
constexpr int32_t kNoSearch = -2, kNotFound = -1;

// One line of the script as the checker sees it.
struct CheckLine {
  std::string raw;                // as read from the file, the line end dropped
  std::string text;               // normalised, as the cycle runs it
  std::vector<std::string> words; // the text split at blanks; word 1 of an empty line is empty
  const Command* cmd = nullptr;   // the row its first word selects
  bool too_long = false;          // reading it raises error 15, so it is never run
  int32_t lands = kNoSearch;      // a jump: the index of the marker line its search finds
};

struct Checker {
  std::vector<CheckLine> lines;
  std::vector<LineSpan> in_bytes;  // where each line stands in the file's bytes
  std::vector<Finding> found;
  ScriptFormat format;
  bool regular = true;  // a regular file, not a FIFO or a device

  // The lines by what each match rule compares of them (MarkerPart): the candidates of a
  // search, in line order.
  std::unordered_map<std::string, std::vector<size_t>> whole, five;

  // Lines that look like a marker line but miss it, keyed by what they would match with
  // blanks dropped and letters in lower case; built once, on the first unfound label.
  std::unordered_map<std::string, size_t> loose_whole, loose_for;
  bool loose_built = false;

  // The nearest command word of each unknown word met, worked out once a word.
  std::unordered_map<std::string, std::string_view> nearest_words;

  // The lines the statement cycle can run, every test taken both ways; the entry past
  // the last line stands for the end of the script.
  std::vector<bool> reach;

  void Add(size_t index, std::string text, Severity severity, std::string_view code, int word = -1) {
    found.push_back({static_cast<long>(index + 1), std::move(text), word, severity, code, 0, {}});
  }

  // Reading and the text's format (check.cpp).
  void ReadLines(std::string_view bytes);
  void CheckText();
  void Run(std::string_view bytes);

  // Each statement on its own (check_statements.cpp).
  void CheckCommandWord(size_t i);
  void CheckOperands(size_t i);
  void CheckAlwaysFails(size_t i);

  // Labels and the paths between lines (check_jumps.cpp).
  const std::vector<size_t>* Candidates(std::string_view marker, std::string_view label, MatchRule rule) const;
  // The index of the first line MarkerMatches, kNotFound when none does.
  int32_t FindMarker(std::string_view marker, std::string_view label, MatchRule rule) const;
  void BuildLoose();
  std::string NearMiss(std::string_view marker, std::string_view label, MatchRule rule);
  void CheckLabels();
  void Walk();
  void CheckStop();
  void CheckUnreachable();
  void CheckUnusedMarkers();
};

// The search a jump statement makes, false when it makes none: no jump, or a statement
// short of operands, which raises error 5 before it searches.
bool SearchOf(const CheckLine& line, Search& search);

// Where the k-th word of a line (from 1) stands in the raw line, [from, to): the words
// are the runs of non-blanks, as normalising leaves them. Past the last word: the end.
struct Span {
  uint32_t from, to;
};
Span WordSpan(std::string_view raw, size_t k);

// The marker word a line begins with, and the rule its label is compared by, for a line
// that jumps may look for; false for any other line. A FOR line's label is in the first
// five characters.
bool MarkerLineOf(std::string_view raw, std::string_view& marker, MatchRule& rule);
// The label of a marker line as the search compares it, and where it stands in the line.
std::string_view MarkerLabel(std::string_view raw, std::string_view marker, MatchRule rule, Span* where = nullptr);

// A word as it appears in a finding: in double quotes, control and high bytes escaped,
// a very long word cut short.
std::string Quoted(std::string_view word);
// The same without the quotes.
std::string Plain(std::string_view word);

// The register that the first register word of a statement names, -1 for none; the
// word that a test or a loop needs to name a register.
int RegisterWordOf(const CheckLine& line);
