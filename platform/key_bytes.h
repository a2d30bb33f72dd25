// Key bytes on the POSIX host: a file descriptor read only when the input core asks.
#pragma once
#include <cstddef>
#include <cstdint>

// Makes `fd` (a terminal when `terminal`) the source of the host's key bytes and starts
// the ticker that raises host_attention every 10 ms; then starts the input core.
void KeyBytesStart(int fd, bool terminal);

// The host services of the same names (contract/host.h): a read that waits on the
// descriptor and on the signal self-pipe, and the giving back of unread bytes.
long KeyBytesRead(uint8_t* buf, size_t n, int wait_ms);
void KeyBytesUnread(size_t n, bool lf_next);
