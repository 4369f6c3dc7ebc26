// vesk --report run as the real executable on scheme files written by the tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/cp866.h"
#include "platform/files.h"
#include "scheme/scheme_files.h"
#include "study_fixture.h"
#include "support/command_run.h"

using namespace scheme;
using namespace analysis;

using namespace study_test;

namespace {

using test_support::CommandRun;

const std::string& tempDir() { return test_support::scratchDirectory(); }

// The paths and element lists passed to vesk go through a shell, so a value holding blanks, such
// as 'b c C1 C2 C3', has to be quoted to arrive as one argument.
std::string quote(const std::string& s) { return test_support::shellQuoted(s); }

// The environment text is put in front of the executable as a shell assignment, so a setting such
// as VESK_XMS_KB=20 reaches that one process and does not linger for later runs. With the default
// empty text the line just starts with a blank.
CommandRun vesk(const std::string& arguments, const std::string& environment = "") {
  return test_support::runCommand(environment + " " + quote(VESK_EXECUTABLE) + " --report " + arguments);
}

// Encodes the scheme in the binary form and returns the bare path, which callers still have to
// quote. A failed save is reported with EXPECT because ASSERT cannot be used in a function that
// returns a value. The name is the only thing that keeps files apart in the shared directory,
// which is why the tests number theirs: simpson2.dat, simpson3.dat.
std::string writeScheme(const Scheme& s, const std::string& name, SchemeFileForm form = SchemeFileForm::User) {
  const std::string path = tempDir() + name;
  EXPECT_TRUE(platform::saveFile(path, encodeSchemeFile(s.entry, s.topology, form)).ok());
  return path;
}

// Every call overwrites the same one.dat, so the run on one scheme has to finish before the next
// call.
std::string schemeWithSlot1(float k, float efficiency) {
  Scheme s = schemeOf({{"OaX.", k, efficiency}});
  return writeScheme(s, "one.dat");
}

}  // namespace

TEST(ReportCommand, SimpsonGoldenReport) {
  Scheme simpson = simpsonThreeSpeed();
  // The title counts from 1 and the literal from 0. The literal is padded to exactly 22
  // characters, so i = 22 copies its last blank and the terminator is never copied. The title
  // belongs to the input of the golden report.
  for (int i = 1; i <= 22; ++i) simpson.entry.title[i] = "Simpson, k = -2, -2   "[i - 1];
  const CommandRun r = vesk(quote(writeScheme(simpson, "simpson.dat", SchemeFileForm::Current)));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string golden = std::string(STUDY_GOLDEN_DIR) + "/simpson_report.txt";
  const auto expected = platform::readWholeFile(golden);
  // A missing golden file and a differing one take the same path: the output is kept beside it as
  // .actual for a diff, and the test fails.
  if (!expected || *expected != r.out) {
    platform::saveFile(golden + ".actual", r.out);
    FAIL() << "the report differs from " << golden << "; see " << golden << ".actual";
  }
}

TEST(ReportCommand, OutFileIsAResultFile) {
  const std::string file = tempDir() + "result.txt";
  const CommandRun r = vesk(quote(writeScheme(ravigneauxFourSpeed(), "rav.dat")) + " --elements 'b c C1 C2 C3' --out " +
                     quote(file));
  ASSERT_EQ(r.status, 0) << r.err;
  const auto bytes = platform::readWholeFile(file);
  ASSERT_TRUE(bytes);
  // A record is 80 characters plus CR and LF, 82 bytes in all, so a file of whole records divides
  // evenly.
  ASSERT_EQ(bytes->size() % 82, 0u);
  std::istringstream printed(r.out);
  std::string line;
  std::size_t at = 0;
  int lines = 0;
  while (std::getline(printed, line)) {
    // This asks for a whole record still to be there, that is at + 82 <= size. With 164 bytes, at
    // = 82 passes (164 < 165) and at = 164 stops the test before substr could run past the end.
    ASSERT_LT(at + 82, bytes->size() + 1);
    const std::string record = bytes->substr(at, 82);
    EXPECT_EQ(record.substr(80), "\r\n");
    // The cut at 80 has to come before decoding: CP866 takes one byte for a character, while
    // Cyrillic and frame characters take two or three in UTF-8. The blanks that fill the record
    // are then dropped, as the printed line does not have them.
    std::string text = cp866::toUtf8(record.substr(0, 80));
    while (!text.empty() && text.back() == ' ') text.pop_back();
    EXPECT_EQ(text, line);
    at += 82;
    ++lines;
  }
  // The loop runs over the printed lines, so only this check notices records in the file beyond
  // the last of them.
  EXPECT_EQ(at, bytes->size());
  // Keeps the comparison from passing on an empty or nearly empty report.
  EXPECT_GT(lines, 40);
}

TEST(ReportCommand, SchemeFaultsAndReplacedEfficiencies) {
  // 1.005 is only 0.005 away from 1.0, inside the 0.01 the message speaks of, so the scheme is
  // refused with status 2 and nothing is printed.
  CommandRun r = vesk(quote(schemeWithSlot1(1.005f, 0.97f)));
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("Параметр  x  отличается  от"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("1.0 или 0.0 менее, чем на 0.01"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");

  // An efficiency of 0 is no reason to refuse: the run succeeds, a message on standard error names
  // the mechanism, and the report is computed with 0.980.
  r = vesk(quote(schemeWithSlot1(-2.0f, 0.0f)));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("Внутренний КПД механизма  x"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("Внутренний КПД   0.980"), std::string::npos);
}

TEST(ReportCommand, ElementListErrors) {
  const std::string simpson = quote(writeScheme(simpsonThreeSpeed(), "simpson2.dat"));
  CommandRun r = vesk(simpson + " --elements 'b X'");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("Имя X недопустимо"), std::string::npos) << r.err;
  // The name is valid here, but a single element is too few, which is a different message under
  // the same status 2.
  r = vesk(simpson + " --elements 'b'");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("Число тормозов и муфт"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("недопустимо мало"), std::string::npos) << r.err;
  // A character the code page lacks names no element either, and is refused in its turn.
  r = vesk(simpson + " --elements 'b é a'");
  EXPECT_EQ(r.status, 2);
  // The whole of standard error is compared: the name comes back as the user typed it, in UTF-8,
  // and nothing is said about the valid names around it.
  EXPECT_EQ(r.err, "Имя é недопустимо\n");
  r = vesk(simpson + " --elements 'b Q é'");
  EXPECT_EQ(r.status, 2);
  // Q and é are both wrong, and only the first in list order is reported.
  EXPECT_EQ(r.err, "Имя Q недопустимо\n");
  // Blanks are optional.
  r = vesk(simpson + " --elements bC1C2");
  // Without blanks bC1C2 still splits into b, C1 and C2, the digit staying with the C before it.
  EXPECT_EQ(r.status, 0) << r.err;
}

TEST(ReportCommand, TooManyModes) {
  const CommandRun r = vesk(quote(writeScheme(fourSetEightSpeed(), "four.dat")));
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.err.find("modes"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("at most 25"), std::string::npos) << r.err;
}

TEST(ReportCommand, NoModeAtAll) {
  // The listed elements hold a set that does not touch the input or the output.
  const Scheme apart = schemeOf({"OaX.", "bcd."});
  const CommandRun r = vesk(quote(writeScheme(apart, "apart.dat")) + " --elements 'b c d'");
  // Too many modes and no mode share status 3, so the message is what tells them apart.
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err, "Не выделено ни одного режима работы\n");
}

TEST(ReportCommand, ArgumentsAndFiles) {
  EXPECT_EQ(vesk("").status, 1);
  CommandRun r = vesk("--help");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("--elements"), std::string::npos);
  r = vesk(quote(tempDir() + "missing.dat"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("missing.dat"), std::string::npos);
  const std::string shortFile = tempDir() + "short.dat";
  // 100 bytes end inside the second 56-byte record, so this file exists but cannot be a whole
  // scheme.
  platform::saveFile(shortFile, std::string(100, '\0'));
  r = vesk(quote(shortFile));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("short.dat"), std::string::npos);
  const std::string simpson = quote(writeScheme(simpsonThreeSpeed(), "simpson3.dat"));
  // The three lines differ from a valid one in a single point each: an unknown option, an option
  // without its value, and a second scheme file.
  EXPECT_EQ(vesk(simpson + " --bogus").status, 1);
  EXPECT_EQ(vesk(simpson + " --elements").status, 1);
  EXPECT_EQ(vesk(simpson + " " + simpson).status, 1);
  r = vesk(simpson + " --out " + quote(tempDir() + "no/such/dir/file.txt"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("file.txt"), std::string::npos);
}

TEST(ReportCommand, ExtendedMemoryStop) {
  // The empty standard output matters as much as status 4: a stopped study must not leave part of
  // a report behind.
  const CommandRun r = vesk(quote(writeScheme(simpsonThreeSpeed(), "simpson4.dat")), "VESK_XMS_KB=20");
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.err, " w5_1\n");
  EXPECT_EQ(r.out, "");
}

TEST(ReportCommand, RealGearSetsWorkedByHand) {
  // Each expected line was worked out by hand from the kinematic equations of the set.
  struct Case {
    const char* file;
    Scheme (*make)();
    // Empty text means that --elements is not passed and the program's default list is used.
    const char* letters;
    std::vector<std::string> lines;
  };
  // The rows of a mode can be checked against each other. The second row is in units of the input
  // speed, so its output entry is 1 / ratio: 1 / 2.875 = 0.348, and the carrier turns at 1.625 *
  // 0.348 = 0.565. The second number of the first row is the step to the next mode: 4.200 / 2.409
  // = 1.74. In Lepelletier first gear the brake on c carries 4.200 - 1.556 = 2.644.
  const Case cases[] = {
      // Ravigneaux, small sun s held, large sun b driven through clutch 2: w(c) = 1.625 w(X)
      // from the short-pinion set, 1 = -2 w(X) + 3 w(c) from the long one, so the ratio is
      // 2.875; the brake carries 2.875 - 1. The efficiency moves k1 by 0.97 (power into b)
      // and divides k2 by 0.96: (k1' - k2') / (1 - k2') / 2.875.
      {"rav_hand.dat", ravigneauxFourSpeed, "",
       {"│ 1│   2.875│   1.11│ 0.946│  Ts C2    │    1.875   -1.000                   │",
        "│ 1│    0.348    1.000    0.565    0.000    1.000    0.000    0.435          │",
        "│ 1│    1.000    1.875                  │   -0.870    0.707                  │"}},
      // Lepelletier first gear: front carrier m = 1.8 / 2.8, rear carrier held, X = m / 2.7;
      // front sun reaction 1 / 1.8, carrier torque 1 + 1 / 1.8 through clutch 1.
      {"lep_hand.dat", lepelletierSixSpeed, "h b c C1 C2 C3",
       {"│ 1│   4.200│   1.74│ 0.950│ Th Tc C1  │    0.556    2.644   -1.556          │",
        "│ 2│   2.409│   1.55│ 0.960│ Th Tb C1  │    0.556    0.853   -1.556          │",
        "│ 1│    0.238    0.000    0.643   -0.500    0.000    0.643    0.000    1.143 │",
        "│ 1│    1.000                           │",
        "│10│  -3.267│       │ 0.960│ Th Tc C2  │    0.556   -4.822   -1.556          │"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::string arguments = quote(writeScheme(c.make(), c.file));
    if (*c.letters != '\0') arguments += std::string(" --elements ") + quote(c.letters);
    const CommandRun r = vesk(arguments);
    ASSERT_EQ(r.status, 0) << r.err;
    // The added newline ties the expected text to the end of a printed line, so extra columns on
    // the right would fail. Lines are sought one by one, which leaves their order unchecked.
    for (const auto& line : c.lines) EXPECT_NE(r.out.find(line + "\n"), std::string::npos) << line;
  }
}
