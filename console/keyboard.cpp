// The line editor and the field rule shared by start-up, the input commands and the debugger.
#include "console/keyboard.h"

#include "console/console.h"
#include "contract/host.h"

namespace {

// Erases the last echoed character: back one cell, a blank, back again.
void EraseOne() {
  // Stepping back first pays an owed scroll. At width 80, a character typed at row 24, column 80
  // scrolls up to row 23; the blank written over it wraps the cursor to row 24, column 1, and the
  // second step returns it to row 23, column 80.
  CursorBack();
  PutChar(' ');
  CursorBack();
}

}  // namespace

std::string ReadLine() {
  std::string line;
  con.cursor_visible = true;
  for (;;) {
    Key k = WaitKey();
    if (k.code == 13) break;
    if (k.code == 8 || (k.code == 0 && k.ext == 75)) {
      if (!line.empty()) {
        line.pop_back();
        EraseOne();
      }
    } else if (k.code == 27) {
      while (!line.empty()) {
        line.pop_back();
        EraseOne();
      }
    } else if (line.size() < kMaxLine) {
      line.push_back(static_cast<char>(k.code));
      PutChar(k.code);
    }
  }
  con.cursor_visible = false;
  return line;
}

std::string TextField(std::string_view line) {
  size_t i = line.find_first_not_of(" \t\n");
  if (i == std::string_view::npos) return {};
  if (line[i] == '"') {
    size_t close = line.find('"', i + 1);
    // In "ab",c the quotes are at 0 and 3, so 3 - 0 - 1 = 2 characters are taken; an unclosed
    // quote takes the rest of the line.
    return std::string(line.substr(i + 1, close == std::string_view::npos ? std::string_view::npos : close - i - 1));
  }
  size_t comma = line.find(',', i);
  return std::string(line.substr(i, comma == std::string_view::npos ? std::string_view::npos : comma - i));
}

std::string KeyText(Key k) {
  if (k.code != 0) return std::string(1, static_cast<char>(k.code));
  // Two characters long even though the first is 0, so an empty text from PollKey can only mean
  // that no key was waiting.
  return std::string{'\0', static_cast<char>(k.ext)};
}

// A script changed while its keys were typed is read anew at the next jump.
std::string PollKey() {
  Key k;
  if (!host.key_poll(k)) return {};
  host.watch_sync();
  return KeyText(k);
}

Key WaitKey() {
  host.display_sync();
  Key k = host.key_wait();
  host.watch_sync();
  return k;
}
