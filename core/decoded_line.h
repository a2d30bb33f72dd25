// The decoded form of a script line: pure functions of its text, worked out once.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/commands.h"

// What the number reader made of a word of the line, once it was asked to.
enum class NumberRead : uint8_t {
  kNotYet,    // not asked for yet
  kRead,      // `number` holds its value
  kTooLarge,  // it raises error 6, as every reading of it will
};

struct DecodedLine {
  static constexpr uint32_t kWords = 8;  // words kept in the table; more are found by scanning
  std::string text;        // the normalised statement, then one blank unless it ends in one
  uint32_t len = 0;                // the normalised length
  uint32_t length_with_blank = 0;  // the length of `text`, with the blank
  Handler handler = nullptr;
  uint8_t prepared = 0;  // 1 + the index of `handler` in kPreparedForms, or 0 for none
  bool may_wait = false;  // its command's table row says it may stand still
  uint32_t blanks = 0;  // blanks once the blank is appended: WordOf numbers wrap at blanks + 1
  uint32_t start[kWords + 1] = {}, size[kWords + 1] = {};  // words 1 .. min(blanks, kWords)
  float number[kWords + 1] = {};      // ReadNumber of each word, once asked for
  NumberRead number_read[kWords + 1] = {};
  // Where the label search of this statement lands, once it has searched: the index of
  // the line after its marker line, -1 when no line matches. A line is one command, which
  // always searches for its own marker and label, so nothing else keys it.
  std::optional<int32_t> landing;
  // Operands of a prepared form (see DecodedHandler): a register and a value, or two registers.
  int8_t fast_reg = -1;
  int8_t fast_other_reg = -1;
  float fast_value = 0;

  std::string_view Word(uint32_t j) const { return {text.data() + start[j], size[j]}; }
};

// Decodes a raw line: normalisation, command, words.
void DecodeLine(std::string_view raw, DecodedLine& code);
