// Files and directories in a scratch folder: fixed records, whole-file reads, atomic
// writes, listings, and the user-typed name check.
#include <unistd.h>

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include "platform/files.h"
#include "support/scratch_directory.h"

using namespace platform;

namespace {

class Files : public ::testing::Test {
 protected:
  test_support::ScratchDirectory scratch_{"vesk_platform_files"};
  // Declared after scratch_ because members are initialised in declaration order and this one
  // reads it. Tests append names directly, so the prefix has to end in a slash.
  const std::string dir_ = scratch_.prefix();
};

TEST_F(Files, RecordFileReadsWholeRecordsOnly) {
  const std::string path = dir_ + "r.dat";
  RecordFile f;
  EXPECT_FALSE(f.open(path, 4, RecordFile::Mode::Read));  // not there yet
  EXPECT_FALSE(f.open(path, 4, RecordFile::Mode::ReadWrite));
  ASSERT_TRUE(f.open(path, 4, RecordFile::Mode::CreateOrOpen));
  // Records count from 1: with 4-byte records, record 3 fills bytes 8 to 11, record 0 is refused,
  // and record 4 would start at the end of the file.
  EXPECT_TRUE(f.write(1, "abcd"));
  EXPECT_TRUE(f.write(3, "ijkl"));
  EXPECT_FALSE(f.write(0, "xxxx"));
  // One byte more than a record, so the zero after it ends the string for EXPECT_STREQ.
  char buf[5] = {};
  EXPECT_TRUE(f.read(3, buf));
  EXPECT_STREQ(buf, "ijkl");
  EXPECT_TRUE(f.read(2, buf));  // the gap reads as zeros
  EXPECT_EQ(buf[0], '\0');
  EXPECT_FALSE(f.read(4, buf));
  EXPECT_TRUE(f.close());
  EXPECT_FALSE(f.isOpen());

  // A file that ends inside a record: that record is not there.
  ASSERT_TRUE(saveFile(path, "abcdefg").ok());
  // Seven bytes in records of 4: record 1 is "abcd", while record 2 has only "efg" and must fail.
  RecordFile g;
  ASSERT_TRUE(g.open(path, 4, RecordFile::Mode::Read));
  EXPECT_TRUE(g.read(1, buf));
  EXPECT_FALSE(g.read(2, buf));
  EXPECT_FALSE(g.write(1, "zzzz"));  // opened for reading
  RecordFile moved = std::move(g);
  // Moving hands over the open file; g is inspected afterwards on purpose, to show that it no
  // longer holds it.
  EXPECT_TRUE(moved.isOpen());
  EXPECT_FALSE(g.isOpen());

  // CreateOrOpen keeps what is there.
  RecordFile h;
  ASSERT_TRUE(h.open(path, 1, RecordFile::Mode::CreateOrOpen));
  // With 1-byte records, record 7 is the byte at offset 6, the last of "abcdefg"; truncation on
  // opening would lose it.
  EXPECT_TRUE(h.read(7, buf));
  EXPECT_EQ(buf[0], 'g');
  EXPECT_FALSE(h.open(dir_, 1, RecordFile::Mode::CreateOrOpen));  // a directory
}

TEST_F(Files, WholeFilesAndAtomicReplacement) {
  const std::string path = dir_ + "w.txt";
  EXPECT_FALSE(readWholeFile(path));
  EXPECT_FALSE(fileExists(path));
  // The explicit length keeps the zero byte; without it the string would stop at "one".
  std::string bytes("one\0two", 7);
  ASSERT_TRUE(saveFile(path, bytes).ok());
  EXPECT_EQ(readWholeFile(path), bytes);
  // One byte shorter than the old contents, so a leftover tail would show in the comparison.
  ASSERT_TRUE(saveFile(path, "second").ok());
  EXPECT_EQ(readWholeFile(path), "second");
  EXPECT_TRUE(fileExists(path));
  EXPECT_FALSE(fileExists(dir_));
  EXPECT_EQ(listDirectory(dir_).size(), 1u);  // no temporary file left beside it
  EXPECT_FALSE(saveFile(dir_ + "missing/x.txt", "x").ok());
  EXPECT_TRUE(removeFile(path));
  EXPECT_FALSE(removeFile(path));
}

TEST_F(Files, DirectoriesAndListings) {
  EXPECT_TRUE(makeDirectory(dir_ + "DATA"));
  EXPECT_FALSE(makeDirectory(dir_ + "DATA"));  // exists already
  ASSERT_TRUE(saveFile(dir_ + "b.dat", std::string(560, 'x')).ok());
  ASSERT_TRUE(saveFile(dir_ + "a.dat", "").ok());
  auto list = listDirectory(dir_);
  ASSERT_EQ(list.size(), 3u);
  // b.dat was saved before a.dat, so creation order would fail here.
  EXPECT_EQ(list[0].name, "DATA");
  EXPECT_TRUE(list[0].isDirectory);
  EXPECT_EQ(list[1].name, "a.dat");
  EXPECT_EQ(list[1].size, 0u);
  EXPECT_FALSE(list[1].isDirectory);
  EXPECT_EQ(list[2].name, "b.dat");
  EXPECT_EQ(list[2].size, 560u);
  // A missing directory gives the same result as an empty one, so callers cannot tell them apart.
  EXPECT_TRUE(listDirectory(dir_ + "nowhere").empty());
}

TEST_F(Files, ProgramAndCurrentDirectory) {
  EXPECT_EQ(programDirectory("/usr/bin/vesk"), "/usr/bin/");
  std::string own = programDirectory("vesk");  // no directory in it: the running executable
  ASSERT_FALSE(own.empty());
  EXPECT_EQ(own.back(), '/');
  EXPECT_TRUE(std::filesystem::is_directory(own));
  std::string cwd = currentDirectory();
  EXPECT_EQ(cwd.back(), '/');
  EXPECT_EQ(programDirectory("./vesk"), cwd);
}

TEST(FileNames, PlainNamesOnly) {
  struct Case {
    // A view carries its own length, which lets the last case hold a zero byte.
    std::string_view name;
    bool plain;
  } cases[] = {
      {"scheme.dat", true}, {"РЕЗУЛЬТ", true},     {"a b", true},        {"", false},
      {".", false},         {"..", false},         {".hidden", false},   {"../x", false},
      {"a/b", false},       {"a\\b", false},       {"/etc", false},      {{"a\0b", 3}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(isPlainFileName(c.name), c.plain) << c.name;
}

}  // namespace
