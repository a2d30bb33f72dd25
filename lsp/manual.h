// The command reference of rgs-script(7), read from the page itself for the editor's hover and completion.
#pragma once
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/commands.h"

// The page's troff source, compiled into the program from doc/rgs-script.7
// (cmake/script_manual.cpp.in), so that the editor shows what `man rgs-script` shows.
extern const std::string_view kScriptManual;

// One tagged paragraph of the page's COMMANDS section.
struct ManualEntry {
  std::string synopsis;  // its heading as plain text: "SET r v", "SINE r, COSINE r, TANGENT r"
  std::string text;      // what follows it, as Markdown: paragraphs, lists, examples in fences
};

struct Manual {
  std::vector<ManualEntry> entries;
  std::unordered_map<std::string, size_t> by_word;  // each command word its heading names
  std::string general;  // the section's words on the errors every command shares, as Markdown
};

// Reads the COMMANDS section of a page in the man macros.
Manual ParseManual(std::string_view troff);
// The page compiled in, read once.
const Manual& ScriptManual();

// The entry that documents a command, or nullptr.
const ManualEntry* ManualEntryFor(const Manual& manual, const Command& c);
// The operand names of a command in its entry's heading, in order: "r", "v" for SET;
// "label", "r", "start", "end" for FOR, whose label is glued to the word. Empty without
// an entry.
std::vector<std::string> ManualOperands(const Manual& manual, const Command& c);

// Troff text as Markdown: escapes decoded, bold and italic as ** and *, Markdown's own
// characters escaped. For one line of running text.
std::string TroffInline(std::string_view line);
