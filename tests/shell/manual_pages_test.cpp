// The manual pages beside the programs: every option the programs' help texts name is
// described in vesk.1, and both pages format without a warning.
#include <gtest/gtest.h>

#include <set>
#include <string>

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

}  // namespace

TEST(ManualPages, VeskPageDescribesEveryOption) {
  const std::string page = test_support::readFile(kVeskPage);
  ASSERT_FALSE(page.empty());
  const std::string vesk = test_support::shellQuoted(VESK_EXECUTABLE);
  std::string help = test_support::runCommand(vesk + " --help").out;
  // Each batch command ("vesk --report ..." in the usage) has a help text of its own;
  // the options of the interactive program are in the usage itself.
  std::string commands;
  for (std::size_t at = help.find("vesk --"); at != std::string::npos; at = help.find("vesk --", at + 1))
    commands += help.substr(at + 5, help.find(' ', at + 5) - at - 5) + " ";
  for (const std::string& command : optionsIn(commands))
    if (command != "--script") help += test_support::runCommand(vesk + " " + command + " --help").out;
  const std::set<std::string> options = optionsIn(help);
  EXPECT_GE(options.size(), 10u) << help;
  const std::size_t from = page.find(".SH OPTIONS"), to = page.find(".SH ", from + 1);
  ASSERT_NE(from, std::string::npos);
  const std::string section = page.substr(from, to - from);
  for (const std::string& o : options) {
    std::string escaped;  // "--out" is written \-\-out in man format
    for (char c : o) escaped += c == '-' ? "\\-" : std::string(1, c);
    EXPECT_NE(section.find(escaped), std::string::npos) << o << " is not described in " << kVeskPage;
  }
}

TEST(ManualPages, FormatWithoutWarnings) {
  if (test_support::runCommand("command -v groff").status != 0) GTEST_SKIP() << "no groff here";
  for (const std::string& page : {kVeskPage, kLobuPage}) {
    const test_support::CommandRun r =
        test_support::runCommand("groff -k -man -ww -z -Tutf8 " + test_support::shellQuoted(page));
    EXPECT_EQ(r.status, 0) << page;
    EXPECT_EQ(r.err, "") << page;
  }
}
