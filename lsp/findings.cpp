// The checker's findings in the editor: diagnostics with their ranges, and the quick fixes that mend them.
#include <algorithm>

#include "lsp/features.h"

// Turns the checker's findings into what the editor shows, each finding a diagnostic and some of
// them also a quick fix. DiagnosticOf sets the range in steps: the whole line, then the one word
// if the finding names one, then an end moved to the last line of a longer finding. CodeActions
// takes its range from DiagnosticOf, so a replacement covers the text that is marked.
Diagnostic DiagnosticOf(const Document& doc, const Finding& f) {
  size_t line = static_cast<size_t>(std::max(f.line, 1L) - 1);
  Diagnostic d;
  d.range = LineRange(doc, line);
  if (f.word >= 0 && line < doc.check.lines.size()) {
    Span s = WordSpan(doc.check.lines[line].raw, static_cast<size_t>(f.word) + 1);
    d.range = LineRange(doc, line, s.from, s.to);
  }
  if (f.last_line > f.line) d.range.end = LineRange(doc, static_cast<size_t>(f.last_line - 1)).end;
  d.severity = f.severity;
  d.code = f.code;
  d.message = f.text;
  d.unnecessary = f.code == "unreachable";
  return d;
}

std::vector<Diagnostic> Diagnostics(const Document& doc) {
  std::vector<Diagnostic> out;
  out.reserve(doc.check.found.size());
  for (const Finding& f : doc.check.found) out.push_back(DiagnosticOf(doc, f));
  return out;
}

namespace {

// STOP on a line of its own after the script's last line.
TextEdit AddStop(const Document& doc) {
  const std::vector<CheckLine>& lines = doc.check.lines;
  // With no lines there is nothing to break away from, so STOP goes in without a line end before
  // it.
  if (lines.empty()) return {{TextEnd(doc), TextEnd(doc)}, "STOP"};
  Position end = ToEditor(doc, {lines.size() - 1, static_cast<uint32_t>(lines.back().raw.size())});
  return {{end, end}, std::string(LineEndOf(doc)) + "STOP"};
}

}  // namespace

std::vector<CodeAction> CodeActions(const Document& doc, size_t first_line, size_t last_line) {
  std::vector<CodeAction> actions;
  for (const Finding& f : doc.check.found) {
    size_t from = static_cast<size_t>(std::max(f.line, 1L) - 1);
    size_t to = f.last_line > f.line ? static_cast<size_t>(f.last_line - 1) : from;
    if (to < first_line || from > last_line) continue;
    if (!f.fix.empty()) {
      Diagnostic d = DiagnosticOf(doc, f);
      actions.push_back({"Replace " + TextIn(doc, d.range) + " with " + f.fix, {{d.range, f.fix}}, {f}, true});
    } else if (f.code == "no-stop" || f.code == "end-without-stop") {
      actions.push_back({"Add STOP at the end of the script", {AddStop(doc)}, {f}, true});
    }
  }
  return actions;
}
