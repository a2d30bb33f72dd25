// The run's output files (--wav, --trace): checked before the run starts, never a script.
#pragma once
#include <cstdio>
#include <string>

struct OutputFile {
  const char* option = "";  // the option that named it, for messages
  std::string path;         // empty: not asked for
  bool created = false;     // it did not exist before: removed again after a usage error
};

extern OutputFile wav_output, trace_output;

// Checks each output asked for: an existing file whose name ends in ".rgs" (any case),
// or one that cannot be created, is a usage error. Returns the problem (empty when all is
// well); nothing has been written, though a missing file now exists, empty.
std::string OutputsCheck();
// Once the script's name is known: an output that is that very file is a usage error.
std::string OutputsCheckScript(const std::string& script_path);
// After a usage error: the files created by the check are removed again.
void OutputsDiscard();
// Opens a checked output for writing, emptied, once the run has started (so a name such
// as /dev/stderr means what standard error is by then). Null when it was not asked for;
// a failure is a usage error, returned in `problem`.
std::FILE* OutputOpen(const OutputFile& f, std::string& problem);
