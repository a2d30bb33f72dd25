// GETSTR, GETNUM and GETKEY: a prompt, then a typed line or one key into a register.
#include <string>
#include <string_view>
#include <utility>

#include "console/console.h"
#include "console/keyboard.h"
#include "console/number_field.h"
#include "core/commands.h"
#include "core/state.h"
#include "core/words.h"
#include "numeric/rounding.h"
#include "contract/host.h"

namespace {

// The prompt is read before word 2 is taken, so it has no appended blank; it is
// copied because taking word 2 changes the statement text.
std::string Prompt() { return std::string(TextFrom(10)); }

// Prompt, "? ", the typed line, and the new line after it.
std::string AskLine(std::string_view prompt) {
  PrintText(prompt);
  PutChar('?');
  PutChar(' ');
  std::string line = ReadLine();
  NewLine();
  return line;
}

}  // namespace

void CmdGetstr() {
  std::string prompt = Prompt();
  int r = StrRegOf(WordOf(2));
  std::string text = TextField(AskLine(prompt));
  if (r >= 0) reg.str[r] = std::move(text);
}

// The answer is rounded before the register word is looked at, so an answer beyond
// the single range is error 6 even when nothing would be stored.
void CmdGetnum() {
  std::string prompt = Prompt();
  int r = NumRegOf(WordOf(2));
  float v = StoreSingle(NumberField(AskLine(prompt)));
  if (r >= 0) reg.num[r] = v;
}

// One key, not echoed, with the cursor hidden; a string register gets its key text,
// a numeric register its character code (0 for a key without one).
void CmdGetkey() {
  std::string prompt = Prompt();
  std::string_view w2 = WordOf(2);
  int s = StrRegOf(w2);
  int n = NumRegOf(w2);
  PrintText(prompt);
  // A key typed ahead is taken at once; otherwise the next key is waited for (rather
  // than asked for again and again).
  std::string key = PollKey();
  if (key.empty()) key = KeyText(WaitKey());
  NewLine();
  if (s >= 0) reg.str[s] = key;
  if (n >= 0) reg.num[n] = static_cast<float>(static_cast<uint8_t>(key[0]));
}
