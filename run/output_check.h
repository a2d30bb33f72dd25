// The checks of the run's output files (--wav, --trace) before anything runs, over any host's file system.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "contract/host.h"

// What the host's file system shows of a name, every link on the way followed.
struct PathFacts {
  bool exists = false;
  bool regular = false;
  bool fifo = false;
  uint64_t device = 0, inode = 0;  // which file it is
};

// The host's part: looking, creating and removing, by name (bytes).
struct OutputFiles {
  PathFacts (*facts)(const std::string& path);
  // The script as a run opens it (the name as given, then without letter case): what it
  // is, or nothing when it cannot be opened.
  PathFacts (*script_facts)(const std::string& path);
  // The name of the file itself, every link on its way followed; empty when not found.
  std::string (*real_name)(const std::string& path);
  // Opens for writing, creating a missing file and emptying none, and closes: 0 or errno.
  int (*create)(const std::string& path);
  void (*remove)(const std::string& path);
};

// The host services of the same names without the "Check" (contract/host.h), over `fs`.
std::string CheckOutputs(OutputFile* files, size_t n, const OutputFiles& fs);
std::string CheckOutputsAgainstScript(const OutputFile* files, size_t n, const std::string& script_path,
                                      const OutputFiles& fs);
void DiscardOutputs(OutputFile* files, size_t n, const OutputFiles& fs);
