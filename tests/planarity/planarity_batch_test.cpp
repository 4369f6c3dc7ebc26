// vesk --planarity run as the real executable on scheme files written by the tests.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "planarity_fixtures.h"
#include "platform/files.h"
#include "scheme/scheme_files.h"

namespace {

// Runs the vesk executable through the shell and checks its exit status and printed text. Each
// test encodes a small scheme into a file in a per-process temporary directory, passes the quoted
// path to a `--planarity` run, and examines the captured result. Every run redirects to the same
// two capture files, so runs must follow one another, and each result is read into memory before
// the next overwrites them.
struct VeskRun {
  int status = -1;
  std::string out, err;
};

std::string dir() {
  // The static initialiser runs once, on the first call; the process id keeps concurrent test
  // processes apart.
  static const std::string d = [] {
    std::string x = testing::TempDir() + "planarity_batch_" + std::to_string(::getpid()) + "/";
    platform::makeDirectory(x);
    return x;
  }();
  return d;
}

// A file name for the shell; appended piece by piece (GCC 12 misreads some chains of +).
std::string quoted(const std::string& s) {
  std::string q;
  q.reserve(s.size() + 2);
  q.push_back('\'');
  q.append(s);
  q.push_back('\'');
  return q;
}

VeskRun vesk(const std::string& arguments) {
  const std::string out = dir() + "stdout", err = dir() + "stderr";
  std::string cmd = quoted(VESK_EXECUTABLE);
  cmd.append(" --planarity ").append(arguments).append(" >").append(quoted(out));
  cmd.append(" 2>").append(quoted(err));
  VeskRun r;
  const int raw = std::system(cmd.c_str());
  // A run ended by a signal gives -1, which no expected exit status can match.
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = platform::readWholeFile(out).value_or("");
  r.err = platform::readWholeFile(err).value_or("");
  return r;
}

std::string write(const std::vector<std::string>& columns, const std::string& name) {
  auto s = planarity_test::makeScheme(columns);
  const std::string path = dir() + name;
  // EXPECT rather than ASSERT, because gtest's fatal assertions need a function returning void.
  EXPECT_TRUE(platform::writeFileAtomic(path, encodeSchemeFile(s.entry, s.topology, SchemeFileForm::User)));
  return path;
}

TEST(PlanarityCommand, PrintsTheVerdictWindow) {
  const std::string simpson = write({"sOX", "sXc"}, "simpson.dat");
  VeskRun r = vesk(quoted(simpson));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "Кинематическая схема планарна при\n"
            "соосных ведущем и ведомом звеньях.\n"
            "    Число решений   2\n");
  // Only the brake on c: still coaxial.
  r = vesk(quoted(simpson) + " --elements c");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("соосных"), std::string::npos);

  const std::string enclosed = write({"OXa", "aXr", "Orb"}, "enclosed.dat");
  r = vesk(quoted(enclosed) + " --elements a");
  // A non-planar verdict is still a successful run: status 0, with the answer on stdout.
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "   Кинематическая схема НЕПЛАНАРНА\n");

  r = vesk(quoted(write({"OXa"}, "one.dat")));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "Рассматриваемая кинематическая схема");
}

TEST(PlanarityCommand, ErrorsAndStatuses) {
  EXPECT_EQ(vesk("").status, 1);
  EXPECT_EQ(vesk(quoted(dir() + "missing.dat")).status, 1);
  const std::string simpson = write({"sOX", "sXc"}, "simpson2.dat");
  VeskRun r = vesk(quoted(simpson) + " --elements q");
  // Element q is in neither mechanism: status 2, whereas a missing file or unknown option gives 1.
  EXPECT_EQ(r.status, 2);
  EXPECT_FALSE(r.err.empty());
  EXPECT_EQ(vesk(quoted(simpson) + " --bogus").status, 1);
}

}  // namespace
