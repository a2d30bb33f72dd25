// Script files of the web host: the page's script under any name, others by name as typed, then without letter case; each read where it stands.
#include "web/web_files.h"

#include <emscripten.h>

#include <cerrno>
#include <unordered_map>

#include "contract/errors.h"
#include "run/case_lookup.h"
#include "web/web_fs.h"

namespace {

// In a page the script is the page's one file, written where no name can be refused: the
// name it runs under (any text from the address, shown by the debugger) opens that file.
constexpr const char* kPageFile = "/rgs-page-script";
std::string page_script;
bool page_named = false;

bool IsPageScript(const std::string& name) { return page_named && name == page_script; }

// Where the reading of each open regular file stands: Node reads a file at a position it
// is given, and has no call that moves a file's own. A pipe or a device reads on where it
// stands.
std::unordered_map<int, double> positions;

const CaseFiles kFiles{
    [](const std::string& path) { return WebFsFactsOfPath(path, false).err == 0; },
    [](const std::string& folder, const std::function<void(std::string_view)>& entry) {
      std::vector<std::string> entries;
      int err = WebFsList(folder, entries);
      for (const std::string& e : entries) entry(e);
      return err;
    },
    [](const std::string& path) { return WebFsOpen(path, WebFsMode::kRead); },
    [](int file) { return WebFsFactsOfFile(file).kind == WebFsKind::kFolder; },
    [](int file) { WebFsClose(file); }};

}  // namespace

void WebPageScript(const char* name) {
  page_script = name;
  page_named = true;
}

int WebFileOpen(const std::string& name, std::string* resolved) {
  CaseLookup how;
  int file = OpenIgnoringCase(IsPageScript(name) ? kPageFile : name, kFiles, &how);
  if (resolved) *resolved = IsPageScript(name) ? name : how.path;
  if (WebFsFactsOfFile(file).kind == WebFsKind::kRegular) positions[file] = 0;
  else positions.erase(file);
  return file;
}

long long WebFileRegularSize(int file) {
  WebFsFacts f = WebFsFactsOfFile(file);
  return f.err == 0 && f.kind == WebFsKind::kRegular ? static_cast<long long>(f.size) : -1;
}

size_t WebFileRead(int file, char* buf, size_t n) {
  auto at = positions.find(file);
  for (;;) {
    long got = WebFsRead(file, buf, n, at == positions.end() ? -1 : at->second);
    if (got == -EINTR) continue;
    if (got < 0) Raise(ErrorCode::kDeviceIoError);
    if (at != positions.end()) at->second += static_cast<double>(got);
    return static_cast<size_t>(got);
  }
}

void WebFileSeek(int file, long long offset) {
  auto at = positions.find(file);
  if (at == positions.end()) Raise(ErrorCode::kDeviceIoError);
  at->second = static_cast<double>(offset);
}

void WebFileClose(int file) {
  positions.erase(file);
  WebFsClose(file);
}

bool WebFileExists(const std::string& name) {
  return IsPageScript(name) || WebFsFactsOfPath(name, true).err == 0;
}

// Under Node.js: the bytes of the arguments after the script's own path, each ended by a
// NUL, when /proc/self/cmdline holds exactly the command line Node was given (its own
// options, the script, the arguments, each of which Node decoded to the text it shows);
// else nothing, and -1.
EM_JS(int, web_arguments_size, (), {
  if (Module.rgsPage) return -1;
  try {
    var all = require('fs').readFileSync('/proc/self/cmdline');
    var parts = [], from = 0;
    for (var i = 0; i < all.length; i++)
      if (all[i] === 0) {
        parts.push(all.subarray(from, i));
        from = i + 1;
      }
    var skip = 2 + process.execArgv.length, args = process.argv.slice(2);
    if (parts.length !== skip + args.length) return -1;
    var decoder = new TextDecoder();
    for (var k = 0; k < args.length; k++)
      if (decoder.decode(parts[skip + k]) !== args[k]) return -1;
    Module.rgsArguments = all.subarray(all.length - parts.slice(skip).reduce(function (n, p) { return n + p.length + 1; }, 0));
    return Module.rgsArguments.length;
  } catch (e) {
    return -1;
  }
});

EM_JS(void, web_arguments_take, (char* to), {
  HEAPU8.set(Module.rgsArguments, to);
  Module.rgsArguments = null;
});

std::vector<std::string> WebArguments(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  int n = web_arguments_size();
  if (n < 0) return args;
  std::string all(static_cast<size_t>(n), '\0');
  web_arguments_take(all.data());
  std::vector<std::string> bytes;
  for (size_t from = 0; from < all.size();) {
    size_t end = all.find('\0', from);
    bytes.push_back(all.substr(from, end - from));
    from = end + 1;
  }
  return bytes.size() == args.size() ? bytes : args;
}
