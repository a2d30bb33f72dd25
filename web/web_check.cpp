// What the page's editor asks of the interpreter without a run: the checker's findings and the command table.
#include <emscripten.h>

#include <string>
#include <string_view>

#include "core/commands.h"
#include "diagnostics/check.h"

namespace {

std::string answer;  // the last answer, read by the page before it asks again

char RoleOf(Operand o) {
  switch (o) {
    case Operand::kNumReg: return 'N';
    case Operand::kStrReg: return 'S';
    case Operand::kAnyReg: return 'R';
    case Operand::kIfReg: return 'I';
    case Operand::kNumber: return 'V';
    case Operand::kText: return 'O';
    case Operand::kLabel: return 'L';
    case Operand::kUnused: break;
  }
  return '-';
}

}  // namespace

// The findings of the checker for a script of these bytes, read as a regular file is:
// one line each, "LINE<tab>WORD<tab>TEXT", WORD the statement's word it is about (0 the
// command word) or -1 for the whole line; a hint's TEXT begins "hint: ", as --check prints it.
extern "C" EMSCRIPTEN_KEEPALIVE const char* rgs_check(const char* bytes, int size) {
  answer.clear();
  for (const Finding& f : CheckScript(std::string_view(bytes, static_cast<size_t>(size))))
    answer += std::to_string(f.line) + '\t' + std::to_string(f.word) + '\t' +
              (f.severity == Severity::kHint ? "hint: " : "") + f.text + '\n';
  return answer.c_str();
}

// The command table as the highlighting reads it: one row a line, "WORD<tab>ROLES<tab>
// MARKER<tab>RULE". ROLES has a letter for each operand word (N numeric register, S string
// register, R either, I IF's register, V number, O text word or register, L label) and T
// when a text to the end of the line follows them; WORD ends in * for the row that takes
// every word it begins; MARKER is the marker word its jump searches for (RULE 5 when it
// compares the first five characters, W the whole line), empty when it jumps nowhere.
extern "C" EMSCRIPTEN_KEEPALIVE const char* rgs_commands() {
  answer.clear();
  for (const Command& c : kCommandTable) {
    answer += c.word;
    if (&c == &command_table::kPrefixRow) answer += '*';
    answer += '\t';
    for (int k = 0; k + 1 < c.shape.words && k < 3; ++k) answer += RoleOf(c.shape.operand[k]);
    if (c.shape.text_from) answer += 'T';
    answer += '\t';
    answer += c.jump.marker;
    answer += '\t';
    if (!c.jump.marker.empty()) answer += c.jump.rule == MatchRule::kFirstFive ? '5' : 'W';
    answer += '\n';
  }
  return answer.c_str();
}
