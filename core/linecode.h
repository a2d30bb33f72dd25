// The decoded form of a script line: pure functions of its text, worked out once.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "core/commands.h"

struct LineCode {
  static constexpr uint32_t kWords = 8;  // words kept in the table; more are found by scanning
  std::string text;        // the normalised statement, then one blank unless it ends in one
  uint32_t len = 0;                // the normalised length
  uint32_t length_with_blank = 0;  // the length of `text`, with the blank
  Handler handler = nullptr;
  uint32_t blanks = 0;  // blanks once the blank is appended: WordOf numbers wrap at blanks + 1
  uint32_t start[kWords + 1] = {}, size[kWords + 1] = {};  // words 1 .. min(blanks, kWords)
  float number[kWords + 1] = {};      // ReadNumber of each word, once asked for
  int8_t number_state[kWords + 1] = {};  // 0 not yet, 1 read, otherwise the error it raises
  // Where the label search of this statement lands: the index of the line after the
  // marker, -1 when no line matches; valid once jump_marker is set.
  const char* jump_marker = nullptr;
  int32_t jump = 0;
  // Operands of a prepared form (see DecodedHandler): a register and a value, or two registers.
  int8_t fast_reg = -1;
  int8_t fast_other_reg = -1;
  float fast_value = 0;

  std::string_view Word(uint32_t j) const { return {text.data() + start[j], size[j]}; }
};

// Decodes a raw line: normalisation, command, words.
void DecodeLine(std::string_view raw, LineCode& code);
