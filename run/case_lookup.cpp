// Script names found without regard to ASCII letter case, a part of the path at a time.
#include "run/case_lookup.h"

#include <cerrno>

namespace {

unsigned char Lower(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u + 32) : u;
}

// The first entry of `folder`, in byte order, that matches `part`; false when none does,
// with `error` set for a folder that could not be listed (a refused one is not an empty one).
bool MatchInFolder(const CaseFiles& files, const std::string& folder, const std::string& part,
                   std::string& found, int& error) {
  bool any = false;
  int err = files.list(folder, [&](std::string_view entry) {
    if (SameIgnoringCase(part, entry) && (!any || std::string_view(found) > entry)) {
      found.assign(entry);
      any = true;
    }
  });
  if (err != 0 && err != ENOENT) error = err;
  return any;
}

}  // namespace

bool SameIgnoringCase(std::string_view part, std::string_view entry) {
  if (part.size() != entry.size()) return false;
  for (size_t i = 0; i < part.size(); ++i)
    if (Lower(part[i]) != Lower(entry[i])) return false;
  return true;
}

CaseLookup LookUpIgnoringCase(const std::string& name, const CaseFiles& files) {
  CaseLookup look;
  std::vector<std::string> parts;
  size_t start = 0;
  std::string path;  // the parts resolved so far, each followed by "/"
  if (!name.empty() && name[0] == '/') {
    path = "/";
    start = 1;
  }
  while (start <= name.size()) {
    size_t slash = name.find('/', start);
    if (slash == std::string::npos) slash = name.size();
    parts.push_back(name.substr(start, slash - start));
    start = slash + 1;
  }
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    bool last = i + 1 == parts.size();
    std::string next;
    if (part.empty() || part == "." || part == "..") {
      next = part;
    } else {
      std::string folder = path.empty() ? "." : path;
      look.folders.push_back(folder);
      if (files.exists(path + part)) {
        next = part;
      } else if (!MatchInFolder(files, folder, part, next, look.error)) {
        look.missing_folder = !last;
        return look;
      }
    }
    path += next;
    if (!last) path += "/";
  }
  look.found = true;
  look.path = path;
  return look;
}

int OpenIgnoringCase(const std::string& name, const CaseFiles& files, CaseLookup* how) {
  if (name.find_first_of("*?") != std::string::npos) Raise(ErrorCode::kBadFileName);
  CaseLookup look;
  look.path = name;
  int file = files.open(name);
  if (file == -ENOENT) {
    look = LookUpIgnoringCase(name, files);
    if (!look.found) Raise(OpenErrorOf(look.error ? look.error : ENOENT, look.missing_folder));
    file = files.open(look.path);
  }
  if (file < 0) Raise(OpenErrorOf(-file, false));
  if (files.is_folder(file)) {
    files.close(file);
    Raise(ErrorCode::kPathFileAccess);
  }
  if (how) *how = std::move(look);
  return file;
}

ErrorCode OpenErrorOf(int err, bool missing_folder) {
  switch (err) {
    case ENOENT: return missing_folder ? ErrorCode::kPathNotFound : ErrorCode::kFileNotFound;
    case ENOTDIR: return ErrorCode::kPathNotFound;
    case EMFILE: case ENFILE: return ErrorCode::kTooManyFiles;
    case ENOMEM: return ErrorCode::kOutOfMemory;
    default: return ErrorCode::kPathFileAccess;
  }
}
