// The statement cycle: one raw line per turn, normalised and dispatched through the table.
#include "core/cycle.h"

#include "core/commands.h"
#include "contract/errors.h"
#include "core/decoded_line.h"
#include "core/script.h"
#include "core/state.h"
#include "core/trace.h"
#include "core/words.h"
#include "contract/host.h"

void Normalise(std::string& t) {
  size_t lead = t.find_first_not_of(' ');
  t.erase(0, lead == std::string::npos ? t.size() : lead);
  // Collapse every run of blanks to one, in place.
  size_t w = 0;
  for (size_t r = 0; r < t.size(); ++r) {
    if (t[r] == ' ' && w > 0 && t[w - 1] == ' ') continue;
    t[w++] = t[r];
  }
  t.resize(w);
  for (char& c : t) {
    if (c == ' ') break;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
}

std::string DefaultExtension(const std::string& name) {
  return name.find('.') == std::string::npos ? name + ".RGS" : name;
}

std::string ArgumentScriptPath(const std::string& name) { return host.file_exists(name) ? name : DefaultExtension(name); }

long StatementLine = 0;

namespace {

// PreviousStatement = StatementText, without one wide load over the fields: the cycle
// and then the handler have just stored them one by one, and a load that spans several
// stores waits for them all to reach the cache. A decoded line's text and full length
// are its own, so only the length a handler left and the line itself are read back.
void SavePreviousStatement() {
  const Statement& s = StatementText;
  if (const DecodedLine* c = s.code) {
    PreviousStatement = Statement{c->text.data(), s.len, c->length_with_blank, s.code};
  } else {
    PreviousStatement = s;
  }
}

void Turn(const CycleHandlers& handlers) {
  SavePreviousStatement();
  // A Ctrl+S is honoured here, so the debugger's C shows the statement that ran last; a
  // request made while its prompt waited opens it again before the next line is read.
  while (AtStatementBoundary()) handlers.debugger();
  StatementLine = 0;
  if (!ScriptNextStatement()) Raise(ErrorCode::kInputPastEnd);
  StatementLine = ScriptLine();
  const DecodedLine* c = StatementText.code;
  Handler h = c ? c->handler : FindCommand(WordOf(1));
  if (Tracing()) TraceStatement(ScriptLine(), StatementText.view(), ScriptStatementRaw());
  if (h) h();
}

}  // namespace

void StatementCycle(const CycleHandlers& handlers) {
  int pending = 0;  // an error caught below, reported inside the protected block
  for (;;) {
    try {
      if (pending) {
        int code = pending;
        pending = 0;
        handlers.error(code);
      }
      for (;;) Turn(handlers);
    } catch (const RunError& e) {
      // Also errors raised at the debugger prompt, such as a register that cannot be shown.
      pending = e.code;
      TraceError(e.code);
    }
  }
}

void CmdStop() {
  ScriptClose();
  HostExit(0);
}
