// Time on the web host: the page's clock, and waits that hand the page its turn (Asyncify).
#include <emscripten.h>

#include "web/web.h"

// Resolves after `ms` milliseconds; with ms < 0 only at the next key press, and in a page
// a key press ends any wait early. ms = 0 just lets the page handle its events.
EM_ASYNC_JS(void, web_wait_ms, (double ms), {
  if (Module.rgsPage) return Module.rgsPage.wait(ms);
  if (Module.rgsSignal) return;
  // Under Node.js a signal ends the wait; ms = 0 gives its event loop one turn.
  return new Promise(function (r) {
    var timer = ms > 0 ? setTimeout(done, ms) : setImmediate(done);
    function done() {
      if (ms > 0) clearTimeout(timer);
      else clearImmediate(timer);
      Module.rgsWake = null;
      r();
    }
    Module.rgsWake = done;
  });
});

// The page's clock in milliseconds, the one its tones are scheduled by. Node.js has it too,
// and reads it faster than its hrtime, which the statement boundary's look would feel.
EM_JS(double, web_now_ms, (), { return performance.now(); });

int64_t WebNowNs() { return static_cast<int64_t>(web_now_ms() * 1e6); }

void WebWait(int64_t ns) {
  if (ns < 0) WebAwaiting();
  web_wait_ms(ns < 0 ? -1.0 : static_cast<double>(ns) / 1e6);
  WebSignals();
}
