// Signals under Node.js: SIGINT, SIGTERM and SIGHUP end the run as natively, the final screen
// written first, at the next statement boundary or wait.
#include <emscripten.h>

#include "web/web.h"

// Node.js runs a listener only between turns of its event loop, where the interpreter
// stands in one of its waits: the signal is noted, and the wait under way ends at once.
EM_JS(void, web_signals_start, (), {
  Module.rgsSignal = 0;
  Module.rgsWake = null;  // ends the wait under way (one at most)
  var numbers = require('os').constants.signals;
  ['SIGINT', 'SIGTERM', 'SIGHUP'].forEach(function (name) {
    process.on(name, function () {
      if (!Module.rgsSignal) Module.rgsSignal = numbers[name];
      if (Module.rgsWake) Module.rgsWake();
    });
  });
});

EM_JS(int, web_signal_noted, (), { return Module.rgsSignal || 0; });

void WebSignalsStart() {
  if (!web_page) web_signals_start();
}

void WebSignals() {
  if (web_page) return;
  if (int s = web_signal_noted()) HostExit(128 + s);
}
