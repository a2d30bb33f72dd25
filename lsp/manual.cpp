// The command reference of rgs-script(7): its COMMANDS section read from the man macros into Markdown, one entry a heading.
#include "lsp/manual.h"

#include <cstdint>
#include <sstream>

#include "contract/utf8.h"

namespace {

// The characters the page names with \(xx or \[xx].
struct NamedChar {
  std::string_view name, text;
};
constexpr NamedChar kNamedChars[] = {
    {"->", "\u2192"}, {"<-", "\u2190"}, {"lq", "\u201c"}, {"rq", "\u201d"}, {"oq", "\u2018"},
    {"cq", "\u2019"}, {"bu", "\u2022"}, {"em", "\u2014"}, {"en", "\u2013"}, {"aq", "'"},
    {"dq", "\""},     {"mu", "\u00d7"}, {"de", "\u00b0"}, {"co", "\u00a9"}, {"rs", "\\"},
};

// A named character's text: \[u2665] by its code point, the others from the table.
std::string Named(std::string_view name) {
  if (name.size() > 1 && name[0] == 'u') {
    uint32_t cp = 0;
    for (char c : name.substr(1)) {
      int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      if (d < 0) return "";
      cp = cp * 16 + static_cast<uint32_t>(d);
    }
    std::string out;
    AppendUtf8(out, cp);
    return out;
  }
  for (const NamedChar& n : kNamedChars)
    if (n.name == name) return std::string(n.text);
  return "";
}

// Decodes troff text. With `markdown` the fonts become ** and * and Markdown's own
// characters are escaped; otherwise the fonts are dropped (plain text, code).
class Decoder {
 public:
  Decoder(bool markdown, char font) : markdown_(markdown), font_(font), previous_(font) { Open(font); }

  void Feed(std::string_view s) {
    for (size_t i = 0; i < s.size(); ++i) {
      char c = s[i];
      if (c != '\\' || i + 1 == s.size()) {
        Char(c);
        continue;
      }
      char e = s[++i];
      switch (e) {
        case 'f':
          if (i + 1 < s.size()) Font(s[++i]);
          break;
        case '(':
          if (i + 2 < s.size()) Text(Named(s.substr(i + 1, 2)));
          i += 2;
          break;
        case '[': {
          size_t close = s.find(']', i);
          if (close == std::string_view::npos) close = s.size();
          Text(Named(s.substr(i + 1, close - i - 1)));
          i = close;
          break;
        }
        case '-': Char('-'); break;
        case 'e': case '\\': Char('\\'); break;
        case ' ': case '~': Char(' '); break;
        case '&': case '|': case '^': case 'c': break;  // no text of their own
        default: Char(e); break;
      }
    }
  }

  std::string Finish() {
    Close(font_);
    return out_;
  }

 private:
  static const char* Marker(char font) { return font == 'B' ? "**" : font == 'I' ? "*" : ""; }
  void Open(char font) {
    if (markdown_) out_ += Marker(font);
  }
  void Close(char font) {
    if (markdown_) out_ += Marker(font);
  }
  void Font(char f) {
    char next = f == 'P' ? previous_ : f == 'B' || f == 'I' ? f : 'R';
    if (next == font_) return;
    Close(font_);
    previous_ = font_;
    font_ = next;
    Open(font_);
  }
  void Char(char c) {
    if (markdown_ && std::string_view("\\*_`[]<>").find(c) != std::string_view::npos) out_ += '\\';
    out_ += c;
  }
  void Text(const std::string& t) { out_ += t; }

  bool markdown_;
  char font_, previous_;
  std::string out_;
};

std::string Decode(std::string_view s, bool markdown, char font = 'R') {
  if (s.empty()) return "";
  Decoder d(markdown, font);
  d.Feed(s);
  return d.Finish();
}

// A macro line's arguments: blank-separated, or in double quotes ("" for a quote).
std::vector<std::string> Args(std::string_view rest) {
  std::vector<std::string> args;
  size_t i = 0;
  while (i < rest.size()) {
    while (i < rest.size() && rest[i] == ' ') ++i;
    if (i == rest.size()) break;
    std::string arg;
    if (rest[i] == '"') {
      for (++i; i < rest.size(); ++i) {
        if (rest[i] == '"') {
          if (i + 1 < rest.size() && rest[i + 1] == '"') {
            arg += '"';
            ++i;
            continue;
          }
          ++i;
          break;
        }
        arg += rest[i];
      }
    } else {
      while (i < rest.size() && rest[i] != ' ') arg += rest[i++];
    }
    args.push_back(arg);
  }
  return args;
}

// The alternating-font macros (.BR, .IR, ...): each argument in turn in one of the two
// fonts, glued together. Bold glued to italic (.BI, .IB) is a form to type: code.
std::string Alternate(const std::vector<std::string>& args, char a, char b, bool markdown) {
  std::string out;
  if (markdown && (a == 'B' || a == 'I') && (b == 'B' || b == 'I')) {
    // The form in a code span; roman text set off inside an argument (\fR...\fP) stands
    // outside it, as the punctuation after a form does.
    std::string form;
    auto flush = [&] {
      if (form.empty()) return;
      out += '`';
      out += form;
      out += '`';
      form.clear();
    };
    for (const std::string& arg : args) {
      std::string_view rest = arg;
      while (!rest.empty()) {
        size_t roman = rest.find("\\fR");
        form += Decode(rest.substr(0, roman), false);
        if (roman == std::string_view::npos) break;
        rest.remove_prefix(roman + 3);
        size_t back = rest.find("\\f");
        flush();
        out += Decode(rest.substr(0, back), true);
        if (back == std::string_view::npos) break;
        rest.remove_prefix(back + 3);
      }
    }
    flush();
    return out;
  }
  for (size_t k = 0; k < args.size(); ++k) out += Decode(args[k], markdown, k % 2 ? b : a);
  return out;
}

// The text of one line of the page, as running text; empty for a macro that has none.
std::string LineText(std::string_view line, bool markdown) {
  if (line.empty() || (line[0] != '.' && line[0] != '\'')) return Decode(line, markdown);
  size_t space = line.find(' ');
  std::string_view name = line.substr(1, space == std::string_view::npos ? std::string_view::npos : space - 1);
  std::vector<std::string> args = Args(space == std::string_view::npos ? "" : line.substr(space + 1));
  std::string joined;
  for (const std::string& a : args) joined += (joined.empty() ? "" : " ") + a;
  if (name == "B" || name == "I") return Decode(joined, markdown, name[0]);
  if (name.size() == 2 && std::string_view("BIR").find(name[0]) != std::string_view::npos &&
      std::string_view("BIR").find(name[1]) != std::string_view::npos && name[0] != name[1])
    return Alternate(args, name[0], name[1], markdown);
  return "";
}

std::string_view MacroName(std::string_view line) {
  if (line.empty() || line[0] != '.') return "";
  return line.substr(1, line.find(' ') == std::string_view::npos ? std::string_view::npos : line.find(' ') - 1);
}

// Gathers running text into paragraphs, list items and example blocks.
struct Markdown {
  std::string out, paragraph;
  bool code = false;

  void Flush() {
    if (paragraph.empty()) return;
    if (!out.empty()) out += "\n\n";
    out += paragraph;
    paragraph.clear();
  }
  void Text(const std::string& t) {
    if (t.empty()) return;
    // Troff joins input lines with a blank; punctuation glued to a macro's text stays glued.
    if (!paragraph.empty() && paragraph.back() != ' ' && paragraph != "- ") paragraph += ' ';
    paragraph += t;
  }
  // One line of an entry's text.
  void Line(std::string_view line) {
    std::string_view macro = MacroName(line);
    if (code) {
      if (macro == "EE") {
        out += "\n```";
        code = false;
      } else if (line.rfind(".\\\"", 0) != 0) {
        out += '\n';
        out += Decode(line, false);
      }
      return;
    }
    if (line.rfind(".\\\"", 0) == 0 || macro == "RS" || macro == "RE" || macro == "TH") return;
    if (macro == "EX") {
      Flush();
      if (!out.empty()) out += "\n\n";
      out += "```rgs";
      code = true;
    } else if (macro == "PP" || macro == "P" || macro == "LP" || macro == "sp" || macro == "br") {
      Flush();
    } else if (macro == "IP") {
      Flush();
      if (line.find("\\(bu") != std::string_view::npos) paragraph = "- ";
    } else {
      Text(LineText(line, true));
    }
  }
  std::string Finish() {
    Flush();
    return out;
  }
};

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The heading's words, commas dropped.
std::vector<std::string> Tokens(const std::string& synopsis) {
  std::vector<std::string> tokens;
  std::istringstream in(synopsis);
  for (std::string t; in >> t;) {
    while (!t.empty() && t.back() == ',') t.pop_back();
    if (!t.empty()) tokens.push_back(t);
  }
  return tokens;
}

bool NamesCommand(const Command& c, const std::string& token) {
  return &c == &command_table::kPrefixRow ? token.rfind(c.word, 0) == 0 : token == c.word;
}

bool AnyCommand(const std::string& token) {
  for (const Command& c : kCommandTable)
    if (NamesCommand(c, token)) return true;
  return false;
}

}  // namespace

std::string TroffInline(std::string_view line) { return LineText(line, true); }

Manual ParseManual(std::string_view troff) {
  Manual manual;
  std::vector<std::string_view> lines = SplitLines(troff);
  size_t i = 0;
  while (i < lines.size() && lines[i] != ".SH COMMANDS") ++i;
  if (i == lines.size()) return manual;
  // The section's opening words, up to its first subsection or entry.
  Markdown intro;
  for (++i; i < lines.size() && MacroName(lines[i]) != "SS" && MacroName(lines[i]) != "TP" &&
            MacroName(lines[i]) != "SH";
       ++i)
    intro.Line(lines[i]);
  std::string opening = intro.Finish();
  if (size_t from = opening.find("A missing operand"); from != std::string::npos) {
    size_t to = opening.find("\n\n", from);
    manual.general = opening.substr(from, to == std::string::npos ? std::string::npos : to - from);
  }
  while (i < lines.size() && MacroName(lines[i]) != "SH") {
    if (MacroName(lines[i]) != "TP" || i + 1 >= lines.size()) {
      ++i;
      continue;
    }
    ManualEntry entry;
    entry.synopsis = LineText(lines[i + 1], false);
    Markdown body;
    for (i += 2; i < lines.size(); ++i) {
      std::string_view macro = MacroName(lines[i]);
      if (!body.code && (macro == "TP" || macro == "SS" || macro == "SH")) break;
      body.Line(lines[i]);
    }
    entry.text = body.Finish();
    size_t index = manual.entries.size();
    for (const std::string& token : Tokens(entry.synopsis))
      for (const Command& c : kCommandTable)
        if (NamesCommand(c, token)) manual.by_word.emplace(std::string(c.word), index);
    manual.entries.push_back(std::move(entry));
  }
  return manual;
}

const Manual& ScriptManual() {
  static const Manual manual = ParseManual(kScriptManual);
  return manual;
}

const ManualEntry* ManualEntryFor(const Manual& manual, const Command& c) {
  auto it = manual.by_word.find(std::string(c.word));
  return it == manual.by_word.end() ? nullptr : &manual.entries[it->second];
}

std::vector<std::string> ManualOperands(const Manual& manual, const Command& c) {
  std::vector<std::string> names;
  const ManualEntry* entry = ManualEntryFor(manual, c);
  if (!entry) return names;
  std::vector<std::string> tokens = Tokens(entry->synopsis);
  size_t k = 0;
  while (k < tokens.size() && !NamesCommand(c, tokens[k])) ++k;
  if (k == tokens.size()) return names;
  if (tokens[k].size() > c.word.size()) names.push_back(tokens[k].substr(c.word.size()));  // glued to the word
  for (++k; k < tokens.size() && !AnyCommand(tokens[k]); ++k) names.push_back(tokens[k]);
  return names;
}
