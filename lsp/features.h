// What an editor asks of a script, answered from the checker's reading, the command table and the manual: no protocol here.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lsp/document.h"

// A finding placed in the editor's text.
struct Diagnostic {
  Range range;
  Severity severity;
  std::string_view code;
  std::string message;
  bool unnecessary = false;  // code that can never run, which editors show faded
};
std::vector<Diagnostic> Diagnostics(const Document& doc);
// The editor form of one finding.
Diagnostic DiagnosticOf(const Document& doc, const Finding& f);

struct Hover {
  Range range;           // the word hovered
  std::string markdown;
};
std::optional<Hover> HoverAt(const Document& doc, ScriptPlace place);

// What a completion item is, by the kinds editors show.
enum class CompletionKind : uint8_t { kCommand, kMarker, kLabel, kRegister };
struct Completion {
  std::string label;
  CompletionKind kind;
  std::string detail;
  std::string documentation;  // Markdown, or empty
  std::string insert;         // the text to insert: a snippet with ${1:name} fields when `snippet`
  bool snippet = false;
};
std::vector<Completion> CompletionsAt(const Document& doc, ScriptPlace place);

// The marker line a jump at this place lands on: its whole line; none where no jump is,
// or where its search finds nothing.
std::optional<Range> DefinitionAt(const Document& doc, ScriptPlace place);
// The jumps that land on the marker line at this place (or on the one a jump at this
// place lands on): each jump's label; with the marker line's own label first when asked.
std::vector<Range> ReferencesAt(const Document& doc, ScriptPlace place, bool declaration);

// The symbols of a document kind, as editors number them.
enum class SymbolKind : uint8_t { kMarker, kLoop };
struct Symbol {
  std::string name, detail;
  SymbolKind kind;
  Range range, selection;
  std::vector<Symbol> children;
};
// The marker lines, and the loops (FOR ... NEXT, DO ... WHILE) with what they hold nested.
std::vector<Symbol> Symbols(const Document& doc);

// The editor lines each loop spans, for folding.
struct Fold {
  uint32_t start, end;
};
std::vector<Fold> Folds(const Document& doc);

struct TextEdit {
  Range range;
  std::string text;
};

// The label at this place that a rename would change: its range and text.
struct RenameTarget {
  Range range;
  std::string label;
};
std::optional<RenameTarget> PrepareRename(const Document& doc, ScriptPlace place);
// Renames the label at this place: the marker line and every jump that lands on it. An
// error (and no edits) when there is no label here, when the name cannot be a label, or
// when any jump of the script would land elsewhere afterwards.
struct RenameResult {
  std::vector<TextEdit> edits;
  std::string error;
};
RenameResult Rename(const Document& doc, ScriptPlace place, std::string_view name);

// A quick fix for findings on the lines of a range.
struct CodeAction {
  std::string title;
  std::vector<TextEdit> edits;
  std::vector<Finding> fixes;  // the findings it mends
  bool preferred = false;
};
std::vector<CodeAction> CodeActions(const Document& doc, size_t first_line, size_t last_line);
