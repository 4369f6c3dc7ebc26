// The manual pages beside the programs follow the programs' help texts: every option,
// exit status and file a help text names is on the page (each command's exit statuses
// in that command's entry), and both pages format without a warning, with or without
// an input encoding given to groff.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "support/command_run.h"
#include "support/scratch_directory.h"

namespace {

const std::string kVeskPage = std::string(VESK_SOURCE_DIR) + "/src/shell/vesk.1";
const std::string kLobuPage = std::string(VESK_SOURCE_DIR) + "/src/lobu/lobu.1";

std::set<std::string> optionsIn(const std::string& text) {
  std::set<std::string> options;
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || c == '-'; };
  for (std::size_t at = text.find("--"); at != std::string::npos; at = text.find("--", at + 2)) {
    std::size_t end = at + 2;
    while (end < text.size() && letter(text[end])) ++end;
    if (end > at + 2 && text[at + 2] != '-' && (at == 0 || !letter(text[at - 1])))
      options.insert(text.substr(at, end - at));
  }
  return options;
}

// One help text: of the program itself (command "") or of one of its commands.
struct Help {
  std::string command;
  std::string text;
};

// vesk's usage and the help of each batch command it lists ("vesk --report ...");
// the options of the interactive program are in the usage itself.
std::vector<Help> veskHelps() {
  const std::string vesk = test_support::shellQuoted(VESK_EXECUTABLE);
  std::vector<Help> helps{{"", test_support::runCommand(vesk + " --help").out}};
  const std::string& usage = helps.front().text;
  std::string commands;
  for (std::size_t at = usage.find("vesk --"); at != std::string::npos; at = usage.find("vesk --", at + 1))
    commands += usage.substr(at + 5, usage.find(' ', at + 5) - at - 5) + " ";
  // --script, --help and --version are the program's own: their help is the usage.
  for (const std::string& command : optionsIn(commands)) {
    const std::string help = test_support::runCommand(vesk + " " + command + " --help").out;
    if (help.rfind("usage: vesk " + command + " ", 0) == 0) helps.push_back({command, help});
  }
  return helps;
}

std::vector<Help> lobuHelps() {
  return {{"", test_support::runCommand(test_support::shellQuoted(LOBU_EXECUTABLE) + " --help").out}};
}

// The page's text between `.SH NAME` and the next section heading.
std::string section(const std::string& page, const std::string& name) {
  const std::size_t from = page.find("\n.SH " + name + "\n");
  if (from == std::string::npos) return "";
  const std::size_t to = page.find("\n.SH ", from + 1);
  return page.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

// Man-format source as the words it shows: "\-" is a minus, macro names and font
// changes go, lines join with blanks.
std::string shownText(const std::string& source) {
  std::string text;
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < source.size(); ++i) {
    const char c = source[i];
    if (c == '\n') {
      text += ' ';
      lineStart = i + 1;
    } else if (c == '.' && i == lineStart) {
      while (i + 1 < source.size() && source[i + 1] != ' ' && source[i + 1] != '\n') ++i;
    } else if (c == '\\' && i + 1 < source.size()) {
      const char e = source[++i];
      if (e == '-') text += '-';
      else if (e == 'f' && i + 1 < source.size()) ++i;
      else if (e == '[' || e == '(') {  // a named character: one that is not a file's
        i = e == '[' ? source.find(']', i) : i + 2;
        text += '?';
      }
    } else {
      text += c;
    }
  }
  return text;
}

// The statuses a text lists: "Exit status: 0 done; 1 bad arguments; ..." gives 0 and 1,
// a number at the start, after a colon or semicolon or first on a line (a table of
// statuses), followed by a blank.
std::set<int> statusesIn(const std::string& text) {
  std::set<int> found;
  bool listed = true;  // the start of the text lists one
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ':' || c == ';' || c == '\n') {
      listed = true;
    } else if (std::isdigit(static_cast<unsigned char>(c)) && listed) {
      std::size_t end = i;
      while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
      if (end < text.size() && std::isspace(static_cast<unsigned char>(text[end])))
        found.insert(std::stoi(text.substr(i, end - i)));
      listed = false;
      i = end - 1;
    } else if (!std::isspace(static_cast<unsigned char>(c))) {
      listed = false;
    }
  }
  return found;
}

// The paragraph of a help text that starts "Exit status:" (or "exit status:"), from
// its colon; "" when it has none.
std::string helpExitStatus(const std::string& help) {
  std::size_t at = help.find("xit status:");
  if (at == std::string::npos) return "";
  at += 10;
  return help.substr(at, help.find("\n\n", at) - at);
}

// The page's EXIT STATUS section as its entries: a `.TP` entry tagged with a command
// ("\-\-report") is that command's; one tagged with a number is that status of the
// program, any other entry the program's own, and so is the text before the first.
std::vector<Help> pageExitStatuses(const std::string& page) {
  const std::string text = section(page, "\"EXIT STATUS\"");
  if (text.empty()) return {};
  std::size_t at = text.find("\n.TP\n");
  std::vector<Help> entries{{"", shownText(text.substr(text.find('\n', 1), at - text.find('\n', 1)))}};
  while (at != std::string::npos) {
    const std::size_t tagEnd = text.find('\n', at + 5), next = text.find("\n.TP\n", at + 1);
    const std::string tag = shownText(text.substr(at + 5, tagEnd - at - 5));
    const std::string body = shownText(text.substr(tagEnd, next == std::string::npos ? std::string::npos : next - tagEnd));
    const std::size_t dashes = tag.find("--");
    if (dashes != std::string::npos)
      entries.push_back({tag.substr(dashes, tag.find(' ', dashes) - dashes), body});
    else if (!tag.empty() && std::all_of(tag.begin(), tag.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == ' '; }))
      entries.push_back({"", tag + " " + body});
    else
      entries.push_back({"", body});
    at = next;
  }
  return entries;
}

// The files a help text names: the program's own files by their endings (vesk.res,
// vesk-chart.so, DATA/vesk.dat) and folders the program makes (capital names ending in
// '/', such as DATA/).
std::set<std::string> filesIn(const std::string& text) {
  auto pathCharacter = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || std::strchr("_-./", c); };
  auto capitals = [](const std::string& s) {
    return s.size() >= 2 && std::all_of(s.begin(), s.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
  };
  std::set<std::string> found;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t end = i;
    while (end < text.size() && pathCharacter(text[end])) ++end;
    const std::string word = text.substr(i, end - i);
    i = end == i ? i + 1 : end;
    std::size_t from = 0;
    for (std::size_t slash = word.find('/'); from <= word.size(); slash = word.find('/', from)) {
      std::string part = word.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
      if (slash != std::string::npos && capitals(part)) found.insert(part + "/");
      while (!part.empty() && part.back() == '.') part.pop_back();
      const std::size_t dot = part.find('.');
      const std::string ending = dot == std::string::npos ? "" : part.substr(dot);
      if (dot > 0 && (ending == ".so" || ending == ".res" || ending == ".dat" || ending == ".txt")) found.insert(part);
      if (slash == std::string::npos) break;
      from = slash + 1;
    }
  }
  return found;
}

struct Program {
  std::string page;
  std::vector<Help> (*helps)();
};

const Program kPrograms[] = {{kVeskPage, veskHelps}, {kLobuPage, lobuHelps}};

}  // namespace

TEST(ManualPages, VeskPageDescribesEveryOption) {
  const std::string page = test_support::readFile(kVeskPage);
  ASSERT_FALSE(page.empty());
  std::string help;
  for (const Help& h : veskHelps()) help += h.text;
  const std::set<std::string> options = optionsIn(help);
  EXPECT_GE(options.size(), 10u) << help;
  const std::string options_section = section(page, "OPTIONS");
  ASSERT_NE(options_section, "");
  for (const std::string& o : options) {
    std::string escaped;  // "--out" is written \-\-out in man format
    for (char c : o) escaped += c == '-' ? "\\-" : std::string(1, c);
    EXPECT_NE(options_section.find(escaped), std::string::npos) << o << " is not described in " << kVeskPage;
  }
}

TEST(ManualPages, LobuPageDescribesEveryOption) {
  const std::string options = shownText(section(test_support::readFile(kLobuPage), "OPTIONS"));
  ASSERT_NE(options, "");
  for (const std::string& o : optionsIn(lobuHelps().front().text))
    EXPECT_NE(options.find(o), std::string::npos) << o << " is not described in " << kLobuPage;
}

// Each command's exit statuses are those of its entry on the page, no more, no fewer;
// those of the program's own help (which may sum up every command's) are those of the
// whole section.
TEST(ManualPages, EveryExitStatusOfTheHelpIsOnThePage) {
  for (const Program& program : kPrograms) {
    const std::vector<Help> entries = pageExitStatuses(test_support::readFile(program.page));
    ASSERT_FALSE(entries.empty()) << program.page;
    std::string wholeSection;
    for (const Help& e : entries) wholeSection += e.text + "\n";
    int compared = 0;
    for (const Help& help : program.helps()) {
      const std::string listed = helpExitStatus(help.text);
      if (listed.empty()) continue;
      const std::string* onPage = help.command.empty() ? &wholeSection : nullptr;
      for (const Help& e : entries)
        if (!help.command.empty() && e.command == help.command) onPage = &e.text;
      const std::string who = help.command.empty() ? "the program" : help.command;
      if (onPage == nullptr) {
        ADD_FAILURE() << program.page << " has no exit status entry for " << who;
        continue;
      }
      EXPECT_EQ(statusesIn(*onPage), statusesIn(listed)) << who << " in " << program.page << ":\n" << *onPage;
      ++compared;
    }
    EXPECT_GT(compared, 0) << "no help text of " << program.page << " lists exit statuses";
  }
}

TEST(ManualPages, EveryFileOfTheHelpIsOnThePage) {
  for (const Program& program : kPrograms) {
    const std::string page = shownText(test_support::readFile(program.page));
    for (const Help& help : program.helps())
      for (const std::string& file : filesIn(help.text))
        EXPECT_NE(page.find(file), std::string::npos)
            << file << " (help of " << (help.command.empty() ? "the program" : help.command) << ") is not in "
            << program.page;
  }
}

// Without -k groff reads bytes as Latin-1, so a page that is silent both ways needs no
// encoding guessed by whoever formats it.
TEST(ManualPages, FormatWithoutWarnings) {
  if (test_support::runCommand("command -v groff").status != 0) GTEST_SKIP() << "no groff here";
  for (const std::string& page : {kVeskPage, kLobuPage})
    for (const char* encoding : {"", "-k "}) {
      const test_support::CommandRun r =
          test_support::runCommand(std::string("groff ") + encoding + "-man -ww -z -Tutf8 " + test_support::shellQuoted(page));
      EXPECT_EQ(r.status, 0) << page;
      EXPECT_EQ(r.err, "") << "groff " << encoding << page;
    }
}
