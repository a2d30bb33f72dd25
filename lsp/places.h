// What stands at a place of a script line: its word, its marker, the jumps that land on a marker line.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "diagnostics/checker.h"
#include "lsp/document.h"

// The word at a column of a line: its number from 1 and its characters. A column in the
// blanks before a word, or past the last one, is in no word: `word` is then the number
// the next word would get.
struct WordPlace {
  size_t word = 1;
  Span span{0, 0};
  bool inside = false;  // the column is in the word or just after its last character
};
WordPlace WordAt(const CheckLine& line, uint32_t column);

// A line that jumps may look for: its marker word, rule and label, where the label stands.
struct MarkerInfo {
  std::string_view marker, label;
  MatchRule rule;
  Span label_span;
};
bool MarkerAt(const CheckLine& line, MarkerInfo& info);

// The lines whose jumps land on line m, in order.
std::vector<size_t> JumpsLandingOn(const Checker& check, size_t m);

// The marker line a place is about: the marker line itself, or the one a jump on the
// place's line lands on; false when there is none.
bool TargetMarker(const Checker& check, ScriptPlace place, size_t& m);
