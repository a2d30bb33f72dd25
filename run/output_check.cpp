// The --wav and --trace files, checked before anything runs: never a script, never two names of one file.
#include "run/output_check.h"

#include <cstring>

namespace {

bool EndsInRgs(const std::string& path) {
  if (path.size() < 4) return false;
  std::string tail = path.substr(path.size() - 4);
  for (char& c : tail)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return tail == ".rgs";
}

bool SameFile(const PathFacts& a, const PathFacts& b) {
  return a.exists && b.exists && a.device == b.device && a.inode == b.inode;
}

}  // namespace

std::string CheckOutputs(OutputFile* files, size_t n, const OutputFiles& fs) {
  for (size_t i = 0; i < n; ++i) {
    OutputFile* f = &files[i];
    if (f->path.empty()) continue;
    PathFacts here = fs.facts(f->path);
    // A link that leads to a script counts as the script's own name.
    if (here.exists && (EndsInRgs(f->path) || EndsInRgs(fs.real_name(f->path))))
      return std::string(f->option) + " " + f->path + " would overwrite a script";
    // A FIFO is left alone until the run opens it: opened and closed here, it would send
    // its reader an end of file, and the run's own open would then wait for a new reader.
    if (here.fifo) continue;
    // Opened without emptying: the old content stays until the run starts.
    if (int err = fs.create(f->path)) return "cannot create " + f->path + ": " + std::strerror(err);
    f->created = !here.exists;
  }
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = i + 1; j < n; ++j) {
      if (files[i].path.empty() || files[j].path.empty()) continue;
      PathFacts a = fs.facts(files[i].path), b = fs.facts(files[j].path);
      if (SameFile(a, b) && a.regular)
        return std::string(files[i].option) + " and " + files[j].option + " name the same file " + files[j].path;
    }
  }
  return {};
}

std::string CheckOutputsAgainstScript(const OutputFile* files, size_t n, const std::string& script_path,
                                      const OutputFiles& fs) {
  bool any = false;
  for (size_t i = 0; i < n; ++i) any = any || !files[i].path.empty();
  if (!any) return {};
  // The script as the run will open it: the name as given (not opened, as a FIFO would
  // lose its writer), then without letter case. Not there: no output can be it, and the
  // run reports the failure itself.
  PathFacts script = fs.facts(script_path);
  if (!script.exists) script = fs.script_facts(script_path);
  if (!script.exists) return {};
  for (size_t i = 0; i < n; ++i) {
    const OutputFile* f = &files[i];
    if (!f->path.empty() && SameFile(fs.facts(f->path), script))
      return std::string(f->option) + " " + f->path + " is the script itself";
  }
  return {};
}

void DiscardOutputs(OutputFile* files, size_t n, const OutputFiles& fs) {
  for (size_t i = 0; i < n; ++i) {
    OutputFile* f = &files[i];
    if (f->created) fs.remove(f->path);
    f->created = false;
  }
}
