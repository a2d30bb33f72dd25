// Looking commands up in the table, and the table's own rules checked as it is compiled.
#include "core/commands.h"
#include "core/decoded_line.h"

namespace {

using command_table::kPrefixRow;

// Every row but the prefix row is compared whole, so the order of comparison decides
// nothing as long as no other word begins with the prefix and no word is listed twice.
constexpr bool WordsAreDistinct() {
  for (const Command& a : kCommandTable) {
    if (&a != &kPrefixRow && kPrefixRow.word == a.word.substr(0, kPrefixRow.word.size())) return false;
    for (const Command& b : kCommandTable)
      if (&a != &b && (a.word == b.word || a.handler == b.handler)) return false;
  }
  return true;
}
static_assert(WordsAreDistinct(), "a command word or handler is listed twice, or shadowed by the prefix row");

// A jumping row names the word its label is in, and only jumping rows have a marker.
constexpr bool JumpsAreWhole() {
  for (const Command& c : kCommandTable) {
    bool jumps = c.flow == Flow::kGoto || c.flow == Flow::kTest || c.flow == Flow::kLoop;
    if (jumps != !c.jump.marker.empty()) return false;
    if (jumps && (c.jump.label_word < 2 || c.jump.label_word > 4 ||
                  c.shape.operand[c.jump.label_word - 2] != Operand::kLabel))
      return false;
    if (c.shape.words < 1 || c.shape.words > 4) return false;
  }
  return true;
}
static_assert(JumpsAreWhole(), "a jump's label word is not a label operand");

}  // namespace

const Command* FindCommandRow(std::string_view word) {
  for (const Command& c : kCommandTable)
    if (CommandMatches(c, word)) return &c;
  return nullptr;
}

Handler FindCommand(std::string_view word) {
  const Command* c = FindCommandRow(word);
  return c ? c->handler : nullptr;
}

Handler DecodedHandler(Handler general, DecodedLine& code) {
  code.prepared = 0;
  for (const Command& c : kCommandTable) {
    if (c.handler != general) continue;
    if (c.prepare) {
      if (Handler h = c.prepare(code)) {
        for (size_t i = 0; i < kPreparedForms.size(); ++i)
          if (kPreparedForms[i] == h) code.prepared = static_cast<uint8_t>(i + 1);
        return h;
      }
    }
    break;
  }
  return general;
}
