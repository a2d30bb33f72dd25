// Signals under Node.js: SIGINT, SIGTERM and SIGHUP end the run as natively, the final screen
// written first, at the next statement boundary or wait.
#include <emscripten.h>

#include <atomic>
#include <cstdint>

#include "web/web.h"

namespace {

// The signal noted, written by Node's listener straight into this memory, so that the look
// made between statements reads a number here instead of calling out to JavaScript.
std::atomic<int32_t> noted{0};

}  // namespace

// Node.js runs a listener only between turns of its event loop, where the interpreter
// stands in one of its waits: the signal is noted, and the wait under way ends at once.
EM_JS(void, web_signals_start, (std::atomic<int32_t>* noted), {
  Module.rgsSignal = 0;
  Module.rgsWake = null;  // ends the wait under way (one at most)
  var numbers = require('os').constants.signals;
  ['SIGINT', 'SIGTERM', 'SIGHUP'].forEach(function (name) {
    process.on(name, function () {
      if (!Module.rgsSignal) Module.rgsSignal = HEAP32[noted >> 2] = numbers[name];
      if (Module.rgsWake) Module.rgsWake();
    });
  });
});

void WebSignalsStart() {
  if (!web_page) web_signals_start(&noted);
}

void WebSignals() {
  if (int s = noted.load(std::memory_order_relaxed)) HostExit(128 + s);
}
