// rgs --lsp: the language server's loop on standard input and output, and its look at the files the editor names.
#include "platform/lsp_main.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "core/script_text.h"
#include "platform/lsp_messages.h"
#include "platform/lsp_server.h"

namespace {

int HexDigit(char c) {
  return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// The path of a file: URI, its escapes decoded; empty for any other URI.
std::string PathOf(const std::string& uri) {
  const std::string scheme = "file://";
  if (uri.rfind(scheme, 0) != 0) return "";
  size_t start = uri.find('/', scheme.size());  // after an authority such as "localhost"
  if (start == std::string::npos) return "";
  std::string path;
  for (size_t i = start; i < uri.size(); ++i) {
    if (uri[i] == '%' && i + 2 < uri.size() && HexDigit(uri[i + 1]) >= 0 && HexDigit(uri[i + 2]) >= 0) {
      path += static_cast<char>(HexDigit(uri[i + 1]) * 16 + HexDigit(uri[i + 2]));
      i += 2;
    } else {
      path += uri[i];
    }
  }
  return path;
}

// An editor decodes a file that is not UTF-8 one byte a character.
bool EightBitFile(const std::string& uri) {
  std::string path = PathOf(uri);
  if (path.empty()) return false;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  std::string bytes;
  char buf[65536];
  constexpr size_t kLimit = size_t{128} << 20;
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || bytes.size() > kLimit) break;
    bytes.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return FindNonUtf8(bytes) != std::string::npos;
}

bool WriteAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

int RunLanguageServer() {
  // An editor that goes away shows as a failed write, not as a signal.
  signal(SIGPIPE, SIG_IGN);
  LspServer server;
  server.eight_bit_file = EightBitFile;
  MessageReader reader;
  std::string out, body, problem;
  static char buf[1 << 16];
  while (!server.exited) {
    ssize_t n = read(0, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the editor closed the stream
    reader.Feed({buf, static_cast<size_t>(n)});
    while (!server.exited) {
      MessageReader::Result r = reader.Next(body, problem);
      if (r == MessageReader::Result::kNeedMore) break;
      if (r == MessageReader::Result::kBadHeader) ServeBadHeader(problem, out);
      else ServeMessage(server, body, out);
      if (!WriteAll(1, out)) return 1;
      out.clear();
    }
  }
  return ServerStatus(server);
}
