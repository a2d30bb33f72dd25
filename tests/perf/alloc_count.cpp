// A preloaded counter of heap allocations: shows that a statement allocates nothing.
// Built as a shared library and put in front of the C library with LD_PRELOAD.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);

namespace {
std::atomic<unsigned long> allocations{0};
}

extern "C" void* malloc(size_t n) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(n);
}

extern "C" void* calloc(size_t n, size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(n, size);
}

extern "C" void* realloc(void* p, size_t n) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(p, n);
}

// The count goes to the file named by ALLOC_COUNT_FILE when the program ends.
__attribute__((destructor)) static void Report() {
  const char* path = std::getenv("ALLOC_COUNT_FILE");
  if (!path) return;
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  char buf[32];
  int len = std::snprintf(buf, sizeof buf, "%lu\n", allocations.load());
  if (len > 0) (void)!write(fd, buf, static_cast<size_t>(len));
  close(fd);
}
