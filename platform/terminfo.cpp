// Terminfo, read through ncurses' low-level library, kept to this one file for its many macros.
#include "platform/terminfo.h"

#include <curses.h>
#include <term.h>

namespace {

// A capability's string without its padding ("$<5>"), which a terminal of today needs not.
std::string Capability(const char* name) {
  char* s = tigetstr(name);
  if (!s || s == reinterpret_cast<char*>(-1)) return {};
  std::string out;
  for (const char* p = s; *p; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      while (*p && *p != '>') ++p;
      if (!*p) break;
      continue;
    }
    out.push_back(*p);
  }
  return out;
}

}  // namespace

KeypadStrings TerminfoKeypad(int fd) {
  int err = 0;
  if (setupterm(nullptr, fd, &err) != OK) return {};
  KeypadStrings k{Capability("smkx"), Capability("rmkx")};
  del_curterm(set_curterm(nullptr));
  return k;
}
