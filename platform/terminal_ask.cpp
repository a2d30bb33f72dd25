// The terminal's cursor position asked at start, with synchronized output looked for on the way.
#include <time.h>

#include <string>

#include "platform/terminal_state.h"
#include "run/key_input.h"

// Asks for the cursor position (and whether synchronized output is known) and waits
// at most about 100 ms for the answers; keys typed meanwhile stay in the input in their order.
bool AskCursor(int& row, int& col) {
  // The second position report comes after the mode reply, if the terminal has one; a
  // terminal that cannot parse the mode query prints a stray byte, erased afterwards.
  const char ask[] = "\x1b[6n\x1b[?2026$p\x1b[6n";
  WriteAll(1, ask, sizeof ask - 1);
  timespec t0;
  clock_gettime(CLOCK_MONOTONIC, &t0);
  bool got = false;
  int reports = 0;
  int row2 = 0, col2 = 0;  // the second report
  for (;;) {
    // Replies are cut out of the pending bytes wherever they stand.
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
      if (!priv && nv == 1 && j < n && p[j] == 'R') {
        if (reports++ == 0) {
          row = v[0];
          col = v[1];
        } else {
          row2 = v[0];
          col2 = v[1];
        }
        got = true;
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
    if (reports >= 2) break;
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    long ms = (t.tv_sec - t0.tv_sec) * 1000 + (t.tv_nsec - t0.tv_nsec) / 1000000;
    if (ms >= 100) break;
    if (!KeyInputFill(static_cast<int>(100 - ms))) break;
  }
  if (reports >= 2 && row2 == row && col2 > col && col2 - col <= 16) {
    // The stray bytes of a query the terminal did not know, blanked again.
    std::string blank = "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
    blank.append(static_cast<size_t>(col2 - col), ' ');
    WriteAll(1, blank.data(), blank.size());
  }
  // A late answer is dropped by the decoder, never read as a key.
  KeyInputExpectReports(reports >= 2 ? 0 : 2 - reports);
  return got;
}

