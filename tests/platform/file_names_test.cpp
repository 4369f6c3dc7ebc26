// Typed names and the files they stand for: what is refused, how a directory is listed.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "common/cp866.h"
#include "platform/file_names.h"
#include "support/scratch_directory.h"

namespace fs = std::filesystem;
using namespace cp866::literals;

namespace {

TEST(FileNames, TypedNamesAndTheirNamesOnDisk) {
  struct Case {
    std::string typed;
    std::optional<std::string> disk;
  } cases[] = {
      {"SIMPSON.DAT ", "SIMPSON.DAT"},
      {std::string("СХЕМА1.DAT  "_cp), "СХЕМА1.DAT"},
      {"A B.DAT     ", "A B.DAT"},
      {"            ", std::nullopt},
      {"..          ", std::nullopt},
      {".hidden     ", std::nullopt},
      {"../vesk.dat ", std::nullopt},
      {"DATA/x      ", std::nullopt},
      {"a\\b         ", std::nullopt},
      {std::string("a\x01z        ", 12), std::nullopt},
      {std::string("tab\there    ", 12), std::nullopt},
      {std::string("nul\0x       ", 12), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::diskFileName(c.typed), c.disk) << c.typed;
}

TEST(FileNames, PaddingAndSqueezing) {
  EXPECT_EQ(platform::paddedName("AB"), "AB          ");
  EXPECT_EQ(platform::paddedName("ABCDEFGHIJKLMN"), "ABCDEFGHIJKL");
  EXPECT_EQ(platform::squeezeBlanks(" A B.TXT    "), "AB.TXT      ");
  EXPECT_EQ(platform::squeezeBlanks("            "), "            ");
}

class Listing : public ::testing::Test {
 protected:
  // The listed directory, and beside it the place for files outside it.
  void SetUp() override { fs::create_directory(dir_); }
  void file(const std::string& utf8Name, std::size_t size) {
    std::ofstream(dir_ / utf8Name, std::ios::binary) << std::string(size, 'x');
  }
  // The same, last modified at `when`.
  void file(const std::string& utf8Name, std::size_t size, fs::file_time_type when) {
    file(utf8Name, size);
    fs::last_write_time(dir_ / utf8Name, when);
  }
  std::string dir() const { return dir_.string() + "/"; }
  test_support::ScratchDirectory scratch_{"vesk_files"};
  fs::path dir_ = scratch_.path() / "DIR";
  fs::path outside_ = scratch_.path() / "OUTSIDE.DAT";
};

TEST_F(Listing, OnlyPlainFilesOfTheSizeWhoseNamesCanBeTypedBack) {
  file("vesk.dat", 560);
  file("GOOD.DAT", 560);
  file("LONG.DAT", 561);
  file("SHORT.DAT", 559);
  file("EMPTY", 0);
  file("ABCDEFGHI.DAT", 560);   // 13 characters
  file("TRAIL ", 560);          // would be asked for as "TRAIL"
  file(".hidden", 560);
  file("\xE2\x82\xAC.DAT", 560);  // the euro sign has no code-page-866 form
  fs::create_directory(dir_ / "SUBDIR");
  const auto names = platform::listFilesOfSize(dir(), 560, 31);
  EXPECT_EQ(names, (std::vector<std::string>{"GOOD.DAT    ", "vesk.dat    "}));
}

TEST_F(Listing, FilesOfOneTimeSortByCodePage866) {
  // Ё sorts after я in code page 866 but before А in Unicode.
  const auto when = fs::file_time_type::clock::now();
  for (const char* n : {"ЁЖ.DAT", "ЯК.DAT", "АБ.DAT", "Z.DAT", "a.DAT"}) file(n, 560, when);
  const auto names = platform::listFilesOfSize(dir(), 560, 31);
  const std::vector<std::string> expected = {"Z.DAT       ", "a.DAT       ", std::string("АБ.DAT      "_cp),
                                             std::string("ЯК.DAT      "_cp), std::string("ЁЖ.DAT      "_cp)};
  EXPECT_EQ(names, expected);
}

// More files than the list holds: the newest are listed, newest first, whatever their
// names, so the file just saved is always there.
TEST_F(Listing, TheNewestFilesAreListedNewestFirst) {
  const auto start = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (int i = 0; i < 40; ++i) file("S" + std::to_string(100 + i) + ".DAT", 560, start + std::chrono::seconds(i));
  auto names = platform::listFilesOfSize(dir(), 560, 31);
  ASSERT_EQ(names.size(), 31u);
  EXPECT_EQ(names.front(), "S139.DAT    ");
  EXPECT_EQ(names.back(), "S109.DAT    ");

  file("A.DAT", 560);  // saved now: first, though it sorts first by name too
  fs::last_write_time(dir_ / "S100.DAT", fs::file_time_type::clock::now() + std::chrono::seconds(5));
  names = platform::listFilesOfSize(dir(), 560, 31);
  ASSERT_EQ(names.size(), 31u);
  EXPECT_EQ(names[0], "S100.DAT    ");
  EXPECT_EQ(names[1], "A.DAT       ");
  EXPECT_EQ(names.back(), "S111.DAT    ");
}

TEST_F(Listing, DeletingTouchesOnlyAPlainFileOfTheDirectory) {
  file("A.DAT", 560);
  fs::create_directory(dir_ / "SUB");
  const fs::path& outside = outside_;
  std::ofstream(outside) << "keep";
  EXPECT_FALSE(platform::deleteNamedFile(dir(), "SUB         "));
  EXPECT_TRUE(fs::is_directory(dir_ / "SUB"));
  EXPECT_FALSE(platform::deleteNamedFile(dir(), "../" + outside.filename().string()));
  EXPECT_TRUE(fs::exists(outside));
  EXPECT_FALSE(platform::deleteNamedFile(dir(), "NONE.DAT    "));
  EXPECT_TRUE(platform::deleteNamedFile(dir(), "A.DAT       "));
  EXPECT_FALSE(fs::exists(dir_ / "A.DAT"));
}

// A link in the directory is no file of it: not listed, not deleted, not written through.
TEST_F(Listing, LinksAreNotFilesOfTheDirectory) {
  const fs::path& outside = outside_;
  std::ofstream(outside, std::ios::binary) << std::string(560, 'o');
  file("IN.DAT", 560);
  fs::create_symlink(outside, dir_ / "OUT.DAT");
  fs::create_symlink(dir_ / "IN.DAT", dir_ / "ALSO.DAT");
  fs::create_directory(dir_ / "SUB");
  EXPECT_EQ(platform::listFilesOfSize(dir(), 560, 31), std::vector<std::string>{"IN.DAT      "});
  EXPECT_FALSE(platform::deleteNamedFile(dir(), "OUT.DAT     "));
  EXPECT_TRUE(fs::is_symlink(dir_ / "OUT.DAT"));

  struct Case {
    const char* name;
    bool writable;
  } cases[] = {{"NEW.DAT     ", true}, {"IN.DAT      ", true}, {"OUT.DAT     ", false},
               {"ALSO.DAT    ", false}, {"SUB         ", false}, {"../x        ", false}};
  for (const auto& c : cases) EXPECT_EQ(platform::canWriteNamedFile(dir(), c.name), c.writable) << c.name;
  EXPECT_EQ(fs::file_size(outside), 560u);
}

}  // namespace
