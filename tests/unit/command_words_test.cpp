// The command words that the editor files and the language manual list, and the number of
// commands the documents give, held against the command table: a command added to the
// table and forgotten there fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "core/commands.h"

namespace {

// The checkout this test was compiled from.
const std::filesystem::path kRoot = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();

std::string ReadFile(const char* relative) {
  std::ifstream in(kRoot / relative, std::ios::binary);
  EXPECT_TRUE(in) << "cannot read " << (kRoot / relative);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

using Words = std::set<std::string>;

Words TableWords() {
  Words words;
  for (const Command& c : kCommandTable) words.emplace(c.word);
  return words;
}

// Vim: the words of each shape in s:shapes, the loop's prefix row written as the pattern
// of every word that begins with it.
Words VimWords(const std::string& text) {
  Words words;
  size_t from = text.find("let s:shapes = {");
  size_t to = text.find("\\ }", from);
  EXPECT_NE(from, std::string::npos) << "no s:shapes in the Vim syntax file";
  if (from == std::string::npos || to == std::string::npos) return words;
  std::istringstream block(text.substr(from, to - from));
  std::string line;
  const std::regex row(R"(^\s*\\ '[^']*': '([^']*)',)");
  const std::string prefix = std::string(command_table::kPrefixRow.word) + "[^\\x20]*";
  while (std::getline(block, line)) {
    std::smatch m;
    if (!std::regex_search(line, m, row)) continue;
    std::istringstream list(m[1].str());
    for (std::string w; list >> w;) words.insert(w == prefix ? std::string(command_table::kPrefixRow.word) : w);
  }
  return words;
}

// VS Code: every alternative of the case-blind groups (?i:...) that match a command word.
Words TextMateWords(const std::string& text) {
  Words words;
  const std::regex group(R"(\(\?i:([A-Z|]+)\))");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), group); it != std::sregex_iterator(); ++it) {
    std::istringstream list((*it)[1].str());
    for (std::string w; std::getline(list, w, '|');) words.insert(w);
  }
  return words;
}

// The manual: the words in capitals of each tagged paragraph's heading in COMMANDS
// (".BI \"SINE \" r ..." names three).
Words ManualWords(const std::string& text) {
  Words words;
  std::istringstream in(text);
  std::string line, section, previous;
  const std::regex word(R"(\b[A-Z]{2,}\b)");
  while (std::getline(in, line)) {
    if (line.rfind(".SH", 0) == 0) section = line;
    if (section == ".SH COMMANDS" && previous == ".TP") {
      std::string args = line.substr(std::min(line.find(' '), line.size()));
      for (auto it = std::sregex_iterator(args.begin(), args.end(), word); it != std::sregex_iterator(); ++it)
        words.insert(it->str());
    }
    previous = line;
  }
  return words;
}

// Each word missing from `listed` and each word it has beyond the table, for the report.
std::string Differences(const Words& table, const Words& listed) {
  std::string out;
  for (const std::string& w : table)
    if (!listed.count(w)) out += " missing " + w + ";";
  for (const std::string& w : listed)
    if (!table.count(w)) out += " not a command " + w + ";";
  return out;
}

TEST(CommandWords, EditorsAndManualListTheTable) {
  const Words table = TableWords();
  ASSERT_EQ(table.size(), kCommandTable.size()) << "a word stands in two rows";
  struct Listing {
    const char* file;
    Words (*read)(const std::string&);
  };
  for (const Listing& l : {Listing{"editors/vim/syntax/rgs.vim", VimWords},
                           Listing{"editors/vscode/syntaxes/rgs.tmLanguage.json", TextMateWords},
                           Listing{"doc/rgs-script.7", ManualWords}}) {
    Words listed = l.read(ReadFile(l.file));
    EXPECT_EQ(Differences(table, listed), "") << l.file;
  }
}

// The texts that count the commands ("its 52 commands") give the table's size.
TEST(CommandWords, CountsInTheDocsAreTheTableSize) {
  const std::regex count(R"(\b([0-9]+)\s+command)");  // the number may end a line of the source
  for (const char* file : {"README.md", "doc/rgs.1", "doc/rgs-script.7", "editors/vim/syntax/rgs.vim"}) {
    std::string text = ReadFile(file);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), count); it != std::sregex_iterator(); ++it)
      EXPECT_EQ(std::stoul((*it)[1].str()), kCommandTable.size()) << file << ": \"" << it->str() << '"';
  }
}

}  // namespace
