// Key bytes from a file descriptor: polled beside the signal self-pipe, and a ticker for the boundary.
#include "platform/key_bytes.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "contract/host.h"
#include "platform/display.h"
#include "platform/signals.h"
#include "platform/sleep.h"
#include "run/key_input.h"

namespace {

int key_fd = -1;

// Bytes from a pipe or a terminal may come at any moment, also while a script runs
// without asking for keys, and the display is due its update. This ticker makes the
// statement boundary look every 10 ms; it only raises the flag that the boundary tests
// anyway, so a running script pays no clock call and no system call for it. A regular
// file's next byte is the same at every look, so its keys still come at the same
// statement every run. Detached, and it holds nothing.
void StartTicker() {
  static bool started = false;
  if (started) return;
  started = true;
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &old);  // signals go to the interpreter thread
  std::thread([] {
    timespec d{0, 10 * 1000 * 1000};
    for (;;) {
      nanosleep(&d, nullptr);
      host_attention.store(true, std::memory_order_relaxed);
    }
  }).detach();
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace

void KeyBytesStart(int fd, bool terminal) {
  key_fd = fd;
  struct stat st;
  host.keys_terminal = terminal;
  host.keys_regular = !terminal && fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  host.ticker = true;
  KeyInputStart();
  if (fd >= 0) StartTicker();
}

long KeyBytesRead(uint8_t* buf, size_t n, int wait_ms) {
  int64_t deadline = wait_ms < 0 ? -1 : MonotonicNs() + int64_t{wait_ms} * 1000000;
  for (;;) {
    int wake = SignalWakeFd();
    // While a frame waits for the terminal, room for it is written on meanwhile.
    pollfd pfd[3] = {{key_fd, POLLIN, 0}, {wake, POLLIN, 0}, {DisplayWaitFd(), POLLOUT, 0}};
    int timeout = -1;
    if (deadline >= 0) {
      int64_t left = deadline - MonotonicNs();
      timeout = left <= 0 ? 0 : static_cast<int>((left + 999999) / 1000000);
    }
    int r = poll(pfd, 3, timeout);
    if (r < 0) return -1;  // interrupted: the caller looks again
    if (pfd[1].revents & POLLIN) SignalWake();
    if (pfd[2].revents) DisplayWritable();
    bool keys = (pfd[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
    // Only the terminal's room: the wait goes on until its time is up.
    if (r > 0 && !keys && !(pfd[1].revents & POLLIN) && timeout != 0) continue;
    // A closed descriptor (POLLNVAL) fails the read below and so ends the input.
    if (!keys) return -1;
    ssize_t got = read(key_fd, buf, n);
    if (got > 0) return got;
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return -1;
    return 0;
  }
}

void KeyBytesUnread(size_t n, bool lf_next) {
  if (key_fd < 0) return;
  off_t skip = 0;
  if (lf_next) {
    if (off_t at = lseek(key_fd, 0, SEEK_CUR); at >= 0) {
      uint8_t b = 0;
      if (pread(key_fd, &b, 1, at) == 1 && b == 10) skip = 1;
    }
  }
  // A pipe cannot take its bytes back: the seek fails and changes nothing.
  lseek(key_fd, skip - static_cast<off_t>(n), SEEK_CUR);
}
