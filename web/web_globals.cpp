// The host's globals in the web build, in the interpreter's library so that every program
// linked with it (the edition and the numeric probe) has them.
#include "contract/host.h"

Host host;
std::atomic<bool> host_attention{true};  // kept raised: every boundary looks (web/web_keys.cpp)
std::atomic<bool> watch_attention{false};
