// The language server's framing: JSON-RPC messages on a byte stream, each after a Content-Length header.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// Splits the bytes an editor sends into messages. Fed in pieces of any size; a header
// that cannot be read is dropped whole, so the reading picks up at the next message.
class MessageReader {
 public:
  enum class Result {
    kMessage,    // `body` holds the next message
    kNeedMore,   // nothing complete yet
    kBadHeader,  // a header was dropped; `problem` says why
  };
  // Bodies larger than this are refused as a bad header (and their bytes skipped).
  static constexpr size_t kMaxBody = size_t{256} << 20;
  // A header longer than this without its end is given up on.
  static constexpr size_t kMaxHeader = size_t{64} << 10;

  void Feed(std::string_view bytes);
  Result Next(std::string& body, std::string& problem);
  // Bytes fed and not yet taken.
  size_t Pending() const { return buffer_.size() - start_; }

 private:
  std::string buffer_;
  size_t start_ = 0;   // where the unread bytes begin
  size_t skip_ = 0;    // bytes of a refused body still to be dropped as they arrive
};

// One message as it goes out: its header, then its body.
std::string Frame(std::string_view body);
