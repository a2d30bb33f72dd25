// The interpreter's single global objects: the register file and the statement texts.
#pragma once
#include <string>

struct RegisterFile {
  float num[10] = {};    // numeric registers, indexed by their digit name ("0" is num[0])
  float limit[10] = {};  // loop limits, one per numeric register, written by FOR, read by NEXT
  std::string str[3];    // string registers a, b, c
};

extern RegisterFile reg;

// The current statement after normalisation; WordOf may append one blank to it.
extern std::string StatementText;
// The statement executed before the current one, as handlers left it.
extern std::string PreviousStatement;
// The script's name after the default-extension rule; never changes once set.
extern std::string ScriptPath;

// Longest string the system holds: longer results raise error 15.
constexpr size_t kMaxString = 32750;
