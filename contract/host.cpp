// The host table and its two flags: one definition for every host.
#include "contract/host.h"

Host host;
std::atomic<bool> host_attention{true};
std::atomic<bool> watch_attention{true};
