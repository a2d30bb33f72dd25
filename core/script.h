// The script file: opened by ScriptPath as file number 1 and read one raw line at a time.
#pragma once
#include <string>

void ScriptOpen();   // opens ScriptPath at its first line; raises the file layer's errors
void ScriptClose();  // closing a file that is not open does nothing
// The next raw line, without its line end; `line` is untouched on failure. False when nothing is left (the end of the
// file, or a Ctrl-Z). Raises 52 when no file is open, 15 for a line that is too long.
bool ScriptReadLine(std::string& line);
// The number of the line last read (1 for the first line after opening).
long ScriptLine();
// True when no byte is left or the next byte is a Ctrl-Z; consumes nothing.
bool ScriptAtEnd();

// Makes every reopen a real close and open of the file, with nothing held in memory.
void ScriptLiteralReopen(bool on);
