// Storage for the interpreter's global objects, and owned copies of statement texts.
#include "core/state.h"

#include "core/decoded_line.h"
#include "contract/cp437.h"

RegisterFile reg;
Statement StatementText;
Statement PreviousStatement;
std::string ScriptPath;
bool ScriptPathTyped = false;

std::string ScriptFileName() {
  if (!ScriptPathTyped) return ScriptPath;
  // A typed name is code page 437 text, and the host names its files in UTF-8: each
  // code from 128 up becomes the character the screen shows for it, so a name typed
  // as it is listed opens that file.
  std::string name;
  for (char ch : std::string_view(ScriptPath).substr(0, 255)) {
    auto code = static_cast<uint8_t>(ch);
    if (code < 0x80) {
      name.push_back(ch);
    } else if (code == 255) {
      name.append("\xC2\xA0");  // shown as a blank, typed as the no-break space
    } else {
      AppendGlyph(name, code);
    }
  }
  return name;
}

namespace {

// Texts read without a decoded line live here; one buffer is always free of both
// statement texts, so a new text never overwrites one still shown.
std::string owned[3];

std::string& FreeBuffer() {
  for (std::string& b : owned)
    if (b.data() != StatementText.text && b.data() != PreviousStatement.text) return b;
  return owned[0];  // unreachable: two texts cannot hold three buffers
}

}  // namespace

Statement OwnStatement(std::string_view text, uint32_t len) {
  std::string& b = FreeBuffer();
  b.assign(text);
  Statement s;
  s.length_with_blank = static_cast<uint32_t>(b.size());
  if (b.empty() || b.back() != ' ') {
    b.push_back(' ');
    s.length_with_blank = static_cast<uint32_t>(b.size());
  }
  s.text = b.data();
  s.len = len;
  return s;
}

void SetStatementText(std::string_view text) {
  StatementText = OwnStatement(text, static_cast<uint32_t>(text.size()));
}

void OwnStatementTexts() {
  if (PreviousStatement.code)
    PreviousStatement = OwnStatement({PreviousStatement.text, PreviousStatement.length_with_blank}, PreviousStatement.len);
  if (StatementText.code)
    StatementText = OwnStatement({StatementText.text, StatementText.length_with_blank}, StatementText.len);
}
