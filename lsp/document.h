// An editor's document: its Unicode text, the script file it stands for, the checker's reading of it, and positions both ways.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/checker.h"

// A place in the editor's text: a line (split at CR, LF and CR LF) and an offset in
// UTF-16 code units, as editors count.
struct Position {
  uint32_t line = 0, character = 0;
};
struct Range {
  Position start, end;
};

// A place in the script as the interpreter reads it: a line of the file in its own
// format and a character of that line (a code page 437 code).
struct ScriptPlace {
  size_t line = 0;
  uint32_t column = 0;
};

// One line of the editor's text: where it starts in the text and in the script's bytes.
struct EditorLine {
  size_t text = 0;   // offset in Document::text
  size_t bytes = 0;  // offset in Document::bytes
  size_t size = 0;   // bytes of text, the line end left out
};

struct Document {
  std::string uri;
  int64_t version = 0;
  std::string text;  // UTF-8, as the editor holds it
  // The file on disk is not UTF-8, so the editor decoded it one byte a character:
  // U+0000 to U+00FF stand for those bytes again.
  bool eight_bit = false;

  // Derived from the text by Analyse.
  std::string bytes;                // the script file the text stands for
  std::vector<EditorLine> editor;   // the editor's lines
  Checker check;                    // the checker's reading and findings
};

// Sets the text, then reads it as the interpreter will and checks it.
void SetText(Document& doc, std::string text);
// Replaces a range of the text; false (nothing changed) for a range outside the text.
// The editor's lines follow at once; Analyse afterwards, once for a batch of edits.
bool EditText(Document& doc, const Range& range, std::string_view replacement);
// The editor's lines of the text as it stands (after the text was set directly).
void IndexLines(Document& doc);
// The script's bytes, the editor's lines and the checker's reading, from the text.
void Analyse(Document& doc);

// The script's bytes for a piece of editor text: UTF-8 as it is; in an eight-bit
// document each character its byte (or its code page 437 code above U+00FF, `?` for
// none).
std::string ScriptBytes(std::string_view text, bool eight_bit);

// The script's place of an editor position; false for a line past the end. A
// character past the end of its line stands for the line's end.
bool ToScript(const Document& doc, Position pos, ScriptPlace& place);
// The editor position of a script place; a column past the end is the line's end.
Position ToEditor(const Document& doc, ScriptPlace place);
// The editor range of characters [from, to) of a script line; to == 0 covers the line.
Range LineRange(const Document& doc, size_t line, uint32_t from = 0, uint32_t to = 0);
// The editor's text in a range of it.
std::string TextIn(const Document& doc, const Range& range);
// The end of the editor's text.
Position TextEnd(const Document& doc);
// The line end the text uses first ("\r\n", "\r" or "\n"), "\n" when it has none.
std::string_view LineEndOf(const Document& doc);
