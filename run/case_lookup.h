// Script names found without regard to ASCII letter case, a part of the path at a time, over any host's folders.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "contract/errors.h"

// True when `entry` is `part` with ASCII letters compared without regard to case; other
// bytes (UTF-8 or not) must be equal.
bool SameIgnoringCase(std::string_view part, std::string_view entry);

// The host's files, as the script's open sees them. Paths and entries are bytes.
struct CaseFiles {
  // True when `path` names something (a symbolic link itself, not followed).
  std::function<bool(const std::string& path)> exists;
  // Calls `entry` for each entry of `folder` ("." for the current one, "/" for the root,
  // else ending in "/"); 0 when it was listed, else the errno of the failure (ENOENT: no
  // such folder).
  std::function<int(const std::string& folder, const std::function<void(std::string_view)>& entry)> list;
  // Opens for reading: the file's number, or -errno.
  std::function<int(const std::string& path)> open;
  std::function<bool(int file)> is_folder;
  std::function<void(int file)> close;
};

struct CaseLookup {
  bool found = false;
  // Found: the path, each part as typed where that names something, else the first entry
  // in byte order that matches it.
  std::string path;
  // Not found: a part before the last matched nothing (a folder is missing), and the
  // errno of a folder that could not be listed (0 when each could).
  bool missing_folder = false;
  int error = 0;
  // The folders whose entries a part was looked for in, in order.
  std::vector<std::string> folders;
};

// Looks `name` up part by part: ".", ".." and empty parts as they are.
CaseLookup LookUpIgnoringCase(const std::string& name, const CaseFiles& files);

// Opens a script by name: as typed, and when that names nothing, by LookUpIgnoringCase.
// Returns the file; raises 64 for a name with a wildcard, 75 for a folder, else the
// error of the failure by OpenErrorOf. How it was found goes to *how (`found` false when
// the name as typed named it, `path` the name opened).
int OpenIgnoringCase(const std::string& name, const CaseFiles& files, CaseLookup* how);

// The run-time error of a script that could not be opened, by the errno of the failure:
// 53 (76 when a folder on the way is missing or not a folder), 67, 7, else 75.
ErrorCode OpenErrorOf(int err, bool missing_folder);
