// poll() for the web host: the files and standard streams of Node.js and of a page read
// and write synchronously (a read waits for its bytes), so every descriptor asked about is
// ready at once. The emscripten library's own poll fails on Node's descriptors.
#include <poll.h>

extern "C" int poll(struct pollfd* fds, nfds_t n, int /*timeout_ms*/) {
  int ready = 0;
  for (nfds_t i = 0; i < n; ++i) {
    fds[i].revents = fds[i].fd >= 0 ? static_cast<short>(fds[i].events & (POLLIN | POLLOUT)) : 0;
    if (fds[i].revents) ++ready;
  }
  return ready;
}
