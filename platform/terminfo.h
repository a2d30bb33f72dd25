// What the terminal's terminfo entry says about keypad transmit mode.
#pragma once
#include <string>

// The strings that put the keypad into transmit mode and back (terminfo smkx and rmkx)
// for the terminal TERM names, written to `fd`; empty when the entry has none.
struct KeypadStrings {
  std::string on, off;
};
KeypadStrings TerminfoKeypad(int fd);
