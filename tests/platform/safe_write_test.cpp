// Saving a file by what its name holds: new names and regular files replaced whole with
// their permissions, links followed, devices and pipes written in place with their
// errors, directories refused; stale temporaries; bounded reads of outside input.
//
// Device nodes are made in the scratch folder (mknod, as root) rather than taken from
// /dev, so a fault here can never replace the machine's own /dev/null.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

#include "platform/files.h"
#include "support/scratch_directory.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// A process number that no process has (above every pid_max).
constexpr long kDeadProcess = 99999998;

class SafeWriteTest : public ::testing::Test {
 protected:
  std::string contents(const std::string& name) { return readWholeFile(dir_ + name).value_or("<none>"); }
  // Names in the folder that start with '.': the temporaries a save left.
  int hiddenFiles() {
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir_)) n += e.path().filename().string()[0] == '.';
    return n;
  }
  // A character device made here, or an empty string when this process may not.
  std::string device(const std::string& name, unsigned minor) {
    const std::string path = dir_ + name;
    return mknod(path.c_str(), S_IFCHR | 0666, makedev(1, minor)) == 0 ? path : std::string();
  }
  test_support::ScratchDirectory scratch_{"vesk_safe_write"};
  const std::string dir_ = scratch_.prefix();
};

TEST_F(SafeWriteTest, NewNamesAndRegularFilesAreReplacedWholeWithTheirPermissions) {
  ASSERT_TRUE(saveFile(dir_ + "new.txt", "first").ok());
  EXPECT_EQ(contents("new.txt"), "first");

  ASSERT_EQ(chmod((dir_ + "new.txt").c_str(), 0640), 0);
  ASSERT_TRUE(saveFile(dir_ + "new.txt", "second").ok());
  EXPECT_EQ(contents("new.txt"), "second");
  EXPECT_EQ(fs::status(dir_ + "new.txt").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(hiddenFiles(), 0);

  // Until the commit the old file is whole; an abandoned save leaves it so.
  SafeWrite save;
  ASSERT_TRUE(save.begin(dir_ + "new.txt").ok());
  EXPECT_FALSE(save.inPlace());
  ASSERT_TRUE(save.write("third, half written").ok());
  EXPECT_EQ(contents("new.txt"), "second");
  EXPECT_EQ(hiddenFiles(), 1);
  save.abandon();
  EXPECT_EQ(contents("new.txt"), "second");
  EXPECT_EQ(hiddenFiles(), 0);
  {
    SafeWrite dropped;  // dropped without a commit: the same
    ASSERT_TRUE(dropped.begin(dir_ + "new.txt").ok());
    dropped.write("x");
  }
  EXPECT_EQ(contents("new.txt"), "second");
  EXPECT_EQ(hiddenFiles(), 0);
}

TEST_F(SafeWriteTest, LinksAreFollowedAndStayLinks) {
  ASSERT_TRUE(saveFile(dir_ + "target.txt", "old").ok());
  fs::create_symlink("target.txt", dir_ + "link.txt");
  fs::create_directories(dir_ + "sub");
  fs::create_symlink("../link.txt", dir_ + "sub/chain.txt");  // a link to a link
  fs::create_symlink("made.txt", dir_ + "dangling.txt");

  ASSERT_TRUE(saveFile(dir_ + "sub/chain.txt", "new").ok());
  EXPECT_TRUE(fs::is_symlink(dir_ + "link.txt"));
  EXPECT_TRUE(fs::is_symlink(dir_ + "sub/chain.txt"));
  EXPECT_EQ(contents("target.txt"), "new");

  // A link to a name not yet there makes that file.
  ASSERT_TRUE(saveFile(dir_ + "dangling.txt", "made").ok());
  EXPECT_TRUE(fs::is_symlink(dir_ + "dangling.txt"));
  EXPECT_EQ(contents("made.txt"), "made");

  fs::create_symlink("loop.txt", dir_ + "loop.txt");
  EXPECT_EQ(saveFile(dir_ + "loop.txt", "x").error, ELOOP);
  EXPECT_EQ(hiddenFiles(), 0);
}

TEST_F(SafeWriteTest, OtherKindsAreWrittenInPlaceAndDirectoriesRefused) {
  fs::create_directories(dir_ + "folder");
  EXPECT_EQ(saveFile(dir_ + "folder", "x").error, EISDIR);
  EXPECT_TRUE(fs::is_directory(dir_ + "folder"));
  EXPECT_EQ(saveFile(dir_ + "missing/x.txt", "x").error, ENOENT);

  // A pipe with a reader: the bytes go through it, the pipe stays.
  const std::string fifo = dir_ + "pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  SafeWrite save;
  ASSERT_TRUE(save.begin(fifo).ok());
  EXPECT_TRUE(save.inPlace());
  save.write("through");
  EXPECT_TRUE(save.commit().ok());
  char buf[16] = {};
  EXPECT_EQ(::read(reader, buf, sizeof buf), 7);
  EXPECT_STREQ(buf, "through");
  ::close(reader);
  EXPECT_TRUE(fs::is_fifo(fifo));

  const std::string null = device("null", 3), full = device("full", 7);
  if (null.empty() || full.empty()) GTEST_SKIP() << "device nodes need root";
  EXPECT_TRUE(saveFile(null, "gone").ok());
  EXPECT_TRUE(fs::is_character_file(null));
  const SaveStatus failed = saveFile(full, "does not fit");
  EXPECT_EQ(failed.error, ENOSPC);
  EXPECT_EQ(failed.reason(), "No space left on device");
  EXPECT_TRUE(fs::is_character_file(full));
  // The failure sticks: later writes do nothing and the commit reports it.
  ASSERT_TRUE(save.begin(full).ok());
  EXPECT_EQ(save.write("a").error, ENOSPC);
  EXPECT_EQ(save.write("b").error, ENOSPC);
  EXPECT_EQ(save.commit().error, ENOSPC);
}

TEST_F(SafeWriteTest, StaleTemporariesOfDeadProcessesAreRemoved) {
  const auto touch = [&](const std::string& name) { std::ofstream(dir_ + name) << "t"; };
  touch(temporaryNameFor("a.dat", kDeadProcess));
  touch(temporaryNameFor("b.dat", kDeadProcess));
  touch(temporaryNameFor("a.dat", ::getpid()));  // a save still running
  touch(".a.dat.12x.vesk-save");                  // not one of ours
  touch("a.dat");
  fs::create_directories(dir_ + temporaryNameFor("c.dat", kDeadProcess));

  // A save removes what died half-way through saving its own name...
  EXPECT_EQ(removeStaleTemporaries(dir_, "a.dat"), 1);
  EXPECT_FALSE(fs::exists(dir_ + temporaryNameFor("a.dat", kDeadProcess)));
  EXPECT_TRUE(fs::exists(dir_ + temporaryNameFor("b.dat", kDeadProcess)));
  // ...and the start of the program everything of the folder.
  EXPECT_EQ(removeStaleTemporaries(dir_), 1);
  EXPECT_FALSE(fs::exists(dir_ + temporaryNameFor("b.dat", kDeadProcess)));
  EXPECT_TRUE(fs::exists(dir_ + temporaryNameFor("a.dat", ::getpid())));
  EXPECT_TRUE(fs::exists(dir_ + ".a.dat.12x.vesk-save"));
  EXPECT_TRUE(fs::is_directory(dir_ + temporaryNameFor("c.dat", kDeadProcess)));

  touch(temporaryNameFor("b.dat", kDeadProcess));
  ASSERT_TRUE(saveFile(dir_ + "b.dat", "saved").ok());
  EXPECT_FALSE(fs::exists(dir_ + temporaryNameFor("b.dat", kDeadProcess)));
}

TEST_F(SafeWriteTest, BoundedReadsStopPastTheLimit) {
  ASSERT_TRUE(saveFile(dir_ + "four", "abcd").ok());
  ASSERT_TRUE(saveFile(dir_ + "five", "abcde").ok());
  fs::create_directories(dir_ + "folder");
  struct Case {
    std::string path;
    BoundedReadStatus status;
    std::size_t bytes;
    int error;
  };
  const Case cases[] = {
      {dir_ + "four", BoundedReadStatus::Read, 4, 0},
      {dir_ + "five", BoundedReadStatus::TooLarge, 5, 0},
      {"/dev/zero", BoundedReadStatus::TooLarge, 5, 0},  // endless: read no further
      {dir_ + "none", BoundedReadStatus::CannotOpen, 0, ENOENT},
      {dir_ + "folder", BoundedReadStatus::ReadFailed, 0, EISDIR},
  };
  for (const Case& c : cases) {
    const BoundedRead r = readFileAtMost(c.path, 4);
    EXPECT_EQ(r.status, c.status) << c.path;
    EXPECT_EQ(r.bytes.size(), c.bytes) << c.path;
    EXPECT_EQ(r.error, c.error) << c.path;
  }
  EXPECT_EQ(readFileAtMost(dir_ + "four", 4).bytes, "abcd");
}

TEST_F(SafeWriteTest, SameFileThroughLinks) {
  ASSERT_TRUE(saveFile(dir_ + "a", "1").ok());
  ASSERT_TRUE(saveFile(dir_ + "b", "1").ok());
  fs::create_symlink("a", dir_ + "to_a");
  EXPECT_TRUE(isSameFile(dir_ + "a", dir_ + "to_a"));
  EXPECT_TRUE(isSameFile(dir_ + "a", dir_ + "./a"));
  EXPECT_FALSE(isSameFile(dir_ + "a", dir_ + "b"));
  EXPECT_FALSE(isSameFile(dir_ + "a", dir_ + "none"));
}

}  // namespace
