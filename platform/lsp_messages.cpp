// The language server's framing: Content-Length headers read from a byte stream, and written before each reply.
#include "platform/lsp_messages.h"

#include <algorithm>

namespace {

// Folds ASCII letters only, so the result does not depend on the locale.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Header names match whatever their case: "content-length" is as good as "Content-Length".
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The body length a header block gives, or a problem.
bool ContentLength(std::string_view header, size_t& length, std::string& problem) {
  bool found = false;
  while (!header.empty()) {
    size_t end = header.find("\r\n");
    // The last line has no "\r\n" after it, since Next cuts the block before the blank line;
    // substr then takes all that is left.
    std::string_view line = header.substr(0, end);
    header = end == std::string_view::npos ? std::string_view() : header.substr(end + 2);
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
      problem = "a header line without a colon";
      return false;
    }
    if (!SameName(Trim(line.substr(0, colon)), "Content-Length")) continue;  // Content-Type and others
    std::string_view value = Trim(line.substr(colon + 1));
    // Twelve digits at most, so the sum below cannot overflow a 64-bit size_t. A sign or an inner
    // space is refused too.
    if (value.empty() || value.size() > 12 || value.find_first_not_of("0123456789") != std::string_view::npos) {
      problem = "Content-Length is not a number";
      return false;
    }
    // Starts from zero for each such line, so of two Content-Length lines the last one counts.
    length = 0;
    for (char c : value) length = length * 10 + static_cast<size_t>(c - '0');
    found = true;
  }
  if (!found) problem = "a header without Content-Length";
  return found;
}

}  // namespace

void MessageReader::Feed(std::string_view bytes) {
  // The rest of a refused body goes first, before anything reaches the buffer, so it is never
  // taken for a header.
  if (skip_) {
    size_t n = std::min(skip_, bytes.size());
    skip_ -= n;
    bytes.remove_prefix(n);
  }
  // The bytes taken are dropped before they would make the buffer grow.
  if (start_ > 0 && start_ >= buffer_.size() / 2) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
  buffer_.append(bytes);
}

MessageReader::Result MessageReader::Next(std::string& body, std::string& problem) {
  std::string_view rest(buffer_.data() + start_, buffer_.size() - start_);
  size_t end = rest.find("\r\n\r\n");
  if (end == std::string_view::npos) {
    if (rest.size() <= kMaxHeader) return Result::kNeedMore;
    problem = "a header longer than " + std::to_string(kMaxHeader) + " bytes";
    start_ = buffer_.size();
    return Result::kBadHeader;
  }
  size_t length = 0;
  if (!ContentLength(rest.substr(0, end), length, problem)) {
    start_ += end + 4;
    return Result::kBadHeader;
  }
  // With a length of 300000000 and 1000 body bytes at hand, start_ moves past the header and those
  // 1000, and skip_ becomes 299999000 for Feed to drop.
  if (length > kMaxBody) {
    problem = "a message of " + std::to_string(length) + " bytes, more than " + std::to_string(kMaxBody);
    size_t have = rest.size() - (end + 4);
    start_ += end + 4 + std::min(have, length);
    skip_ = length - std::min(have, length);
    return Result::kBadHeader;
  }
  // start_ stays put, so the next call reads the same header again with more body behind it.
  if (rest.size() - (end + 4) < length) return Result::kNeedMore;
  body.assign(rest.substr(end + 4, length));
  start_ += end + 4 + length;
  return Result::kMessage;
}

// The length counts bytes, not characters.
std::string Frame(std::string_view body) {
  std::string out = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  out.append(body);
  return out;
}
