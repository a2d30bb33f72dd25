// Signals on the POSIX host: caught into a self-pipe and acted on by the interpreter's thread.
#pragma once
#include <atomic>

// Set by the signal handlers, after they have written their self-pipe: a signal waits to
// be acted on by the interpreter's thread.
extern std::atomic<bool> host_signalled;

// The read end of the signal self-pipe (-1 when there is none), for a wait that polls it
// beside its own descriptor, and what handles what it announced (set by the terminal).
void SignalSetWake(int fd, void (*on_wake)());
int SignalWakeFd();
// Handles what the self-pipe announced: an ending signal (SIGTERM, SIGHUP, SIGINT) ends
// the run here.
void SignalWake();

void HostSignalsSlow();
// Acts on the signals that have arrived (host.signals). Cheap: one relaxed load when
// nothing has arrived.
inline void HostSignals() {
  if (host_signalled.load(std::memory_order_relaxed)) HostSignalsSlow();
}
