// The terminal's cursor position asked at start, with synchronized output looked for on the way.
#include <termios.h>

#include <cstdint>
#include <string>

#include "platform/sleep.h"
#include "platform/terminal_state.h"
#include "run/key_input.h"

namespace {

// A slow link (ssh across continents) takes this long to answer at most, as common practice has it.
constexpr int64_t kAnswerMs = 1000;

int reports = 0;  // cursor-position reports seen
int row1 = 0, col1 = 0, row2 = 0, col2 = 0;

int64_t NowMs() { return MonotonicNs() / 1000000; }

// Cuts the answers out of the key bytes read so far, wherever they stand among the keys.
void CutAnswers() {
  size_t n;
  const uint8_t* p = KeyInputPending(n);
  for (size_t i = 0; i + 2 < n;) {
    if (p[i] != 27 || p[i + 1] != '[') {
      ++i;
      continue;
    }
    size_t j = i + 2;
    bool priv = j < n && p[j] == '?';
    if (priv) ++j;
    int v[3] = {0, 0, 0};
    int nv = 0;
    while (j < n && ((p[j] >= '0' && p[j] <= '9') || p[j] == ';')) {
      if (p[j] == ';') {
        if (++nv > 2) break;
      } else {
        v[nv] = v[nv] * 10 + (p[j] - '0');
        if (v[nv] > 100000) v[nv] = 100000;
      }
      ++j;
    }
    size_t end = 0;
    if (!priv && nv == 1 && j < n && p[j] == 'R' && reports < 2) {
      if (reports == 0) {
        row1 = v[0];
        col1 = v[1];
      } else {
        row2 = v[0];
        col2 = v[1];
      }
      ++reports;
      end = j + 1;
    } else if (priv && nv == 1 && v[0] == 2026 && j + 1 < n && p[j] == '$' && p[j + 1] == 'y') {
      term.sync = v[1] == 1 || v[1] == 2;
      end = j + 2;
    }
    if (!end) {
      ++i;
      continue;
    }
    KeyInputCut(i, end - i);
    p = KeyInputPending(n);
  }
}

}  // namespace

// Asks for the cursor position (and whether synchronized output is known) and waits
// up to a second for the answers; keys typed meanwhile stay in the input in their order.
bool AskCursor(int& row, int& col) {
  // The second position report comes after the mode reply, if the terminal has one; a
  // terminal that cannot parse the mode query prints a stray byte, erased afterwards.
  term.frame += "\x1b[6n\x1b[?2026$p\x1b[6n";
  FlushAll();
  int64_t t0 = NowMs();
  term.asked_ns = t0 * 1000000;
  for (;;) {
    CutAnswers();
    if (reports >= 2) break;
    int64_t ms = NowMs() - t0;
    if (ms >= kAnswerMs) break;
    if (!KeyInputFill(static_cast<int>(kAnswerMs - ms))) break;
  }
  if (reports >= 2 && row2 == row1 && col2 > col1 && col2 - col1 <= 16) {
    // The stray bytes of a query the terminal did not know, blanked again.
    term.frame += "\x1b[" + std::to_string(row1) + ";" + std::to_string(col1) + "H";
    term.frame.append(static_cast<size_t>(col2 - col1), ' ');
  }
  // A late answer is dropped by the decoder, never read as a key.
  KeyInputExpectReports(2 - reports);
  if (reports == 0) return false;
  row = row1;
  col = col1;
  return true;
}

void DropLateAnswers() {
  if (KeyInputReportsAwaited() == 0) return;
  // Whatever answers come until a second after the question are read and cut out; then
  // the terminal's input is discarded, so that none reaches the shell.
  int64_t deadline = term.asked_ns / 1000000 + kAnswerMs;
  reports = 2 - KeyInputReportsAwaited();
  for (int64_t left; reports < 2 && (left = deadline - NowMs()) > 0;) {
    if (!KeyInputFill(static_cast<int>(left))) break;
    CutAnswers();
  }
  KeyInputExpectReports(2 - reports);
  tcflush(0, TCIFLUSH);
}
