// The web host's files: scripts opened by name (as typed, then without letter case), the run's output files, the names given as arguments.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "contract/host.h"

// In a page: the name the page's script runs under (any text), which opens it and no other.
void WebPageScript(const char* name);

// The host services of the same names without "Web" (contract/host.h).
int WebFileOpen(const std::string& name, std::string* resolved);
long long WebFileRegularSize(int file);
size_t WebFileRead(int file, char* buf, size_t n);
void WebFileSeek(int file, long long offset);
void WebFileClose(int file);
bool WebFileExists(const std::string& name);

std::string WebOutputsCheck(OutputFile* files, size_t n);
std::string WebOutputsCheckScript(const OutputFile* files, size_t n, const std::string& script_path);
void WebOutputsDiscard(OutputFile* files, size_t n);
std::FILE* WebOutputOpen(const OutputFile& f, std::string& problem);

// The arguments after the program's name as the bytes they were given. Node.js decodes its
// command line as UTF-8, losing any other bytes, so under Node.js they are read again from
// /proc/self/cmdline where it can be; in a page they are the page's own texts.
std::vector<std::string> WebArguments(int argc, char** argv);
