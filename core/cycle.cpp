// The statement cycle: one raw line per turn, normalised and dispatched through the table.
#include "core/cycle.h"

#include <utility>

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

// The next line becomes the StatementText: its command's handler (null for a word of no
// command), whether the command may stand still, and the number of its prepared form.
struct Fetched {
  Handler handler;
  bool may_wait;
  uint8_t prepared;
};

[[gnu::always_inline]] inline Fetched FetchStatement() {
  if (!ScriptNextHeldStatement()) {
    StatementLine = 0;  // an error in reading the line is reported at the last line read
    if (!ScriptNextStatementSlow()) Raise(ErrorCode::kInputPastEnd);
  }
  StatementLine = ScriptLine();
  if (const DecodedLine* c = StatementText.code) return {c->handler, c->may_wait, c->prepared};
  const Command* row = FindCommandRow(WordOf(1));
  return row ? Fetched{row->handler, row->may_wait, 0} : Fetched{nullptr, false, 0};
}

// Runs the fetched statement's handler: with kDirect (host.direct_calls) a prepared form
// by a direct call, the compiler making one switch of the comparisons.
template <bool kDirect, size_t... I>
[[gnu::always_inline]] inline void RunFetched(const Fetched& f, std::index_sequence<I...>) {
  if constexpr (kDirect) {
    if (((f.prepared == I + 1 ? (kPreparedForms[I](), true) : false) || ...)) return;
  }
  if (f.handler) f.handler();
}

[[gnu::always_inline]] inline void RunStatement(Handler h) {
  if (Tracing()) TraceStatement(ScriptLine(), StatementText.view(), ScriptStatementRaw());
  if (h) h();
}

// One whole turn: the boundary's look, then the next statement.
void Turn(const CycleHandlers& handlers) {
  SavePreviousStatement();
  // A Ctrl+S is honoured here, so the debugger's C shows the statement that ran last; a
  // request made while its prompt waited opens it again before the next line is read.
  while (AtStatementBoundary()) handlers.debugger();
  RunStatement(FetchStatement().handler);
}

// Turns that never stand still, in a batch of 1024, while no trace is written: it stops
// before a boundary whose look is due and before a statement whose command may wait, and
// gives that one back to the caller. Nothing here waits, so a host whose waits unwind the
// stack (the web edition's) need not prepare this loop for it, which would cost more than
// its statements; and it is out of line and holds nothing to unwind, so that no call here
// is one an error may leave through, which there costs as much. It also returns after a
// batch, because a WebAssembly engine goes on running a call under way in the code it was
// entered with: a loop that never returned would never run in the optimised code compiled
// for it. A host without a ticker has its beat after each batch: the boundary then looks
// at once, and reads the clock.
enum class TurnsEnd { kBatch, kLook, kWaits };

template <bool kDirect>
[[gnu::noinline]] TurnsEnd QuickTurns(Handler& waiting) {
  for (int i = 0; i < 1024; ++i) {
    SavePreviousStatement();
    if (host_attention.load(std::memory_order_relaxed)) return TurnsEnd::kLook;
    Fetched f = FetchStatement();
    if (f.may_wait) {
      waiting = f.handler;
      return TurnsEnd::kWaits;
    }
    RunFetched<kDirect>(f, std::make_index_sequence<kPreparedForms.size()>());
  }
  if (host.ticker) return TurnsEnd::kBatch;
  host_attention.store(true, std::memory_order_relaxed);
  return TurnsEnd::kLook;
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
      for (;;) {
        if (Tracing()) {
          Turn(handlers);  // each statement traced as it runs
          continue;
        }
        Handler waiting = nullptr;
        switch (host.direct_calls ? QuickTurns<true>(waiting) : QuickTurns<false>(waiting)) {
          case TurnsEnd::kBatch: break;
          case TurnsEnd::kLook: Turn(handlers); break;
          case TurnsEnd::kWaits: RunStatement(waiting); break;
        }
      }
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
