// The language server's protocol: each JSON-RPC message answered from the editor features of lsp/.
#pragma once
#include <map>
#include <string>
#include <string_view>

#include "lsp/document.h"

struct LspServer {
  bool initialized = false;  // initialize has been answered
  bool shut_down = false;    // shutdown has been answered: only exit is left
  bool exited = false;       // exit has come: the server ends
  bool hierarchical_symbols = false;  // the editor takes nested document symbols
  std::map<std::string, Document> documents;  // the open documents by URI
  // Tells whether the file a URI names is on disk and not UTF-8, so that the editor
  // decoded it one byte a character. The host's own look at its files.
  bool (*eight_bit_file)(const std::string& uri) = nullptr;
};

// Answers one message's body: its replies and notifications, each framed, are appended
// to `out`. A message that cannot be understood gets the JSON-RPC error it calls for.
void ServeMessage(LspServer& server, std::string_view body, std::string& out);
// The reply to a header that could not be read: a parse error with no id.
void ServeBadHeader(std::string_view problem, std::string& out);
// The process status once the server ends: 0 after shutdown and exit, 1 otherwise.
int ServerStatus(const LspServer& server);
