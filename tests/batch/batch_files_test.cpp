// What the batch front ends do with the files and texts a user hands them: --out to
// every kind of file, a scheme argument that is endless or far too long, control codes
// in a title, and element lists that are no text. Run as the real executable.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <sstream>

#include "common/cp866.h"
#include "platform/files.h"
#include "scheme/scheme_files.h"
#include "study_fixture.h"
#include "support/command_run.h"

using namespace scheme;
using namespace analysis;

using namespace study_test;
namespace fs = std::filesystem;

namespace {

using test_support::CommandRun;

// runCommand takes one command line, so a path or an element list goes through here before it is
// joined to the others; otherwise blanks and escape codes inside it could split or change the
// arguments.
std::string quote(const std::string& s) { return test_support::shellQuoted(s); }

// A folder of this test's own inside the scratch directory.
std::string folder(const std::string& name) {
  // The name ends in a slash, so tests append file names to it directly.
  const std::string dir = test_support::scratchDirectory() + name + "/";
  // Leftovers of an earlier run have to go first: create_symlink throws when the link exists, and
  // mknod fails on an existing name, which the tests would take for missing root rights and skip.
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// The arguments are joined as they stand, so callers quote each path themselves and leave option
// names bare.
CommandRun vesk(const std::string& command, const std::string& arguments) {
  return test_support::runCommand(quote(VESK_EXECUTABLE) + " " + command + " " + arguments);
}

// Returns the path so that a call can stand inside quote(). A failed save is an EXPECT because the
// ASSERT macros need a function returning void.
std::string writeScheme(const Scheme& s, const std::string& path) {
  EXPECT_TRUE(platform::saveFile(path, encodeSchemeFile(s.entry, s.topology, SchemeFileForm::User)).ok());
  return path;
}

// A last line without a newline counts, and a final newline adds nothing: "a\nb" and "a\nb\n" both
// give 2.
int lineCount(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  int n = 0;
  while (std::getline(in, line)) ++n;
  return n;
}

}  // namespace

TEST(BatchFiles, OutFollowsLinksWritesDevicesInPlaceAndReportsTheirErrors) {
  const std::string dir = folder("out_kinds");
  const std::string scheme = writeScheme(simpsonThreeSpeed(), dir + "simpson.dat");
  const CommandRun plain = vesk("--report", quote(scheme));
  ASSERT_EQ(plain.status, 0) << plain.err;
  // The result file holds 80 characters plus CR LF for each printed line, so a report of 3 lines
  // would take 246 bytes. The run without --out supplies the line count.
  const std::size_t reportBytes = static_cast<std::size_t>(lineCount(plain.out)) * 82;

  // A link stays a link; its file gets the report and keeps its permissions.
  ASSERT_TRUE(platform::saveFile(dir + "old.txt", "old").ok());
  // A mode that a newly created file would not normally get, so replacing the file instead of
  // keeping its permissions shows up below.
  ASSERT_EQ(chmod((dir + "old.txt").c_str(), 0600), 0);
  // The target is relative to the folder of the link, not to the working directory of the test.
  fs::create_symlink("old.txt", dir + "link.txt");
  CommandRun r = vesk("--report", quote(scheme) + " --out " + quote(dir + "link.txt"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(dir + "link.txt"));
  EXPECT_EQ(fs::file_size(dir + "old.txt"), reportBytes);
  EXPECT_EQ(fs::status(dir + "old.txt").permissions(), fs::perms::owner_read | fs::perms::owner_write);

  // A directory is no result file.
  fs::create_directories(dir + "folder");
  r = vesk("--report", quote(scheme) + " --out " + quote(dir + "folder"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Is a directory"), std::string::npos) << r.err;

  // Device nodes of our own (as root), never the machine's: a null device stays one, a
  // full one is a failure.
  const std::string null = dir + "null", full = dir + "full";
  // On Linux, character device 1:3 discards what is written and 1:7 answers each write with "no
  // space left". The skip returns from the test here, after the link and directory checks have
  // already counted.
  if (mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0 ||
      mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
    GTEST_SKIP() << "device nodes need root";
  r = vesk("--report", quote(scheme) + " --out " + quote(null));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_character_file(null));
  r = vesk("--report", quote(scheme) + " --out " + quote(full));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
  EXPECT_TRUE(fs::is_character_file(full));
  // A successful run with --out prints the report as well, so empty output shows that the failed
  // save came before any printing.
  EXPECT_EQ(r.out, "");
}

TEST(BatchFiles, OutMayNotNameTheSchemeFile) {
  const std::string dir = folder("out_self");
  const std::string scheme = writeScheme(simpsonThreeSpeed(), dir + "simpson.dat");
  const auto before = platform::readWholeFile(scheme);
  fs::create_symlink("simpson.dat", dir + "alias.dat");
  // Three spellings of one file: the same text, a symbolic link, and a path with a "./" step.
  // Comparing the path texts would catch only the first.
  for (const std::string& out : {scheme, dir + "alias.dat", dir + "./simpson.dat"}) {
    const CommandRun r = vesk("--report", quote(scheme) + " --out " + quote(out));
    EXPECT_EQ(r.status, 1) << out;
    EXPECT_EQ(r.err, "vesk: --out: names the scheme file itself\ntry 'vesk --report --help'\n");
  }
  EXPECT_EQ(platform::readWholeFile(scheme), before);
}

TEST(BatchFiles, SchemeArgumentsAreReadOnlyAsFarAsASchemeCanReach) {
  const std::string dir = folder("bounded");
  ASSERT_TRUE(platform::saveFile(dir + "big.dat", std::string(70000, 'x')).ok());
  fs::create_directories(dir + "folder");
  struct Case {
    std::string path;
    std::string message;
  };
  // Messages are searched for as parts of the error text, so they may leave out the path.
  // /dev/zero has no end: a read without a limit would never return. 70000 bytes is a finite file
  // just past the limit of 65536.
  const Case cases[] = {
      {"/dev/zero", "'/dev/zero' is not a scheme file: more than 65536 bytes, a scheme file has 560"},
      {dir + "big.dat", "is not a scheme file: more than 65536 bytes"},
      {dir + "folder", "cannot read the scheme file '" + dir + "folder': Is a directory"},
      {dir + "none.dat", "cannot read the scheme file '" + dir + "none.dat': No such file or directory"},
  };
  for (const char* command : {"--report", "--planarity"})
    for (const Case& c : cases) {
      const CommandRun r = vesk(command, quote(c.path));
      EXPECT_EQ(r.status, 1) << command << " " << c.path;
      EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

TEST(BatchFiles, ACurrentSchemeFileWithAMechanismNameGivenTwiceIsRefused) {
  // Figures keyed by mechanism name would merge two mechanisms; two names that were
  // control codes are two blanks.
  const std::string dir = folder("repeated_names");
  // Slots count from 1. In the second case the stored bytes differ and become equal only once both
  // are read as blanks. Slots 5 and 8 lie beyond the four mechanisms the Simpson scheme is written
  // with, so unused slots are compared too.
  const struct {
    int first, second;
    char a, b;
    const char* shown;
  } cases[] = {{1, 4, 'x', 'x', "x"}, {2, 8, '\x1b', '\x7f', " "}, {3, 5, 'q', 'q', "q"}};
  for (const auto& c : cases) {
    // A fresh scheme for each case; otherwise the pair from the case before would still clash and
    // be reported.
    Scheme s = simpsonThreeSpeed();
    s.entry.mechanismNames[c.first] = c.a;
    s.entry.mechanismNames[c.second] = c.b;
    const std::string scheme = dir + "names.dat";
    ASSERT_TRUE(platform::saveFile(scheme, encodeSchemeFile(s.entry, s.topology, SchemeFileForm::Current)).ok());
    for (const char* format : {"text", "json", "csv"}) {
      const CommandRun r = vesk("--report", quote(scheme) + " --format " + format);
      EXPECT_EQ(r.status, 1) << format;
      EXPECT_EQ(r.out, "");
      EXPECT_NE(r.err.find("names.dat: the mechanism names (record 8) give \"" + std::string(c.shown) + "\" to slots " +
                           std::to_string(c.first) + " and " + std::to_string(c.second)),
                std::string::npos)
          << r.err;
    }
  }
}

TEST(BatchFiles, ControlCodesOfTheTitleAndTheNamesAreBlanks) {
  const std::string dir = folder("title");
  Scheme s = simpsonThreeSpeed();
  // The length is given because the text holds a zero byte, where a plain literal would end. The
  // literal is split after \x1f since the F that follows would be read as another hex digit.
  const std::string title("A\x1b[31mB\nC\rD\0E\x1f" "F\x7f" "G", 17);
  s.entry.title.fill(BLANK);
  for (std::size_t i = 0; i < title.size(); ++i) s.entry.title[static_cast<long>(i) + 1] = title[i];
  s.entry.mechanismNames[1] = '\x1b';  // names travel in the current-scheme form
  const std::string scheme = dir + "title.dat";
  ASSERT_TRUE(platform::saveFile(scheme, encodeSchemeFile(s.entry, s.topology, SchemeFileForm::Current)).ok());
  const CommandRun r = vesk("--report", quote(scheme) + " --out " + quote(dir + "out.txt"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), " Схема: A [31mB C D E F G");
  // The cast matters where char is signed: the bytes of Cyrillic letters in UTF-8 would otherwise
  // be negative and fail the comparison.
  for (char c : r.out) EXPECT_TRUE(c == '\n' || (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f)) << int(c);
  // Every line of the result file is whole: 80 characters, CR LF, as many as printed.
  const auto bytes = platform::readWholeFile(dir + "out.txt");
  ASSERT_TRUE(bytes);
  // Lines are compared, not bytes, since a Cyrillic letter takes two bytes in the printed UTF-8
  // but one in the file. The ASSERT also keeps the substr calls below within the text.
  ASSERT_EQ(bytes->size(), static_cast<std::size_t>(lineCount(r.out)) * 82);
  for (std::size_t at = 0; at < bytes->size(); at += 82) {
    EXPECT_EQ(bytes->substr(at + 80, 2), "\r\n");
    for (std::size_t k = at; k < at + 80; ++k)
      EXPECT_GE(static_cast<unsigned char>((*bytes)[k]), 0x20) << "line " << at / 82 + 1;
  }
}

TEST(BatchFiles, FileNamesThatCannotBeWrittenAreShownEscaped) {
  const std::string dir = folder("escaped_names");
  const std::string scheme = quote(writeScheme(simpsonThreeSpeed(), dir + "s.dat"));
  // The folder "no" is never created, so opening the file fails and the message has to show the
  // name. ESC [2J would clear a terminal if it were printed raw.
  const std::string missing = dir + "no/\x1b[2J";
  const struct {
    std::string command, arguments;
  } cases[] = {
      {"--report", scheme + " --out " + quote(missing + ".txt")},
      {"--report", scheme + " --format csv --out " + quote(missing + ".csv")},
      {"--chart", scheme + " --out " + quote(missing + ".svg")},
      {"--convert", scheme + " " + quote(missing + ".json")},
      {"--script", quote(missing)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const CommandRun r = vesk(c.command, c.arguments);
    // Only failure is required, not a particular exit status, as the loop runs four different
    // commands.
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("no/\\x1B[2J"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
  }
}

TEST(BatchFiles, ElementListsThatAreNoTextAreShownEscaped) {
  const std::string dir = folder("letters");
  const std::string scheme = quote(writeScheme(simpsonThreeSpeed(), dir + "simpson.dat"));
  struct Case {
    std::string letters;
    std::string message;
  };
  // Each list starts with the valid brake b, so the fault lies in the second name. The message
  // stops at the faulty character: "[2J" after the escape code is not shown. The euro sign is
  // valid UTF-8 and therefore appears unescaped.
  const Case cases[] = {
      {"b \xff", "Имя \\xFF недопустимо\n"},          // not UTF-8
      {"b \xd0", "Имя \\xD0 недопустимо\n"},          // cut short
      {"b \xc0\xaf", "Имя \\xC0\\xAF недопустимо\n"},  // an overlong '/'
      {"b \x1b[2J", "Имя \\x1B недопустимо\n"},       // a control code
      {"b €", "Имя € недопустимо\n"},                 // text the code page lacks
  };
  for (const char* command : {"--report", "--planarity"})
    for (const Case& c : cases) {
      const CommandRun r = vesk(command, scheme + " --elements " + quote(c.letters));
      // A bad element list ends with status 2, whereas the unreadable scheme files above end with
      // 1.
      EXPECT_EQ(r.status, 2) << command << " " << c.message;
      EXPECT_EQ(r.err, c.message);
    }
}

TEST(BatchFiles, TheChartIsSavedAsEveryFileIs) {
  const std::string dir = folder("chart");
  // The scheme gets an .svg name so that the same path also looks like a chart file; it is still
  // read as a scheme, whatever its ending.
  const std::string scheme = writeScheme(simpsonThreeSpeed(), dir + "simpson.svg");
  const std::string args = quote(scheme) + " --size 320x320 --out ";
  CommandRun r = vesk("--chart", args + quote(scheme));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "vesk: --out: names the scheme file itself\ntry 'vesk --chart --help'\n");
  // 560 bytes is the full size of a scheme file, so the refused run has not cut it short or
  // replaced it with a chart.
  EXPECT_EQ(fs::file_size(scheme), 560u);

  ASSERT_TRUE(platform::saveFile(dir + "old.png", "old").ok());
  fs::create_symlink("old.png", dir + "link.png");
  r = vesk("--chart", args + quote(dir + "link.png"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(dir + "link.png"));
  // A PNG file starts with the byte 0x89 and then these three letters, so the old content "old"
  // cannot pass.
  EXPECT_EQ(platform::readWholeFile(dir + "old.png").value_or("").substr(1, 3), "PNG");

  const std::string full = dir + "full.svg";
  if (mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) GTEST_SKIP() << "device nodes need root";
  r = vesk("--chart", args + quote(full));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
  EXPECT_TRUE(fs::is_character_file(full));
}
