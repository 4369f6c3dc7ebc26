// vesk --planarity run as the real executable on scheme files written by the tests.
#include <gtest/gtest.h>

#include "planarity_fixtures.h"
#include "platform/files.h"
#include "scheme/scheme_files.h"
#include "support/command_run.h"

using namespace planarity;

using namespace scheme;

namespace {

using test_support::CommandRun;
using test_support::shellQuoted;

const std::string& dir() { return test_support::scratchDirectory(); }

// --planarity is already part of the command, so callers pass only the quoted scheme path and
// further options.
CommandRun vesk(const std::string& arguments) {
  return test_support::runCommand(shellQuoted(VESK_EXECUTABLE) + " --planarity " + arguments);
}

// The columns are encoded as a user scheme file. The path returned is unquoted, and a failed save
// is recorded without ending the test.
std::string write(const std::vector<test_support::GridSlot>& columns, const std::string& name) {
  auto s = test_support::schemeOf(columns);
  const std::string path = dir() + name;
  EXPECT_TRUE(platform::saveFile(path, encodeSchemeFile(s.entry, s.topology, SchemeFileForm::User)).ok());
  return path;
}

TEST(PlanarityCommand, PrintsTheVerdictWindow) {
  // The whole output is compared below, so the line breaks and leading blanks of the window count
  // as well.
  const std::string simpson = write({"sOX.", "sXc."}, "simpson.dat");
  CommandRun r = vesk(shellQuoted(simpson));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "Кинематическая схема планарна при\n"
            "соосных ведущем и ведомом звеньях.\n"
            "    Число решений   2\n");
  // Only the brake on c: still coaxial.
  r = vesk(shellQuoted(simpson) + " --elements c");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("соосных"), std::string::npos);

  // A scheme that is not planar is still an answer: the status stays 0 and only the text differs.
  const std::string enclosed = write({"OXa.", "aXr.", "Orb."}, "enclosed.dat");
  r = vesk(shellQuoted(enclosed) + " --elements a");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "   Кинематическая схема НЕПЛАНАРНА\n");

  r = vesk(shellQuoted(write({"OXa."}, "one.dat")));
  ASSERT_EQ(r.status, 0) << r.err;
  // Only the first line of the answer is held fixed here.
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "Рассматриваемая кинематическая схема");
}

TEST(PlanarityCommand, ErrorsAndStatuses) {
  // Status 1 covers a missing argument, a missing file and an unknown option. Status 2 is kept for
  // an element name that the scheme lacks, such as q below.
  EXPECT_EQ(vesk("").status, 1);
  EXPECT_EQ(vesk(shellQuoted(dir() + "missing.dat")).status, 1);
  const std::string simpson = write({"sOX.", "sXc."}, "simpson2.dat");
  CommandRun r = vesk(shellQuoted(simpson) + " --elements q");
  EXPECT_EQ(r.status, 2);
  EXPECT_FALSE(r.err.empty());
  EXPECT_EQ(vesk(shellQuoted(simpson) + " --bogus").status, 1);
}

}  // namespace
