// Scheme files byte for byte, the current-scheme file across runs, the user's scheme
// files by name, the file list, result files, and scheme files that are not what they
// should be.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <string>

#include "common/cp866.h"
#include "scheme/scheme_files.h"
#include "scheme/scheme_model.h"
#include "support/scheme_fixture.h"
#include "support/scratch_directory.h"

using namespace scheme;

using namespace cp866::literals;
using test_support::setSlot;
namespace fs = std::filesystem;

namespace {

class WorkDir : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_ / "DATA");
    fs::create_directories(root_ / "RESULTS");
    wd_ = root_.string() + "/";
  }

  std::string slurp(const fs::path& p) { return test_support::readFile(p); }
  void spit(const fs::path& p, const std::string& bytes) { test_support::writeFile(p, bytes); }

  test_support::ScratchDirectory scratch_{"vesk_scheme_files"};
  fs::path root_ = scratch_.path();
  std::string wd_;
};

// A checked scheme with slots 1, 2 and 4 in use, slot 2 a clutch.
void sampleScheme(SchemeEntry& e, SchemeTopology& t) {
  e = initialSchemeEntry();
  t = initialSchemeTopology();
  setSlot(e, 1, "OaX.");
  setSlot(e, 2, ".ab1");
  setSlot(e, 4, "abX.");
  e.parameterK[1] = -2.0f;
  e.parameterK[4] = 2.75f;
  e.efficiency[1] = 0.97f;
  e.efficiency[4] = 0.965f;
  e.teethZ1[4] = 20;
  e.teethZ2[4] = 55;
  buildTopology(e, t);
  handOverToStudy(e, t);
}

std::int16_t le16(const std::string& b, std::size_t at) {
  return static_cast<std::int16_t>(static_cast<unsigned char>(b[at]) |
                                   (static_cast<unsigned char>(b[at + 1]) << 8));
}
float leReal(const std::string& b, std::size_t at) {
  std::uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + i])) << (8 * i);
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

TEST(SchemeFileBytes, LayoutOfTheTenRecords) {
  SchemeEntry e;
  SchemeTopology t;
  sampleScheme(e, t);
  e.mechanismNames[3] = 'q';
  const std::string b = encodeSchemeFile(e, t, SchemeFileForm::Current);
  ASSERT_EQ(b.size(), 560u);
  EXPECT_EQ(b.substr(0, 16), std::string("расчет Без имени"_cp));
  EXPECT_EQ(le16(b, 56), 3);                 // mechanismCount
  EXPECT_EQ(le16(b, 58), 0);                 // entryByTeeth
  EXPECT_EQ(le16(b, 112), 2);                // dof: O X a b 1 minus 3 mechanisms
  EXPECT_EQ(le16(b, 114), 1);                // planetaryMechanisms
  EXPECT_EQ(le16(b, 116), 3);
  EXPECT_EQ(le16(b, 130), 1);                // mechanismSlots
  EXPECT_EQ(le16(b, 132), 2);
  EXPECT_EQ(le16(b, 134), 4);
  EXPECT_EQ(le16(b, 146), 2);                // planetaryCount
  EXPECT_EQ(le16(b, 168 + 6 + 4), 5);        // mechanism 2, third member: the clutch
  EXPECT_EQ(b.substr(224 + 6, 6), "b a C1");  // slot 2: carrier b, II link a, clutch 1
  EXPECT_EQ(le16(b, 280 + 6), 20);           // teethZ1 of slot 4
  EXPECT_EQ(le16(b, 280 + 16 + 6), 55);      // teethZ2 of slot 4
  EXPECT_EQ(leReal(b, 336), 0.97f);          // mechanismEfficiency, mechanism order
  EXPECT_EQ(leReal(b, 336 + 8), 0.965f);
  EXPECT_EQ(b[392], 0);                      // record 8: filler, letter, ...
  EXPECT_EQ(b.substr(392, 16), std::string("\0x\0y\0q\0k\0m\0p\0s\0t", 16));
  EXPECT_EQ(leReal(b, 448), -2.0f);          // parameterK, slot order
  EXPECT_EQ(leReal(b, 448 + 4), 1.0f);
  EXPECT_EQ(leReal(b, 448 + 12), 2.75f);
  EXPECT_EQ(leReal(b, 504 + 12), 0.965f);    // efficiency of slot 4

  const std::string user = encodeSchemeFile(e, t, SchemeFileForm::User);
  EXPECT_EQ(user.substr(392, 56), std::string(56, '\0'));
  EXPECT_EQ(user.substr(0, 392), b.substr(0, 392));
  EXPECT_EQ(user.substr(448), b.substr(448));
}

TEST_F(WorkDir, FirstRunCreatesAnEmptyFileAndExitWritesTenRecords) {
  SchemeEntry e = initialSchemeEntry();
  SchemeTopology t = initialSchemeTopology();
  const std::string path = currentSchemePath(wd_);
  EXPECT_EQ(path, wd_ + "DATA/vesk.dat");
  EXPECT_TRUE(readCurrentScheme(wd_, e, t));
  ASSERT_TRUE(fs::exists(path));
  EXPECT_EQ(fs::file_size(path), 0u);
  EXPECT_EQ(e.title, initialSchemeEntry().title);
  EXPECT_EQ(e.mechanismNames, initialSchemeEntry().mechanismNames);

  EXPECT_TRUE(writeCurrentScheme(wd_, e, t));
  EXPECT_EQ(fs::file_size(path), 560u);
  for (const auto& entry : fs::directory_iterator(root_ / "DATA"))
    EXPECT_EQ(entry.path().filename(), "vesk.dat");  // nothing left beside it

  SchemeEntry back = initialSchemeEntry();
  back.title[1] = '#';
  EXPECT_TRUE(readCurrentScheme(wd_, back, t));
  EXPECT_EQ(back.title, e.title);
}

TEST_F(WorkDir, ExitWithoutTheFileWritesNothing) {
  SchemeEntry e = initialSchemeEntry();
  SchemeTopology t = initialSchemeTopology();
  EXPECT_FALSE(writeCurrentScheme(wd_, e, t));
  EXPECT_FALSE(fs::exists(currentSchemePath(wd_)));
  fs::remove_all(root_ / "DATA");  // no DATA at all: the start reads nothing, quietly
  EXPECT_FALSE(readCurrentScheme(wd_, e, t));
  EXPECT_EQ(e.title, initialSchemeEntry().title);
}

TEST_F(WorkDir, CurrentSchemeCarriesTheMechanismNames) {
  SchemeEntry e;
  SchemeTopology t;
  sampleScheme(e, t);
  e.mechanismNames[1] = 'Q';
  spit(currentSchemePath(wd_), "");
  ASSERT_TRUE(writeCurrentScheme(wd_, e, t));
  SchemeEntry back = initialSchemeEntry();
  SchemeTopology bt = initialSchemeTopology();
  ASSERT_TRUE(readCurrentScheme(wd_, back, bt));
  EXPECT_EQ(back.mechanismNames[1], 'Q');
  EXPECT_EQ(back.slotLinkNames, e.slotLinkNames);

  // A user scheme saved under the name vesk.dat holds no names: the start keeps its own
  // rather than taking eight NUL bytes for them.
  ASSERT_TRUE(saveSchemeFile(wd_, "vesk.dat    ", e, t));
  SchemeEntry user = initialSchemeEntry();
  ASSERT_TRUE(readCurrentScheme(wd_, user, bt));
  EXPECT_EQ(user.mechanismNames, initialSchemeEntry().mechanismNames);
  EXPECT_EQ(user.slotLinkNames, e.slotLinkNames);
}

TEST_F(WorkDir, UserSchemeRoundTripKeepsTheKOfSlotFour) {
  SchemeEntry e;
  SchemeTopology t;
  sampleScheme(e, t);
  e.mechanismNames[1] = 'Q';
  ASSERT_TRUE(saveSchemeFile(wd_, "GEARS.DAT   ", e, t));
  EXPECT_EQ(fs::file_size(root_ / "DATA" / "GEARS.DAT"), 560u);

  SchemeEntry back = initialSchemeEntry();
  SchemeTopology bt = initialSchemeTopology();
  back.mechanismNames[2] = 'W';  // what the study had: a user file leaves the names alone
  ASSERT_TRUE(loadSchemeFile(wd_, "GEARS.DAT   ", back, bt));
  EXPECT_EQ(back.parameterK[4], 2.75f);
  EXPECT_EQ(back.parameterK[1], -2.0f);
  EXPECT_EQ(back.parameterK[2], 0.0f);  // the clutch gets 1.0 at the next check
  EXPECT_EQ(back.efficiency[4], 0.965f);
  EXPECT_EQ(back.slotLinkNames, e.slotLinkNames);
  EXPECT_EQ(back.teethZ1, e.teethZ1);
  EXPECT_EQ(back.mechanismNames[1], 'x');
  EXPECT_EQ(back.mechanismNames[2], 'W');
  EXPECT_EQ(bt.mechanismCount, 3);
  EXPECT_EQ(bt.planetaryCount, 2);
  EXPECT_EQ(bt.mechanismSlots, t.mechanismSlots);
  EXPECT_EQ(bt.mechanismElements, t.mechanismElements);
  EXPECT_EQ(bt.mechanismEfficiency, t.mechanismEfficiency);

  // Saved again under the same name: written over, no question.
  e.parameterK[4] = -3.0f;
  ASSERT_TRUE(saveSchemeFile(wd_, "GEARS.DAT", e, t));
  ASSERT_TRUE(loadSchemeFile(wd_, "GEARS.DAT", back, bt));
  EXPECT_EQ(back.parameterK[4], -3.0f);

  // With teeth entry the file's tooth numbers decide k.
  e.entryByTeeth = 1;
  ASSERT_TRUE(saveSchemeFile(wd_, "GEARS.DAT", e, t));
  ASSERT_TRUE(loadSchemeFile(wd_, "GEARS.DAT", back, bt));
  EXPECT_EQ(back.entryByTeeth, 1);
  EXPECT_EQ(back.parameterK[4], 55.0f / 20.0f);
  EXPECT_EQ(back.parameterK[1], -2.0f);  // Z1 = 0: as read
}

TEST_F(WorkDir, DetectTellsTheTwoFormsOfRecordEight) {
  SchemeEntry e;
  SchemeTopology t;
  sampleScheme(e, t);
  e.mechanismNames[5] = 'Z';
  spit(root_ / "cur.dat", encodeSchemeFile(e, t, SchemeFileForm::Current));
  spit(root_ / "usr.dat", encodeSchemeFile(e, t, SchemeFileForm::User));
  SchemeEntry a = initialSchemeEntry(), b = initialSchemeEntry();
  SchemeTopology at, bt;
  ASSERT_TRUE(readSchemeFile((root_ / "cur.dat").string(), SchemeFileForm::Detect, a, at));
  ASSERT_TRUE(readSchemeFile((root_ / "usr.dat").string(), SchemeFileForm::Detect, b, bt));
  EXPECT_EQ(a.mechanismNames[5], 'Z');
  EXPECT_EQ(b.mechanismNames[5], 'm');
  EXPECT_EQ(a.parameterK[4], 2.75f);
  EXPECT_FALSE(readSchemeFile((root_ / "none.dat").string(), SchemeFileForm::Detect, b, bt));
}

TEST_F(WorkDir, ShortFileLeavesTheMissingRecordsAlone) {
  SchemeEntry e;
  SchemeTopology t;
  sampleScheme(e, t);
  const std::string full = encodeSchemeFile(e, t, SchemeFileForm::Current);
  spit(currentSchemePath(wd_), full.substr(0, 56 * 5 + 30));  // records 1 to 5 and a part of 6
  SchemeEntry back = initialSchemeEntry();
  SchemeTopology bt = initialSchemeTopology();
  back.teethZ1[4] = 7;
  back.parameterK[4] = 6.0f;
  back.mechanismNames[1] = 'W';
  ASSERT_TRUE(readCurrentScheme(wd_, back, bt));
  EXPECT_EQ(back.slotLinkNames, e.slotLinkNames);  // record 5 is there
  EXPECT_EQ(bt.mechanismCount, 3);
  EXPECT_EQ(back.teethZ1[4], 7);                   // record 6 is not whole
  EXPECT_EQ(back.mechanismNames[1], 'W');
  EXPECT_EQ(back.parameterK[4], 6.0f);             // slot 4 is planetary mechanism 3
}

TEST(SchemeFileBytes, OutOfRangeNumbersAreTakenAsAbsent) {
  SchemeEntry e;
  SchemeTopology t;
  sampleScheme(e, t);
  std::string b = encodeSchemeFile(e, t, SchemeFileForm::Current);
  auto set16 = [&](std::size_t at, std::int16_t v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
  };
  auto setReal = [&](std::size_t at, float v) { std::memcpy(&b[at], &v, 4); };
  set16(56, 9);          // mechanismCount
  set16(58, 7);          // entryByTeeth
  set16(112, -4);        // dof
  set16(114, 9);         // planetaryMechanisms(1)
  set16(116, 3);         // planetaryMechanisms(2): mechanism 3 in slot 4
  set16(134, -1);        // mechanismSlots(3)
  set16(146, 300);       // planetaryCount
  set16(168, 15);        // mechanismElements(1)(1)
  set16(170, 14);        // 14 is in range: the "absent" number of a full list
  setReal(336, std::numeric_limits<float>::quiet_NaN());
  setReal(448, std::numeric_limits<float>::infinity());
  setReal(504, -std::numeric_limits<float>::infinity());
  SchemeEntry back = initialSchemeEntry();
  SchemeTopology bt = initialSchemeTopology();
  decodeSchemeFile(b, SchemeFileForm::Current, back, bt);
  EXPECT_EQ(bt.mechanismCount, 0);
  EXPECT_EQ(back.entryByTeeth, 0);
  EXPECT_EQ(bt.dof, 0);
  EXPECT_EQ(bt.planetaryMechanisms[1], 0);
  EXPECT_EQ(bt.planetaryMechanisms[2], 3);
  EXPECT_EQ(bt.mechanismSlots[3], 0);
  EXPECT_EQ(bt.planetaryCount, 0);
  EXPECT_EQ(bt.mechanismElements[1][1], 0);
  EXPECT_EQ(bt.mechanismElements[1][2], 14);
  EXPECT_EQ(bt.mechanismEfficiency[1], 0.0f);
  EXPECT_EQ(back.parameterK[1], 0.0f);
  EXPECT_EQ(back.efficiency[1], 0.0f);
  restoreParameters(back, bt);
  for (int s = 1; s <= 8; ++s) EXPECT_EQ(back.parameterK[s], 0.0f);
}

TEST(SchemeFileBytes, ControlCodesOfTheTitleAndTheNamesBecomeBlanks) {
  SchemeEntry e;
  SchemeTopology t;
  sampleScheme(e, t);
  std::string b = encodeSchemeFile(e, t, SchemeFileForm::User);
  const std::string title = std::string("\0\x01\n\r\x1b\x1f \x7f\x80\xff", 10) + std::string("AЖ"_cp);
  b.replace(0, title.size(), title);
  SchemeEntry back = initialSchemeEntry();
  SchemeTopology bt = initialSchemeTopology();
  decodeSchemeFile(b, SchemeFileForm::User, back, bt);
  const std::string kept = std::string(8, ' ') + "\x80\xff" + std::string("AЖ"_cp);  // DEL too
  EXPECT_EQ(std::string(back.title.data(), 12), kept);

  // The same for the mechanism names of the current-scheme form.
  b = encodeSchemeFile(e, t, SchemeFileForm::Current);
  b[7 * 56 + 1] = '\x1b';
  b[7 * 56 + 3] = '\n';
  b[7 * 56 + 5] = '\x7f';
  decodeSchemeFile(b, SchemeFileForm::Current, back, bt);
  EXPECT_EQ(back.mechanismNames[1], ' ');
  EXPECT_EQ(back.mechanismNames[2], ' ');
  EXPECT_EQ(back.mechanismNames[3], ' ');
  EXPECT_EQ(back.mechanismNames[4], e.mechanismNames[4]);
}

// Random bytes and cut-off files of every length: reading, restoring and deriving never
// step outside a list (the checked arrays would stop the test) and leave every real finite.
TEST(SchemeFileBytes, RandomAndTruncatedFiles) {
  std::mt19937 rng(20261222);
  SchemeEntry good;
  SchemeTopology goodT;
  sampleScheme(good, goodT);
  const std::string valid = encodeSchemeFile(good, goodT, SchemeFileForm::Current);
  for (int round = 0; round < 3000; ++round) {
    std::string bytes;
    if (round < 600) {
      bytes = valid.substr(0, static_cast<std::size_t>(round % 600));
    } else {
      bytes.resize(rng() % 700);
      for (auto& c : bytes) c = static_cast<char>(rng() % 4 == 0 ? rng() % 16 : rng());
      if (round % 3 == 0 && bytes.size() >= 560) bytes.replace(0, 392, valid.substr(0, 392));
    }
    SchemeEntry e = initialSchemeEntry();
    SchemeTopology t = initialSchemeTopology();
    const auto form = static_cast<SchemeFileForm>(round % 3);
    decodeSchemeFile(bytes, form, e, t);
    restoreParameters(e, t);
    handOverToStudy(e, t);
    for (int s = 1; s <= 8; ++s) {
      ASSERT_TRUE(std::isfinite(e.parameterK[s]));
      ASSERT_TRUE(std::isfinite(e.efficiency[s]));
      ASSERT_TRUE(std::isfinite(t.mechanismEfficiency[s]));
    }
    ASSERT_GE(t.mechanismCount, 0);
    ASSERT_LE(t.mechanismCount, 8);
    ASSERT_LE(t.planetaryCount, 8);
    // The grid as the scheme screen rebuilds it from the names, then the check's derivation.
    for (int s = 1; s <= 8; ++s) {
      const auto& n = e.slotLinkNames[s];
      e.gridSecondLink[s] = n[2].first;
      const bool clutch = n[3].first == 'C' && n[3].second != ' ';
      e.gridClutch[s] = clutch ? n[3].second : ' ';
      e.gridCarrier[s] = clutch ? n[1].first : n[3].first;
      e.gridFirstLink[s] = clutch ? ' ' : n[1].first;
    }
    buildTopology(e, t);
    handOverToStudy(e, t);
    ASSERT_LE(t.elementCount, 24);
  }
}

TEST_F(WorkDir, NamesStayInTheirDirectory) {
  SchemeEntry e = initialSchemeEntry();
  SchemeTopology t = initialSchemeTopology();
  for (const char* bad : {"../OUT.DAT  ", ".HIDDEN     ", "..          ", "A/B         ",
                          "A\\B         ", "            ", ""}) {
    EXPECT_FALSE(saveSchemeFile(wd_, bad, e, t)) << bad;
    EXPECT_FALSE(loadSchemeFile(wd_, bad, e, t)) << bad;
    ResultFile r;
    EXPECT_EQ(openResultFile(wd_, bad, r), ResultOpen::Refused) << bad;
    EXPECT_FALSE(r.isOpen());
  }
  EXPECT_FALSE(fs::exists(root_ / "OUT.DAT"));
  EXPECT_EQ(plainFileName("VESK.DAT    "), "VESK.DAT");
  EXPECT_EQ(plainFileName("СХЕМА.DAT"_cp), "СХЕМА.DAT");
  ASSERT_TRUE(saveSchemeFile(wd_, "СХЕМА.DAT   "_cp, e, t));
  EXPECT_TRUE(fs::exists(root_ / "DATA" / "СХЕМА.DAT"));
  EXPECT_TRUE(deleteSchemeFile(wd_, "СХЕМА.DAT"_cp));
  EXPECT_FALSE(fs::exists(root_ / "DATA" / "СХЕМА.DAT"));
}

TEST_F(WorkDir, ListShowsCompleteSchemeFilesOnly) {
  const fs::path data = root_ / "DATA";
  spit(data / "vesk.dat", std::string(560, '\0'));
  spit(data / "A.DAT", std::string(560, 'a'));
  spit(data / "LONG.DAT", std::string(561, 'a'));
  spit(data / "SHORT.DAT", std::string(100, 'a'));
  spit(data / "СХЕМА", std::string(560, 'a'));
  spit(data / "AVERYLONGNAME.DAT", std::string(560, 'a'));  // no 12-character form
  fs::create_directories(data / "SUB");
  const auto names = listSchemeFiles(wd_);
  ASSERT_EQ(names.size(), 3u);
  for (const auto& n : names) EXPECT_EQ(n.size(), 12u);
  EXPECT_NE(std::find(names.begin(), names.end(), "vesk.dat    "), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "A.DAT       "), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), std::string("СХЕМА       "_cp)), names.end());

  // A name with trailing blanks would come back as another file's name: deleting it from
  // the list would delete that file.
  spit(data / "A.DAT  ", std::string(560, 'b'));
  EXPECT_EQ(listSchemeFiles(wd_), names);
  EXPECT_TRUE(deleteSchemeFile(wd_, "A.DAT       "));
  EXPECT_TRUE(fs::exists(data / "A.DAT  "));
  EXPECT_EQ(listSchemeFiles(wd_).size(), 2u);

  for (int i = 0; i < 40; ++i) spit(data / ("F" + std::to_string(100 + i)), std::string(560, 'f'));
  EXPECT_EQ(listSchemeFiles(wd_).size(), 31u);
  fs::remove_all(data);
  EXPECT_TRUE(listSchemeFiles(wd_).empty());
}

TEST_F(WorkDir, TheCurrentSchemeThroughALinkKeepsTheLinkAndThePermissions) {
  SchemeEntry e;
  SchemeTopology t;
  sampleScheme(e, t);
  fs::create_directories(root_ / "elsewhere");
  spit(root_ / "elsewhere" / "kept.dat", "");
  fs::permissions(root_ / "elsewhere" / "kept.dat", fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink("../elsewhere/kept.dat", root_ / "DATA" / "vesk.dat");
  ASSERT_TRUE(writeCurrentScheme(wd_, e, t));
  EXPECT_TRUE(fs::is_symlink(root_ / "DATA" / "vesk.dat"));
  EXPECT_EQ(slurp(root_ / "elsewhere" / "kept.dat"), encodeSchemeFile(e, t, SchemeFileForm::Current));
  EXPECT_EQ(fs::status(root_ / "elsewhere" / "kept.dat").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);

  // A link to a file not yet there: the start makes that file, not a file over the link.
  fs::remove(root_ / "DATA" / "vesk.dat");
  fs::create_symlink("../elsewhere/new.dat", root_ / "DATA" / "vesk.dat");
  SchemeEntry e2 = initialSchemeEntry();
  SchemeTopology t2 = initialSchemeTopology();
  ASSERT_TRUE(readCurrentScheme(wd_, e2, t2));
  EXPECT_TRUE(fs::is_symlink(root_ / "DATA" / "vesk.dat"));
  EXPECT_TRUE(fs::is_regular_file(root_ / "elsewhere" / "new.dat"));
  EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "DATA"), fs::directory_iterator()), 1);
}

TEST_F(WorkDir, ACoveredResultFileStaysWholeUntilTheNewOneIsClosed) {
  spit(root_ / "RESULTS" / "OLD.TXT", "old lines");
  {
    ResultFile r;
    ASSERT_EQ(coverResultFile(wd_, "OLD.TXT", r), ResultOpen::Opened);
    EXPECT_TRUE(r.writeLine("new"));
    EXPECT_EQ(slurp(root_ / "RESULTS" / "OLD.TXT"), "old lines");
  }  // dropped without close: nothing happened
  EXPECT_EQ(slurp(root_ / "RESULTS" / "OLD.TXT"), "old lines");
  EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "RESULTS"), fs::directory_iterator()), 1);
  ResultFile r;
  ASSERT_EQ(coverResultFile(wd_, "OLD.TXT", r), ResultOpen::Opened);
  EXPECT_TRUE(r.writeLine("new"));
  EXPECT_TRUE(r.close());
  EXPECT_EQ(slurp(root_ / "RESULTS" / "OLD.TXT"), "new" + std::string(77, ' ') + "\r\n");
  // A directory or a link under the name is refused before anything is made: a save
  // through a link would land outside RESULTS.
  fs::create_directories(root_ / "RESULTS" / "DIR");
  spit(root_ / "outside.txt", "outside");
  fs::create_symlink(root_ / "outside.txt", root_ / "RESULTS" / "LINK.TXT");
  fs::create_symlink(root_ / "made.txt", root_ / "RESULTS" / "DANGLING");
  for (const char* name : {"DIR", "LINK.TXT", "DANGLING"}) {
    EXPECT_EQ(openResultFile(wd_, name, r), ResultOpen::Refused) << name;
    EXPECT_EQ(coverResultFile(wd_, name, r), ResultOpen::Refused) << name;
    EXPECT_FALSE(r.isOpen());
  }
  EXPECT_EQ(slurp(root_ / "outside.txt"), "outside");
  EXPECT_FALSE(fs::exists(root_ / "made.txt"));
}

TEST_F(WorkDir, ResultFileLinesAndCovering) {
  ResultFile r;
  ASSERT_EQ(openResultFile(wd_, "OUT.TXT     ", r), ResultOpen::Opened);
  ASSERT_TRUE(r.isOpen());
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(r.writeLine("первый набор"_cp));
  EXPECT_TRUE(r.writeLine(std::string(90, 'z')));
  EXPECT_TRUE(r.close());
  std::string first = slurp(root_ / "RESULTS" / "OUT.TXT");
  ASSERT_EQ(first.size(), 6u * 82u);
  EXPECT_EQ(first.substr(0, 12), std::string("первый набор"_cp));
  EXPECT_EQ(first.substr(12, 68), std::string(68, ' '));
  EXPECT_EQ(first.substr(80, 2), "\r\n");
  EXPECT_EQ(first.substr(5 * 82, 82), std::string(80, 'z') + "\r\n");

  EXPECT_EQ(openResultFile(wd_, "OUT.TXT", r), ResultOpen::Exists);
  EXPECT_FALSE(r.isOpen());
  EXPECT_EQ(slurp(root_ / "RESULTS" / "OUT.TXT"), first);  // asked first, nothing written
  ASSERT_EQ(coverResultFile(wd_, "OUT.TXT", r), ResultOpen::Opened);
  EXPECT_TRUE(r.writeLine("second"));
  // A new file asked for closes the previous one with its lines complete.
  ResultFile& same = r;
  ASSERT_EQ(openResultFile(wd_, "TWO.TXT", same), ResultOpen::Opened);
  EXPECT_EQ(slurp(root_ / "RESULTS" / "OUT.TXT"), std::string("second") + std::string(74, ' ') + "\r\n");
  EXPECT_TRUE(same.close());

  fs::remove_all(root_ / "RESULTS");
  EXPECT_EQ(openResultFile(wd_, "OUT.TXT", r), ResultOpen::Failed);
}

}  // namespace

namespace {

// The seeds of the scheme-reader fuzz run are real scheme files: each reads back to the
// bytes it was written from; the checked gear sets among them hold their mechanisms.
TEST(SchemeFileSeeds, ReadBackWhole) {
  const struct {
    const char* name;
    std::int16_t mechanisms;  // as the checked scheme holds them; 0 for the faulty grids
  } seeds[] = {{"simpson", 4},     {"ravigneaux", 5},  {"lepelletier", 6},
               {"thirteen_elements", 8}, {"two_letters", 0}, {"repeated_clutch", 0}};
  for (const auto& seed : seeds)
    for (auto [form, suffix] :
         {std::pair{SchemeFileForm::User, "_user.dat"}, std::pair{SchemeFileForm::Current, "_current.dat"}}) {
      const std::string name = std::string(seed.name) + suffix;
      const std::string bytes = test_support::readFile(fs::path(SCHEME_FUZZ_SEEDS) / name);
      ASSERT_EQ(bytes.size(), 560u) << name;
      SchemeEntry e = initialSchemeEntry();
      SchemeTopology t = initialSchemeTopology();
      decodeSchemeFile(bytes, form, e, t);
      EXPECT_EQ(encodeSchemeFile(e, t, form), bytes) << name;
      if (seed.mechanisms > 0) {
        EXPECT_EQ(t.mechanismCount, seed.mechanisms) << name;
      }
    }
}

}  // namespace
