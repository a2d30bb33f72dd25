// The run's output files (--wav, --trace) on the file system: checked before the run starts, never a script.
#pragma once
#include <cstdio>
#include <string>

#include "contract/host.h"

// The host services of the same names (contract/host.h).
std::string OutputsCheck(OutputFile* files, size_t n);
std::string OutputsCheckScript(const OutputFile* files, size_t n, const std::string& script_path);
void OutputsDiscard(OutputFile* files, size_t n);
// Opened with the name as it is then (so a name such as /dev/stderr means what standard
// error is by then).
std::FILE* OutputOpen(const OutputFile& f, std::string& problem);
