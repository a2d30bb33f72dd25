// The interpreter's single global objects: the register file and the statement texts.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

struct RegisterFile {
  float num[10] = {};    // numeric registers, indexed by their digit name ("0" is num[0])
  float limit[10] = {};  // loop limits, one per numeric register, written by FOR, read by NEXT
  std::string str[3];    // string registers a, b, c
};

extern RegisterFile reg;

struct DecodedLine;

// A statement text. The bytes live in storage owned by the script layer, with room for
// the one blank WordOf may append: text[len] is that blank while len < length_with_blank.
struct Statement {
  const char* text = " ";
  uint32_t len = 0;                // the current length
  uint32_t length_with_blank = 1;  // the length once the blank is appended
  DecodedLine* code = nullptr;  // the decoded form of the line, when the script is held in memory
  std::string_view view() const { return {text, len}; }
};

// The current statement after normalisation; WordOf may append one blank to it.
extern Statement StatementText;
// The statement executed before the current one, as handlers left it.
extern Statement PreviousStatement;
// The script's name after the default-extension rule; never changes once set.
extern std::string ScriptPath;
// True when ScriptPath was typed at the FILENAME? prompt: then only its first 255
// characters name the file. A SCRIPT argument names it with every byte.
extern bool ScriptPathTyped;
// The name the script file is opened by, from ScriptPath: a typed one cut to 255
// characters and written in UTF-8.
std::string ScriptFileName();

// Makes StatementText an owned copy of text (for start-up and tests).
void SetStatementText(std::string_view text);
// An owned copy of text whose current length is len (the blank room is added).
Statement OwnStatement(std::string_view text, uint32_t len);
// Moves both statement texts into owned storage, before decoded lines are dropped.
void OwnStatementTexts();

// Longest string the system holds: longer results raise error 15.
constexpr size_t kMaxString = 32750;
