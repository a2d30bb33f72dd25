// The unit tests are not a program: ending the run ends the test binary.
#include <cstdlib>

#include "platform/host.h"

void HostExit(int status) { std::exit(status); }
