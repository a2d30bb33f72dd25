// The web host's file system: Node's, with every name passed as bytes, or in a page the module's files in memory.
#include "web/web_fs.h"

#include <emscripten.h>
#include <fcntl.h>

#include <cerrno>
#include <cstring>

namespace {

// The errno of each of Node's error names, in the order of the names in web_fs_start.
const int32_t kErrnos[] = {ENOENT, EACCES, EPERM,  ENOTDIR, EISDIR, ELOOP, ENAMETOOLONG, EMFILE, ENFILE,
                           ENOMEM, EROFS,  ENOSPC, EEXIST,  EIO,    ENXIO, ESPIPE,       EAGAIN, EPIPE,
                           EBADF,  EINVAL, EFBIG,  EBUSY,   ETXTBSY};

}  // namespace

// Sets Module.rgsFs, which the calls below go through: Node's fs, every name a Buffer of its
// bytes (Node decodes nothing then), or in a page the module's own file system, every name
// a text. A failure is -errno: by Node's error name, or the page's own number.
EM_JS(void, web_fs_start, (const int32_t* errnos, int count), {
  var names = ['ENOENT', 'EACCES', 'EPERM', 'ENOTDIR', 'EISDIR', 'ELOOP', 'ENAMETOOLONG', 'EMFILE', 'ENFILE',
               'ENOMEM', 'EROFS', 'ENOSPC', 'EEXIST', 'EIO', 'ENXIO', 'ESPIPE', 'EAGAIN', 'EPIPE',
               'EBADF', 'EINVAL', 'EFBIG', 'EBUSY', 'ETXTBSY'];
  var errno = {};
  for (var i = 0; i < count; i++) errno[names[i]] = HEAP32[(errnos >> 2) + i];
  var page = !!Module.rgsPage;
  var fs = page ? null : require('fs');
  var encoder = new TextEncoder();
  var r = Module.rgsFs = {out: null};
  r.fail = function (e) {
    if (page) return -(e && e.errno ? e.errno : errno.EIO);
    return -(errno[e && e.code] || errno.EIO);
  };
  r.path = function (p, n) { return page ? UTF8ToString(p, n) : Buffer.from(HEAPU8.subarray(p, p + n)); };
  r.bytes = function (name) { return typeof name === 'string' ? encoder.encode(name) : name; };
  // What a look at a name or an open file shows, into six numbers at out.
  r.facts = function (st, out) {
    var kind = page ? (FS.isFile(st.mode) ? 1 : FS.isDir(st.mode) ? 2 : FS.isFIFO(st.mode) ? 3 : FS.isLink(st.mode) ? 4 : 5)
                    : (st.isFile() ? 1 : st.isDirectory() ? 2 : st.isFIFO() ? 3 : st.isSymbolicLink() ? 4 : 5);
    var dev = BigInt(st.dev), ino = BigInt(st.ino), f = out >> 3, high = BigInt(32), low = BigInt(0xffffffff);
    HEAPF64[f] = kind;
    HEAPF64[f + 1] = Number(dev >> high);
    HEAPF64[f + 2] = Number(dev & low);
    HEAPF64[f + 3] = Number(ino >> high);
    HEAPF64[f + 4] = Number(ino & low);
    HEAPF64[f + 5] = Number(st.size);
    return 0;
  };
  // A result of bytes is kept here, its length returned, for web_fs_take to copy.
  r.keep = function (bytes) {
    r.out = bytes;
    return bytes.length;
  };
  r.fs = fs;
});

EM_JS(int, web_fs_open, (const char* path, int n, int mode, int page_flags), {
  var r = Module.rgsFs;
  try {
    if (Module.rgsPage) return FS.open(r.path(path, n), mode === 0 ? 'r' : mode === 1 ? 'w' : page_flags).fd;
    var c = r.fs.constants;
    return r.fs.openSync(r.path(path, n), mode === 0 ? 'r' : mode === 1 ? 'w' : c.O_WRONLY | c.O_CREAT, 438);
  } catch (e) {
    return r.fail(e);
  }
});

EM_JS(double, web_fs_read, (int file, char* buf, int n, double position), {
  var r = Module.rgsFs;
  try {
    if (Module.rgsPage) return FS.read(FS.getStream(file), HEAP8, buf, n, position < 0 ? undefined : position);
    return r.fs.readSync(file, HEAPU8, buf, n, position < 0 ? null : position);
  } catch (e) {
    return r.fail(e);
  }
});

// A pipe that takes no more for now is waited on, as a blocking write would wait.
EM_JS(double, web_fs_write, (int file, const char* buf, int n), {
  var r = Module.rgsFs;
  for (;;) {
    try {
      if (Module.rgsPage) return FS.write(FS.getStream(file), HEAP8, buf, n);
      return r.fs.writeSync(file, HEAPU8, buf, n);
    } catch (e) {
      if (Module.rgsPage || e.code !== 'EAGAIN') return r.fail(e);
      Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, 2);
    }
  }
});

EM_JS(void, web_fs_close, (int file), {
  try {
    if (Module.rgsPage) FS.close(FS.getStream(file));
    else Module.rgsFs.fs.closeSync(file);
  } catch (e) {
  }
});

EM_JS(int, web_fs_facts_of_path, (const char* path, int n, int follow, double* out), {
  var r = Module.rgsFs;
  try {
    var p = r.path(path, n);
    if (Module.rgsPage) return r.facts(follow ? FS.stat(p) : FS.lstat(p), out);
    return r.facts(follow ? r.fs.statSync(p, {bigint: true}) : r.fs.lstatSync(p, {bigint: true}), out);
  } catch (e) {
    return r.fail(e);
  }
});

EM_JS(int, web_fs_facts_of_file, (int file, double* out), {
  var r = Module.rgsFs;
  try {
    if (Module.rgsPage) {
      var node = FS.getStream(file).node;
      return r.facts(node.node_ops.getattr(node), out);
    }
    return r.facts(r.fs.fstatSync(file, {bigint: true}), out);
  } catch (e) {
    return r.fail(e);
  }
});

// The entries, each as four bytes of its length and its bytes.
EM_JS(int, web_fs_list, (const char* path, int n), {
  var r = Module.rgsFs;
  try {
    var p = r.path(path, n);
    var names = (Module.rgsPage ? FS.readdir(p) : r.fs.readdirSync(p, {encoding: 'buffer'})).map(r.bytes);
    var size = 0;
    names.forEach(function (b) { size += 4 + b.length; });
    var all = new Uint8Array(size), at = 0;
    names.forEach(function (b) {
      new DataView(all.buffer).setUint32(at, b.length, true);
      all.set(b, at + 4);
      at += 4 + b.length;
    });
    return r.keep(all);
  } catch (e) {
    return r.fail(e);
  }
});

EM_JS(int, web_fs_real_name, (const char* path, int n), {
  var r = Module.rgsFs;
  try {
    var p = r.path(path, n);
    return r.keep(r.bytes(Module.rgsPage ? FS.lookupPath(p, {follow: true}).path
                                         : r.fs.realpathSync(p, {encoding: 'buffer'})));
  } catch (e) {
    return r.fail(e);
  }
});

EM_JS(void, web_fs_take, (char* to), {
  HEAPU8.set(Module.rgsFs.out, to);
  Module.rgsFs.out = null;
});

EM_JS(void, web_fs_remove, (const char* path, int n), {
  var r = Module.rgsFs;
  try {
    if (Module.rgsPage) FS.unlink(r.path(path, n));
    else r.fs.unlinkSync(r.path(path, n));
  } catch (e) {
  }
});

namespace {

int Size(const std::string& s) { return static_cast<int>(s.size()); }

// A result of web_fs_keep's kind: its bytes, or -errno.
int Taken(int n, std::string& out) {
  if (n < 0) return n;
  out.resize(static_cast<size_t>(n));
  web_fs_take(out.data());
  return 0;
}

WebFsFacts FactsFrom(int result, const double (&v)[6]) {
  WebFsFacts f;
  if (result < 0) {
    f.err = -result;
    return f;
  }
  f.kind = static_cast<WebFsKind>(static_cast<int>(v[0]));
  f.device = static_cast<uint64_t>(v[1]) << 32 | static_cast<uint64_t>(v[2]);
  f.inode = static_cast<uint64_t>(v[3]) << 32 | static_cast<uint64_t>(v[4]);
  f.size = v[5];
  return f;
}

}  // namespace

void WebFsStart() { web_fs_start(kErrnos, static_cast<int>(sizeof kErrnos / sizeof kErrnos[0])); }

int WebFsOpen(const std::string& path, WebFsMode mode) {
  return web_fs_open(path.data(), Size(path), static_cast<int>(mode), O_WRONLY | O_CREAT);
}

long WebFsRead(int file, char* buf, size_t n, double position) {
  return static_cast<long>(web_fs_read(file, buf, static_cast<int>(n), position));
}

long WebFsWrite(int file, const char* buf, size_t n) {
  return static_cast<long>(web_fs_write(file, buf, static_cast<int>(n)));
}

void WebFsClose(int file) { web_fs_close(file); }

WebFsFacts WebFsFactsOfPath(const std::string& path, bool follow_links) {
  double v[6] = {};
  return FactsFrom(web_fs_facts_of_path(path.data(), Size(path), follow_links ? 1 : 0, v), v);
}

WebFsFacts WebFsFactsOfFile(int file) {
  double v[6] = {};
  return FactsFrom(web_fs_facts_of_file(file, v), v);
}

int WebFsList(const std::string& folder, std::vector<std::string>& entries) {
  std::string all;
  if (int r = Taken(web_fs_list(folder.data(), Size(folder)), all); r < 0) return -r;
  for (size_t at = 0; at + 4 <= all.size();) {
    uint32_t n;
    std::memcpy(&n, all.data() + at, 4);
    entries.push_back(all.substr(at + 4, n));
    at += 4 + n;
  }
  return 0;
}

std::string WebFsRealName(const std::string& path) {
  std::string name;
  return Taken(web_fs_real_name(path.data(), Size(path)), name) < 0 ? std::string() : name;
}

void WebFsRemove(const std::string& path) { web_fs_remove(path.data(), Size(path)); }
