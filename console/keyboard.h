// Keyboard services of the console: the line editor, the field rule and the key query.
#pragma once
#include <string>
#include <string_view>

#include "contract/host.h"

constexpr size_t kMaxLine = 255;

// Reads one typed line with echo and editing (Backspace, Left, Escape); Enter ends it
// and is not echoed. The caller writes the new line.
std::string ReadLine();
// Leading blanks, tabs and line feeds skipped; a quoted text up to its closing quote;
// otherwise everything up to the first comma.
std::string TextField(std::string_view line);
// The key text: one character, or code 0 and the extended code.
std::string KeyText(Key k);
// The key text of the key waiting, or the empty text when none is; never waits.
std::string PollKey();
// The next key, waited for with the screen brought up to date first.
Key WaitKey();
