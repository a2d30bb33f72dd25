// The host of the unit tests: the platform's services, and an end of the run that ends the test binary.
#include <cstdlib>

#include "platform/posix_host.h"

namespace {

[[noreturn]] void TestExit(int status) { std::exit(status); }

// Installed before any test runs.
struct Install {
  Install() {
    host = PosixHost();
    host.exit = TestExit;
  }
} install;

}  // namespace
