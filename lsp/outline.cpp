// The outline of a script: its marker lines and its loops (FOR ... NEXT, DO ... WHILE), nested, and the loops as folds.
#include <algorithm>
#include <map>

#include "lsp/features.h"
#include "lsp/places.h"

namespace {

// A loop: the script lines it spans and the line that names it.
struct Loop {
  size_t first, last, head;
  bool for_loop;
};

bool FlowIs(const CheckLine& line, Flow flow) { return line.cmd && line.cmd->flow == flow; }

// FOR ... NEXT: a FOR line and the last NEXT after it that lands on it. DO ... WHILE:
// the WHILE lines before a DO line that land on it; the loop goes back to the marker
// line that the GOTO just before the DO line lands on, when that comes first.
std::vector<Loop> Loops(const Checker& check) {
  const std::vector<CheckLine>& lines = check.lines;
  std::map<size_t, size_t> for_end, do_start;
  for (size_t j = 0; j < lines.size(); ++j) {
    if (lines[j].lands < 0) continue;
    size_t m = static_cast<size_t>(lines[j].lands);
    if (FlowIs(lines[j], Flow::kLoop) && m < j) for_end[m] = std::max(for_end[m], j);
    // A WHILE that jumps forward to its DO line; an IF or IFSTR forward is no loop.
    if (lines[j].cmd && lines[j].cmd->handler == CmdWhile && m > j && !lines[m].cmd) {
      auto it = do_start.find(m);
      if (it == do_start.end() || it->second > j) do_start[m] = j;
    }
  }
  std::vector<Loop> loops;
  for (auto [f, end] : for_end) loops.push_back({f, end, f, true});
  for (auto [d, start] : do_start) {
    size_t g = d;
    while (g > start + 1 && !lines[g - 1].cmd) --g;
    if (g - 1 > start && FlowIs(lines[g - 1], Flow::kGoto) && lines[g - 1].lands >= 0 &&
        static_cast<size_t>(lines[g - 1].lands) <= start)
      start = static_cast<size_t>(lines[g - 1].lands);
    loops.push_back({start, d, d, false});
  }
  return loops;
}

std::string Trimmed(std::string s) {
  size_t a = s.find_first_not_of(" \t");
  size_t b = s.find_last_not_of(" \t");
  return a == std::string::npos ? s : s.substr(a, b - a + 1);
}

std::string LinesText(size_t first, size_t last) {
  return "lines " + std::to_string(first + 1) + "\u2013" + std::to_string(last + 1);
}

struct Node {
  size_t first, last;
  Symbol symbol;
  std::vector<size_t> children;
};

Symbol Build(std::vector<Node>& nodes, size_t i) {
  Symbol s = std::move(nodes[i].symbol);
  for (size_t k : nodes[i].children) s.children.push_back(Build(nodes, k));
  return s;
}

}  // namespace

std::vector<Symbol> Symbols(const Document& doc) {
  const Checker& check = doc.check;
  std::vector<Node> nodes;
  std::vector<bool> heads(check.lines.size());
  for (const Loop& loop : Loops(check)) {
    heads[loop.head] = true;
    Symbol s;
    s.kind = SymbolKind::kLoop;
    s.name = Trimmed(TextIn(doc, LineRange(doc, loop.head)));
    s.detail = (loop.for_loop ? "FOR \u2026 NEXT, " : "WHILE \u2026 DO, ") + LinesText(loop.first, loop.last);
    s.range = {LineRange(doc, loop.first).start, LineRange(doc, loop.last).end};
    Span word = WordSpan(check.lines[loop.head].raw, 1);
    s.selection = LineRange(doc, loop.head, word.from, word.to);
    nodes.push_back({loop.first, loop.last, std::move(s), {}});
  }
  std::vector<size_t> landing(check.lines.size());  // the jumps that land on each line
  for (const CheckLine& line : check.lines)
    if (line.lands >= 0) ++landing[static_cast<size_t>(line.lands)];
  for (size_t i = 0; i < check.lines.size(); ++i) {
    MarkerInfo info;
    if (heads[i] || check.lines[i].cmd || !MarkerAt(check.lines[i], info)) continue;
    Symbol s;
    s.kind = SymbolKind::kMarker;
    s.name = Trimmed(TextIn(doc, LineRange(doc, i)));
    size_t jumps = landing[i];
    s.detail = jumps == 0 ? "no jump lands here" : jumps == 1 ? "1 jump" : std::to_string(jumps) + " jumps";
    s.range = LineRange(doc, i);
    s.selection = s.range;
    nodes.push_back({i, i, std::move(s), {}});
  }
  if (nodes.empty()) return {};
  std::vector<size_t> order(nodes.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return nodes[a].first != nodes[b].first ? nodes[a].first < nodes[b].first : nodes[a].last > nodes[b].last;
  });
  // Each node goes into the innermost open one that holds it whole; a loop that only
  // overlaps another stands beside it.
  std::vector<size_t> roots, open;
  for (size_t k : order) {
    while (!open.empty() && !(nodes[k].first >= nodes[open.back()].first && nodes[k].last <= nodes[open.back()].last))
      open.pop_back();
    (open.empty() ? roots : nodes[open.back()].children).push_back(k);
    open.push_back(k);
  }
  std::vector<Symbol> out;
  for (size_t k : roots) out.push_back(Build(nodes, k));
  return out;
}

std::vector<Fold> Folds(const Document& doc) {
  std::vector<Fold> out;
  for (const Loop& loop : Loops(doc.check)) {
    uint32_t start = LineRange(doc, loop.first).start.line, end = LineRange(doc, loop.last).end.line;
    if (end > start) out.push_back({start, end});
  }
  std::sort(out.begin(), out.end(), [](const Fold& a, const Fold& b) { return a.start < b.start; });
  return out;
}
