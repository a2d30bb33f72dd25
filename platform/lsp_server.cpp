// The language server's protocol: JSON-RPC requests and notifications of LSP 3.17 read, answered from lsp/, errors as the protocol names them.
#include "platform/lsp_server.h"

#include <nlohmann/json.hpp>

#include <exception>
#include <optional>
#include <string>

#include "lsp/features.h"
#include "platform/lsp_messages.h"

using json = nlohmann::json;

namespace {

// The protocol's error codes.
constexpr int kParseError = -32700, kInvalidRequest = -32600, kMethodNotFound = -32601, kInvalidParams = -32602,
              kInternalError = -32603, kServerNotInitialized = -32002, kRequestFailed = -32803;

// Thrown by the helpers and handlers below. Request turns it into an error reply and Notification
// into a log message. It does not derive from std::exception, so both need a catch of their own
// for it.
struct RpcError {
  int code;
  std::string message;
};

void Send(std::string& out, const json& message) {
  // Text the editor sent is valid UTF-8; anything else is replaced rather than thrown on.
  out += Frame(message.dump(-1, ' ', false, json::error_handler_t::replace));
}

// The id goes back as it came, number or string, so that the editor can match the reply. A null
// result is still sent, as a request must be answered.
void Reply(std::string& out, const json& id, json result) {
  Send(out, {{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
}

// Callers pass nullptr as the id when none could be read; it goes out as JSON null.
void ReplyError(std::string& out, const json& id, int code, const std::string& message) {
  Send(out, {{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
}

// Carries no id, which tells the editor that no answer is expected.
void Notify(std::string& out, const char* method, json params) {
  Send(out, {{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}});
}

// A message for the editor's log: what went wrong with a notification, which has no reply.
void LogError(std::string& out, const std::string& message) {
  Notify(out, "window/logMessage", {{"type", 1}, {"message", "rgs: " + message}});
}

// Returns a reference into `object`, so that must outlive the result. The check comes first
// because operator[] on a const object must not be given a missing key. An array or any other
// non-object fails the same way as a missing member.
const json& Need(const json& object, const char* name) {
  if (!object.is_object() || !object.contains(name)) throw RpcError{kInvalidParams, std::string("missing ") + name};
  return object[name];
}

// The parser stores whole numbers from 0 as unsigned, so -1 and 1.0 are both refused here, and
// 4294967296 is refused by the range test before the cast could cut it to 0.
uint32_t Count(const json& value, const char* name) {
  if (!value.is_number_unsigned() || value.get<uint64_t>() > UINT32_MAX)
    throw RpcError{kInvalidParams, std::string(name) + " must be a whole number from 0"};
  return static_cast<uint32_t>(value.get<uint64_t>());
}

// The reference points into the parsed message; nothing is copied, and it lasts as long as that
// message.
const std::string& Text(const json& value, const char* name) {
  if (!value.is_string()) throw RpcError{kInvalidParams, std::string(name) + " must be a string"};
  return value.get_ref<const std::string&>();
}

// A missing line or character, or one that is not a whole number, throws RpcError out of here and
// so ends the handler.
Position PositionOf(const json& p) { return {Count(Need(p, "line"), "line"), Count(Need(p, "character"), "character")}; }
Range RangeOf(const json& r) { return {PositionOf(Need(r, "start")), PositionOf(Need(r, "end"))}; }

json PositionJson(Position p) { return {{"line", p.line}, {"character", p.character}}; }
json RangeJson(const Range& r) { return {{"start", PositionJson(r.start)}, {"end", PositionJson(r.end)}}; }

// Works for every request and notification whose params carry textDocument.uri.
const std::string& UriOf(const json& params) { return Text(Need(Need(params, "textDocument"), "uri"), "uri"); }

// Finds only documents that didOpen has put in the map and didClose has not taken out. The result
// is a reference to the held document, so the edits DidChange makes through it stay.
Document& DocumentOf(LspServer& server, const json& params) {
  const std::string& uri = UriOf(params);
  auto it = server.documents.find(uri);
  if (it == server.documents.end()) throw RpcError{kInvalidParams, "no open document " + uri};
  return it->second;
}

// Turns the editor's position into a place in the script, the form the lsp/ functions take. A
// position that ToScript refuses is answered as an error, so callers can use the place without a
// check.
ScriptPlace PlaceOf(const Document& doc, const json& params) {
  Position pos = PositionOf(Need(params, "position"));
  ScriptPlace place;
  if (!ToScript(doc, pos, place))
    throw RpcError{kInvalidParams, "line " + std::to_string(pos.line) + " is past the end of the document, which has " +
                                       std::to_string(doc.editor.size()) + " lines"};
  return place;
}

json LocationJson(const Document& doc, const Range& r) { return {{"uri", doc.uri}, {"range", RangeJson(r)}}; }

// Starts as an array, so that no edits give [] and not null.
json EditsJson(const std::vector<TextEdit>& edits) {
  json list = json::array();
  for (const TextEdit& e : edits) list.push_back({{"range", RangeJson(e.range)}, {"newText", e.text}});
  return list;
}

json DiagnosticJson(const Diagnostic& d) {
  // The protocol's numbers: 1 is an error, 2 a warning and 4 a hint, which is what any other
  // severity becomes.
  int severity = d.severity == Severity::kError ? 1 : d.severity == Severity::kWarning ? 2 : 4;
  json j = {{"range", RangeJson(d.range)}, {"severity", severity}, {"source", "rgs"}, {"message", d.message}};
  if (!d.code.empty()) j["code"] = std::string(d.code);
  // Tag 1 is the protocol's "unnecessary", which editors usually show faded.
  if (d.unnecessary) j["tags"] = {1};
  return j;
}

// Each notification replaces the editor's whole list for that URI. With `closed` the list is
// therefore sent empty, which clears what was shown, and the version is left out.
void Publish(std::string& out, const Document& doc, bool closed = false) {
  json list = json::array();
  if (!closed)
    for (const Diagnostic& d : Diagnostics(doc)) list.push_back(DiagnosticJson(d));
  json params = {{"uri", doc.uri}, {"diagnostics", std::move(list)}};
  if (!closed) params["version"] = doc.version;
  Notify(out, "textDocument/publishDiagnostics", std::move(params));
}

// Requests: each returns its result, or throws the error it answers with.

json Initialize(LspServer& server, const json& params, std::string&) {
  // A second initialize is an error and leaves the first one's settings as they are.
  if (server.initialized) throw RpcError{kInvalidRequest, "initialize was already answered"};
  server.initialized = true;
  // Walks down the nested capabilities one name at a time and stops at the first that is missing.
  // If textDocument is {}, the walk ends on that empty object, which is no boolean, so the flat
  // symbol list is chosen.
  const json* caps = &params;
  for (const char* name : {"capabilities", "textDocument", "documentSymbol", "hierarchicalDocumentSymbolSupport"}) {
    if (!caps->is_object() || !caps->contains(name)) break;
    caps = &(*caps)[name];
  }
  server.hierarchical_symbols = caps->is_boolean() && caps->get<bool>();
  // What is announced here must agree with kMethods and the handlers: change 2 asks for
  // incremental edits, which DidChange applies range by range, and prepareProvider promises
  // textDocument/prepareRename. With utf-16, a position's character counts UTF-16 code units.
  json capabilities = {
      {"positionEncoding", "utf-16"},
      {"textDocumentSync", {{"openClose", true}, {"change", 2}}},
      {"hoverProvider", true},
      {"completionProvider", {{"triggerCharacters", {" "}}, {"resolveProvider", false}}},
      {"definitionProvider", true},
      {"referencesProvider", true},
      {"documentSymbolProvider", true},
      {"renameProvider", {{"prepareProvider", true}}},
      {"codeActionProvider", {{"codeActionKinds", {"quickfix"}}}},
      {"foldingRangeProvider", true},
  };
  return {{"capabilities", capabilities}, {"serverInfo", {{"name", "rgs"}, {"version", RGS_VERSION}}}};
}

// Only sets the flag: from then on Request refuses everything, while the loop runs on until exit
// arrives. ServerStatus needs this flag for a status of 0.
json Shutdown(LspServer& server, const json&, std::string&) {
  server.shut_down = true;
  return nullptr;
}

json HoverRequest(LspServer& server, const json& params, std::string&) {
  Document& doc = DocumentOf(server, params);
  std::optional<Hover> hover = HoverAt(doc, PlaceOf(doc, params));
  // Null is the protocol's answer for "nothing here"; it is not an error.
  if (!hover) return nullptr;
  return {{"contents", {{"kind", "markdown"}, {"value", hover->markdown}}}, {"range", RangeJson(hover->range)}};
}

json CompletionRequest(LspServer& server, const json& params, std::string&) {
  Document& doc = DocumentOf(server, params);
  json items = json::array();
  for (const Completion& c : CompletionsAt(doc, PlaceOf(doc, params))) {
    int kind = c.kind == CompletionKind::kCommand ? 14 : c.kind == CompletionKind::kMarker ? 15
               : c.kind == CompletionKind::kLabel ? 18 : 6;  // Keyword, Snippet, Reference, Variable
    // Format 2 lets the editor read tab stops and placeholders in the inserted text; format 1
    // inserts it literally.
    json item = {{"label", c.label}, {"kind", kind}, {"insertText", c.insert}, {"insertTextFormat", c.snippet ? 2 : 1}};
    if (!c.detail.empty()) item["detail"] = c.detail;
    if (!c.documentation.empty()) item["documentation"] = {{"kind", "markdown"}, {"value", c.documentation}};
    items.push_back(std::move(item));
  }
  // A complete list lets the editor narrow it by itself while the user types on, without asking
  // again.
  return {{"isIncomplete", false}, {"items", std::move(items)}};
}

// The answer lies in the same document as the question, so the range found is paired with that
// document's URI.
json DefinitionRequest(LspServer& server, const json& params, std::string&) {
  Document& doc = DocumentOf(server, params);
  std::optional<Range> found = DefinitionAt(doc, PlaceOf(doc, params));
  if (!found) return nullptr;
  return LocationJson(doc, *found);
}

json ReferencesRequest(LspServer& server, const json& params, std::string&) {
  Document& doc = DocumentOf(server, params);
  // The declaration is left out unless the editor asks for it. A value that is not a boolean makes
  // value() throw a json exception, which Request answers as invalid params.
  bool declaration = false;
  if (params.contains("context") && params["context"].is_object())
    declaration = params["context"].value("includeDeclaration", false);
  json list = json::array();
  for (const Range& r : ReferencesAt(doc, PlaceOf(doc, params), declaration)) list.push_back(LocationJson(doc, r));
  return list;
}

// Builds the nested form by calling itself for the children. Kind 3 is the protocol's Namespace,
// used for loops, and 12 its Function, used for the rest.
json SymbolJson(const Symbol& s) {
  json j = {{"name", s.name}, {"detail", s.detail}, {"kind", s.kind == SymbolKind::kLoop ? 3 : 12},
            {"range", RangeJson(s.range)}, {"selectionRange", RangeJson(s.selection)}};
  json children = json::array();
  for (const Symbol& c : s.children) children.push_back(SymbolJson(c));
  if (!children.empty()) j["children"] = std::move(children);
  return j;
}

// The flat form for an editor without nested symbols: each with its container's name.
void Flatten(const Document& doc, const Symbol& s, const std::string& container, json& list) {
  // A parent is listed before its children, and each child names only its direct container: for A
  // holding B holding C, the list is A, then B with container A, then C with container B.
  json j = {{"name", s.name}, {"kind", s.kind == SymbolKind::kLoop ? 3 : 12}, {"location", LocationJson(doc, s.range)}};
  if (!container.empty()) j["containerName"] = container;
  list.push_back(std::move(j));
  for (const Symbol& c : s.children) Flatten(doc, c, s.name, list);
}

json SymbolsRequest(LspServer& server, const json& params, std::string&) {
  Document& doc = DocumentOf(server, params);
  json list = json::array();
  for (const Symbol& s : Symbols(doc)) {
    // The choice was fixed by Initialize from the editor's capabilities; an editor that did not
    // claim nested symbols gets the flat form.
    if (server.hierarchical_symbols) list.push_back(SymbolJson(s));
    else Flatten(doc, s, "", list);
  }
  return list;
}

json PrepareRenameRequest(LspServer& server, const json& params, std::string&) {
  Document& doc = DocumentOf(server, params);
  std::optional<RenameTarget> target = PrepareRename(doc, PlaceOf(doc, params));
  // Null tells the editor that there is nothing to rename at this place.
  if (!target) return nullptr;
  return {{"range", RangeJson(target->range)}, {"placeholder", target->label}};
}

json RenameRequest(LspServer& server, const json& params, std::string&) {
  Document& doc = DocumentOf(server, params);
  ScriptPlace place = PlaceOf(doc, params);
  RenameResult result = Rename(doc, place, Text(Need(params, "newName"), "newName"));
  // The params were well formed and only the rename itself was refused, hence kRequestFailed and
  // not kInvalidParams.
  if (!result.error.empty()) throw RpcError{kRequestFailed, "cannot rename: " + result.error};
  // The edits are keyed by this document's URI. They are for the editor to apply, and its
  // didChange then brings the new text back.
  return {{"changes", {{doc.uri, EditsJson(result.edits)}}}};
}

json CodeActionRequest(LspServer& server, const json& params, std::string&) {
  Document& doc = DocumentOf(server, params);
  Range range = RangeOf(Need(params, "range"));
  ScriptPlace first, last;
  // Both ends are converted before use, because CodeActions takes script lines and not editor
  // positions.
  if (!ToScript(doc, range.start, first) || !ToScript(doc, range.end, last))
    throw RpcError{kInvalidParams, "the range goes past the end of the document"};
  json list = json::array();
  for (const CodeAction& a : CodeActions(doc, first.line, last.line)) {
    json fixes = json::array();
    // Built by the same DiagnosticJson as the published ones, so that the editor can tie an action
    // to the problems it fixes.
    for (const Finding& f : a.fixes) fixes.push_back(DiagnosticJson(DiagnosticOf(doc, f)));
    list.push_back({{"title", a.title}, {"kind", "quickfix"}, {"isPreferred", a.preferred}, {"diagnostics", fixes},
                    {"edit", {{"changes", {{doc.uri, EditsJson(a.edits)}}}}}});
  }
  return list;
}

// Gives line numbers only, so the editor folds whole lines.
json FoldingRequest(LspServer& server, const json& params, std::string&) {
  Document& doc = DocumentOf(server, params);
  json list = json::array();
  for (const Fold& f : Folds(doc)) list.push_back({{"startLine", f.start}, {"endLine", f.end}, {"kind", "region"}});
  return list;
}

// Notifications.

json DidOpen(LspServer& server, const json& params, std::string& out) {
  const json& item = Need(params, "textDocument");
  const std::string& uri = Text(Need(item, "uri"), "uri");
  Document doc;
  doc.uri = uri;
  if (item.contains("version") && item["version"].is_number_integer()) doc.version = item["version"].get<int64_t>();
  // Without a callback the document counts as not eight-bit. The flag is set before SetText is
  // handed the document.
  doc.eight_bit = server.eight_bit_file && server.eight_bit_file(uri);
  SetText(doc, Text(Need(item, "text"), "text"));
  // Opening a URI that is already held replaces its document. `doc` is moved from here, so
  // everything after must use `held`.
  Document& held = server.documents[uri] = std::move(doc);
  Publish(out, held);
  return nullptr;
}

json DidChange(LspServer& server, const json& params, std::string& out) {
  Document& doc = DocumentOf(server, params);
  // Needs no check of its own: DocumentOf has already thrown if textDocument was missing.
  const json& item = params["textDocument"];
  if (item.contains("version") && item["version"].is_number_integer()) doc.version = item["version"].get<int64_t>();
  const json& changes = Need(params, "contentChanges");
  if (!changes.is_array()) throw RpcError{kInvalidParams, "contentChanges must be a list"};
  std::string problem;
  // Changes apply in the order sent, and each range counts in the text left by those before it.
  // That is why a change without a range, which replaces the whole text, indexes its lines at
  // once.
  for (const json& change : changes) {
    const std::string& text = Text(Need(change, "text"), "text");
    if (!change.contains("range")) {
      doc.text = text;
      IndexLines(doc);
    } else if (!EditText(doc, RangeOf(change["range"]), text)) {
      // Kept for later rather than thrown, so that the remaining changes are still applied and the
      // diagnostics sent.
      problem = "a change's range lies outside the document; the change is left out";
    }
  }
  // Once for the whole list, after the last change, not once a change.
  Analyse(doc);
  Publish(out, doc);
  // Comes after Publish, so the editor has its diagnostics; Notification writes this to the
  // editor's log, as there is no reply to carry it.
  if (!problem.empty()) throw RpcError{kInvalidParams, problem + " (" + doc.uri + ")"};
  return nullptr;
}

json DidClose(LspServer& server, const json& params, std::string& out) {
  Document& doc = DocumentOf(server, params);
  // Must come before the erase, because `doc` refers to the entry that the erase destroys.
  Publish(out, doc, true);
  server.documents.erase(doc.uri);
  return nullptr;
}

// For notifications that need no work: a saved text, for one, has already arrived through
// didChange.
json Ignore(LspServer&, const json&, std::string&) { return nullptr; }

using MethodHandler = json (*)(LspServer&, const json&, std::string&);
struct Method {
  std::string_view name;
  MethodHandler handler;
  bool request;  // answered with a result; otherwise a notification
};

// A new method needs its entry here and, as a rule, its capability in Initialize. The last field
// must be right, since Request and Notification each pass over the other's methods. "exit" is
// absent because Notification handles it before any lookup.
constexpr Method kMethods[] = {
    {"initialize", Initialize, true},
    {"shutdown", Shutdown, true},
    {"textDocument/hover", HoverRequest, true},
    {"textDocument/completion", CompletionRequest, true},
    {"textDocument/definition", DefinitionRequest, true},
    {"textDocument/references", ReferencesRequest, true},
    {"textDocument/documentSymbol", SymbolsRequest, true},
    {"textDocument/prepareRename", PrepareRenameRequest, true},
    {"textDocument/rename", RenameRequest, true},
    {"textDocument/codeAction", CodeActionRequest, true},
    {"textDocument/foldingRange", FoldingRequest, true},
    {"initialized", Ignore, false},
    {"textDocument/didOpen", DidOpen, false},
    {"textDocument/didChange", DidChange, false},
    {"textDocument/didClose", DidClose, false},
    {"textDocument/didSave", Ignore, false},
};

// Null for an unknown name; both callers test for it before using the handler.
const Method* MethodNamed(std::string_view name) {
  for (const Method& m : kMethods)
    if (m.name == name) return &m;
  return nullptr;
}

void Request(LspServer& server, const json& id, const std::string& method, const json& params, std::string& out) {
  const Method* m = MethodNamed(method);
  // Tested before the method itself, so that even an unknown method is answered with "not
  // initialized" at this stage.
  if (!server.initialized && method != "initialize")
    return ReplyError(out, id, kServerNotInitialized, "the server is not initialized: " + method);
  if (server.shut_down) return ReplyError(out, id, kInvalidRequest, "the server is shut down: only exit is left");
  // A notification's name sent with an id, such as textDocument/didOpen, ends here too: it has no
  // result to give.
  if (!m || !m->request) return ReplyError(out, id, kMethodNotFound, "unknown method " + method);
  try {
    // The handler finishes before Reply writes anything, so one that throws leaves just the error
    // reply and never two answers to one id.
    Reply(out, id, m->handler(server, params, out));
  } catch (const RpcError& e) {
    // json::exception derives from std::exception, so its catch must stand before the general one;
    // otherwise a wrongly typed param would be reported as an internal error.
    ReplyError(out, id, e.code, e.message);
  } catch (const json::exception& e) {
    ReplyError(out, id, kInvalidParams, e.what());
  } catch (const std::exception& e) {
    ReplyError(out, id, kInternalError, e.what());
  }
}

void Notification(LspServer& server, const std::string& method, const json& params, std::string& out) {
  // Handled before the test for initialize, so that exit works in any state. RunLanguageServer
  // sees the flag and leaves its loops.
  if (method == "exit") {
    server.exited = true;
    return;
  }
  const Method* m = MethodNamed(method);
  // Before initialize, and for methods it does not know, a notification is dropped.
  if (!server.initialized || !m || m->request) return;
  try {
    // The handler's return value is dropped; whatever it has to say it has written to `out`
    // itself.
    m->handler(server, params, out);
  } catch (const RpcError& e) {
    LogError(out, method + ": " + e.message);
  } catch (const std::exception& e) {
    LogError(out, method + ": " + e.what());
  }
}

}  // namespace

void ServeMessage(LspServer& server, std::string_view body, std::string& out) {
  // With false as the third argument, bad JSON gives a discarded value instead of an exception.
  json message = json::parse(body, nullptr, false);
  if (message.is_discarded()) return ReplyError(out, nullptr, kParseError, "the message is not valid JSON");
  if (!message.is_object()) return ReplyError(out, nullptr, kInvalidRequest, "a message must be a JSON object");
  // An id makes the message a request, its absence a notification. An id that is present but null
  // counts as present and is refused below, as is a fraction such as 1.5.
  bool has_id = message.contains("id");
  json id = has_id ? message["id"] : json();
  if (has_id && !id.is_number_integer() && !id.is_string())
    return ReplyError(out, nullptr, kInvalidRequest, "an id must be a number or a string");
  if (!message.contains("method")) {
    // A response to a request of the server's: it makes none, so there is nothing to match.
    if (has_id && (message.contains("result") || message.contains("error"))) return;
    // Without an id this goes out with a null one, since `id` is then an empty json.
    return ReplyError(out, id, kInvalidRequest, "a request needs a method");
  }
  // A missing "jsonrpc" gives the default null, which differs from "2.0" and so fails like a wrong
  // version.
  if (!message["method"].is_string() || message.value("jsonrpc", json()) != "2.0")
    return ReplyError(out, id, kInvalidRequest, "a request needs \"jsonrpc\": \"2.0\" and a method name");
  const std::string& method = message["method"].get_ref<const std::string&>();
  // Params left out, or null as some editors send them for shutdown and exit, are none.
  json params = message.contains("params") && !message["params"].is_null() ? message["params"] : json::object();
  // An array passes, as JSON-RPC allows one, but any handler that looks up a member in it through
  // Need answers with a missing param.
  if (!params.is_object() && !params.is_array()) {
    // Only a request may be answered; a notification with such params is dropped without a word.
    if (has_id) return ReplyError(out, id, kInvalidParams, "params must be an object");
    return;
  }
  if (has_id) Request(server, id, method, params, out);
  else Notification(server, method, params, out);
}

// No body was read, so no id is known and the error carries null. The loop then goes on with the
// next message.
void ServeBadHeader(std::string_view problem, std::string& out) {
  ReplyError(out, nullptr, kParseError, "unreadable message header: " + std::string(problem));
}

// Both flags are needed for 0: an exit without a shutdown before it, or a stream that closes
// without an exit, gives 1.
int ServerStatus(const LspServer& server) { return server.shut_down && server.exited ? 0 : 1; }
