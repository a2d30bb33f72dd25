// Fuzz target: the language server's message reader and protocol on any bytes. Every reply
// the server writes must be whole frames of JSON-RPC objects, and nothing may crash or hang.
// The first byte chooses the input's form: a raw byte stream fed in pieces of the size it
// gives (the header reader's own ground), or message bodies parted by 0x1E, each framed
// here after an initialize, so that mutations of the JSON reach every request.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/lsp_messages.h"
#include "platform/lsp_server.h"

namespace {

// What the server wrote: whole frames, each a JSON-RPC 2.0 object.
void CheckReplies(const std::string& out) {
  MessageReader replies;
  replies.Feed(out);
  std::string body, problem;
  for (;;) {
    MessageReader::Result r = replies.Next(body, problem);
    if (r == MessageReader::Result::kNeedMore) break;
    nlohmann::json reply = nlohmann::json::parse(body, nullptr, false);
    if (r != MessageReader::Result::kMessage || !reply.is_object() || reply.value("jsonrpc", "") != "2.0") {
      std::fprintf(stderr, "the server wrote a bad frame: %s\n%s\n", problem.c_str(), body.c_str());
      std::abort();
    }
  }
  if (replies.Pending() != 0) {
    std::fprintf(stderr, "the server wrote %zu bytes of a frame cut short\n", replies.Pending());
    std::abort();
  }
}

void Serve(LspServer& server, MessageReader& reader, std::string_view bytes) {
  reader.Feed(bytes);
  std::string out, body, problem;
  while (!server.exited) {
    MessageReader::Result r = reader.Next(body, problem);
    if (r == MessageReader::Result::kNeedMore) break;
    if (r == MessageReader::Result::kBadHeader) ServeBadHeader(problem, out);
    else ServeMessage(server, body, out);
  }
  CheckReplies(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  uint8_t form = data[0];
  std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  LspServer server;
  MessageReader reader;
  if (form & 1) {
    Serve(server, reader, Frame(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"capabilities":{}}})"));
    while (!input.empty() && !server.exited) {
      size_t end = input.find('\x1e');
      Serve(server, reader, Frame(input.substr(0, end)));
      input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
    }
  } else {
    size_t piece = (form >> 1) + 1u;
    for (size_t at = 0; at < input.size() && !server.exited; at += piece) Serve(server, reader, input.substr(at, piece));
  }
  return 0;
}
