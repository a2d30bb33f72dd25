// The host table every host starts from: the run's shared services filled, the host's own parts to set.
#pragma once
#include "contract/host.h"

// The input core behind the key services and the boundary look, DELAY over host.wait,
// the transcript's note line, the run's end (RunExit), and harmless defaults for what a
// host may lack (no command interpreter, no terminal mode, no files that change). The
// host then sets its key bytes, clock and waits, display, tones, files and process end.
Host RunHost();
