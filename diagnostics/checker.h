// The checker's working state: the script's lines as the cycle reads them, their marker lines, the findings so far.
#pragma once
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/commands.h"
#include "core/script_text.h"
#include "diagnostics/check.h"

// True for a row that searches for a marker line.
inline bool Jumps(const Command* c) { return c && !c->jump.marker.empty(); }

// One line of the script as the checker sees it.
struct CheckLine {
  std::string raw;                // as read from the file, the line end dropped
  std::string text;               // normalised, as the cycle runs it
  std::vector<std::string> words; // the text split at blanks; word 1 of an empty line is empty
  const Command* cmd = nullptr;   // the row its first word selects
  bool too_long = false;          // reading it raises error 15, so it is never run
};

struct Checker {
  std::vector<CheckLine> lines;
  std::vector<Finding> found;
  ScriptFormat format;
  bool regular = true;  // a regular file, not a FIFO or a device

  // The lines each search rule matches, by marker word and label: the whole raw line,
  // and its first five characters without trailing blanks.
  std::unordered_map<std::string, std::vector<size_t>> whole, five;

  // Lines that look like a marker line but miss it, keyed by what they would match with
  // blanks dropped and letters in lower case; built once, on the first unfound label.
  std::unordered_map<std::string, size_t> loose_whole, loose_for;
  bool loose_built = false;

  void Add(size_t index, std::string text, int word = -1) {
    found.push_back({static_cast<long>(index + 1), std::move(text), word});
  }

  // Reading and the text's format (check.cpp).
  void ReadLines(std::string_view bytes);
  void CheckText();
  void Run(std::string_view bytes);

  // Each statement on its own (check_statements.cpp).
  void CheckCommandWord(size_t i);
  void CheckOperands(size_t i);

  // Labels and the paths between lines (check_jumps.cpp).
  const std::vector<size_t>* Matches(std::string_view marker, std::string_view label, MatchRule rule) const;
  size_t FindMarker(std::string_view marker, std::string_view label, MatchRule rule) const;
  void BuildLoose();
  std::string NearMiss(std::string_view marker, std::string_view label, MatchRule rule);
  void CheckLabels();
  void CheckStop();
};

// A word as it appears in a finding: in double quotes, control and high bytes escaped,
// a very long word cut short.
std::string Quoted(std::string_view word);
// The same without the quotes.
std::string Plain(std::string_view word);

// The register that the first register word of a statement names, -1 for none; the
// word that a test or a loop needs to name a register.
int RegisterWordOf(const CheckLine& line);
