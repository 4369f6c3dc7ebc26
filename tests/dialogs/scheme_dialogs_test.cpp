// The save dialog and the scheme file list on the headless screen: scripted keys and
// clicks in, the names and choices they give back, the files left in DATA, and the
// screen under each dialog put back.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "common/cp866.h"
#include "dialogs/scheme_dialogs.h"
#include "support/scratch_directory.h"
#include "support/screen_reader.h"

namespace fs = std::filesystem;
using namespace cp866::literals;

namespace {

const std::string kBlankName(12, ' ');
// The "Да" and "Нет" buttons of the delete question.
const std::string kYes = "move 410 130\ndown left\nup left\n";
const std::string kNo = "move 410 150\ndown left\nup left\n";

class Dialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(dir_ / "DATA");
    released_.fill(0x00);
    pressed_.fill(0xFF);
  }

  // All of one time unless a test says otherwise, so the list shows them by name.
  void scheme(const std::string& name, std::size_t size = 560) {
    std::ofstream(dir_ / "DATA" / name, std::ios::binary) << std::string(size, '\1');
    fs::last_write_time(dir_ / "DATA" / name, created_);
  }
  std::string data() const { return (dir_ / "DATA").string() + "/"; }
  dialogs::DialogButtons buttons() const { return {released_.data(), pressed_.data()}; }

  // Runs the list on `script`; the screen under it must come back.
  dialogs::SchemeFileChoice choose(const std::string& script, std::string& name,
                                 test_support::Clicks clicks = test_support::Clicks::Paced) {
    screen_ = test_support::headless(script, clicks);
    const auto before = test_support::capture(*screen_, 0, 0, 640, 480);
    const auto choice = dialogs::chooseSchemeFile(*screen_, data(), buttons(), name);
    EXPECT_EQ(test_support::difference(before, test_support::capture(*screen_, 0, 0, 640, 480)), "");
    EXPECT_EQ(screen_->xms().blockCount(), 0);
    return choice;
  }

  const fs::file_time_type created_ = fs::file_time_type::clock::now() - std::chrono::hours(2);
  test_support::ScratchDirectory scratch_{"vesk_dialogs"};
  fs::path dir_ = scratch_.path();
  std::array<std::uint8_t, 288> released_{}, pressed_{};
  test_support::TestScreen screen_;
};

TEST_F(Dialogs, SaveHandsTheTypedNameToTheCallerAndShowsItSaved) {
  auto s = test_support::headless("type SIMPSON.DAT\nkey Enter\n");
  const auto before = test_support::capture(*s, 0, 0, 640, 480);
  std::vector<std::string> saved;
  std::string name = kBlankName;
  EXPECT_TRUE(dialogs::saveSchemeDialog(*s, name, [&](std::string_view n) {
    saved.emplace_back(n);
    return true;
  }));
  EXPECT_EQ(saved, std::vector<std::string>{"SIMPSON.DAT "});
  EXPECT_EQ(name, "SIMPSON.DAT ");
  EXPECT_EQ(s.traceWith("\"сохранены\"").size(), 1u);
  EXPECT_EQ(test_support::difference(before, test_support::capture(*s, 0, 0, 640, 480)), "");
  EXPECT_EQ(s->xms().blockCount(), 0);
}

TEST_F(Dialogs, SaveCancelledWithF10KeepsTheName) {
  auto s = test_support::headless("type OTHER\nkey F10\n");
  std::string name = "OLD.DAT     ";
  bool called = false;
  EXPECT_FALSE(dialogs::saveSchemeDialog(*s, name, [&](std::string_view) { return called = true; }));
  EXPECT_FALSE(called);
  EXPECT_EQ(name, "OLD.DAT     ");
}

// A name that is not a plain name, or a save that fails, shows the box; the field then
// starts again from the caller's name.
TEST_F(Dialogs, RefusedNamesAndFailedSavesShowTheBoxAndOfferTheFieldAgain) {
  struct Case {
    const char* typed;
    bool saveWorks;
  } cases[] = {{"../vesk.dat", true}, {".hidden", true}, {"a/b", true}, {"\\x", true}, {"GOOD.DAT", false}};
  for (const auto& c : cases) {
    auto s = test_support::headless(std::string("type ") + c.typed + "\nkey Enter\nkey Enter\nkey F10\n");
    std::string name = kBlankName;
    int calls = 0;
    EXPECT_FALSE(dialogs::saveSchemeDialog(*s, name, [&](std::string_view) {
      ++calls;
      return c.saveWorks;
    })) << c.typed;
    EXPECT_EQ(calls, c.saveWorks ? 0 : 1) << c.typed;
    EXPECT_EQ(s.traceWith("\" недоступен\"").size(), 1u) << c.typed;
    EXPECT_EQ(s.traceWith("\" для записи\"").size(), 1u) << c.typed;
    // blank as the field opens, blank again as it opens the second time and as F10 ends it
    EXPECT_EQ(s.traceWith("x=35 y=9 font=FONT13 colour=194 \"            \"").size(), 3u) << c.typed;
    EXPECT_EQ(name, kBlankName);
  }
}

TEST_F(Dialogs, NoSchemeFilesShowsItsBoxAndKeepsTheName) {
  scheme("LONG.DAT", 561);
  fs::create_directory(dir_ / "DATA" / "SUB");
  std::string name = "KEEP.DAT    ";
  EXPECT_EQ(choose("key Enter\n", name), dialogs::SchemeFileChoice::NoFiles);
  EXPECT_EQ(name, "KEEP.DAT    ");
  EXPECT_EQ(screen_.traceWith("font=FONT16_LOW colour=240 \" Файлов \"").size(), 1u);
  EXPECT_EQ(screen_.traceWith("font=FONT16_LOW colour=240 \"  нет   \"").size(), 1u);
}

TEST_F(Dialogs, ListChoosesLoadsOrCloses) {
  scheme("B.DAT");
  scheme("A.DAT");
  scheme("LONG.DAT", 561);
  fs::create_directory(dir_ / "DATA" / "SUB");
  struct Case {
    const char* script;
    dialogs::SchemeFileChoice choice;
    const char* name;
  } cases[] = {
      {"key Enter\n", dialogs::SchemeFileChoice::Load, "A.DAT       "},
      {"key Down\nkey Enter\n", dialogs::SchemeFileChoice::Load, "B.DAT       "},
      {"move 300 85\ndown left\nup left\n", dialogs::SchemeFileChoice::Load, "B.DAT       "},
      {"key Up\nkey Enter\n", dialogs::SchemeFileChoice::Closed, "            "},
      {"key Up\nkey F8\n", dialogs::SchemeFileChoice::Closed, "            "},
      {"key Down\nkey F10\n", dialogs::SchemeFileChoice::Closed, "            "},
  };
  // Clicks as a person makes them, and as taps whose press and release come together.
  for (const auto clicks : {test_support::Clicks::Paced, test_support::Clicks::Tapped})
    for (const auto& c : cases) {
      std::string name = "BEFORE.DAT  ";
      EXPECT_EQ(choose(c.script, name, clicks), c.choice) << c.script;
      EXPECT_EQ(name, c.name) << c.script;
      // the exit row and the two names, nothing else
      EXPECT_EQ(screen_.traceWith("x=35 y=5 font=FONT13").size(), 1u) << c.script;
      EXPECT_EQ(screen_.traceWith("x=35 y=7 font=FONT13").size(), 0u) << c.script;
    }
  EXPECT_TRUE(fs::exists(dir_ / "DATA" / "A.DAT"));
  EXPECT_TRUE(fs::exists(dir_ / "DATA" / "B.DAT"));
}

TEST_F(Dialogs, F8ThenNoLeavesTheFileAndHighlightsTheFirstNameAgain) {
  scheme("A.DAT");
  scheme("B.DAT");
  std::string name;
  EXPECT_EQ(choose("key Down\nkey F8\n" + kNo + "key Enter\n", name), dialogs::SchemeFileChoice::Load);
  EXPECT_EQ(name, "A.DAT       ");
  EXPECT_TRUE(fs::exists(dir_ / "DATA" / "B.DAT"));
  EXPECT_EQ(screen_.traceWith("font=FONT8_BOLD colour=96 \" удалить ? \"").size(), 1u);
  EXPECT_EQ(screen_.traceWith("x=50 y=10 font=FONT8_BOLD colour=96 \"B.DAT       \"").size(), 1u);
}

// After "Нет" the highlight follows the pointer again: F8 asks for, and "Да" deletes, the
// name the user moved to. The moves come one at a time, or all at once behind the click
// on "Нет" with the F8 right after them, as a window hands in what a quick hand did.
TEST_F(Dialogs, AfterNoF8DeletesTheNameUnderThePointer) {
  for (const bool atOnce : {false, true}) {
    for (const char* n : {"A.DAT", "B.DAT", "C.DAT"}) scheme(n);
    const std::string after = "move 300 70\nmove 300 95\nkey F8\n" + kYes + "key F10\n";
    std::string error;
    platform::Platform* target = nullptr;
    bool pushed = false;
    std::vector<std::string> trace;
    auto p = platform::createHeadless(atOnce ? "key F8\n" + kNo : "key F8\n" + kNo + after, error, ".",
                                      [&](std::string_view line) {
                                        trace.emplace_back(line);
                                        if (!atOnce || pushed || line != "event up left") return;
                                        pushed = true;
                                        test_support::pushMove(*target, 300, 70);
                                        test_support::pushMove(*target, 300, 95);
                                        test_support::pushKey(*target, platform::key::SCAN_F8);
                                        test_support::pushClick(*target, 410, 130);
                                        test_support::pushKey(*target, platform::key::SCAN_F10);
                                      });
    ASSERT_TRUE(p) << error;
    target = p.get();
    p->setVideoMode(platform::VIDEO_MODE_GRAPHICS);
    std::string name;
    EXPECT_EQ(dialogs::chooseSchemeFile(*p, data(), buttons(), name), dialogs::SchemeFileChoice::Closed) << atOnce;
    auto asked = [&](const std::string& shown) {
      return std::count(trace.begin(), trace.end(),
                        "text drawText8 x=50 y=10 font=FONT8_BOLD colour=96 \"" + shown + "\"");
    };
    EXPECT_EQ(asked("A.DAT       "), 1) << atOnce;
    EXPECT_EQ(asked("C.DAT       "), 1) << atOnce;
    EXPECT_TRUE(fs::exists(dir_ / "DATA" / "A.DAT")) << atOnce;
    EXPECT_TRUE(fs::exists(dir_ / "DATA" / "B.DAT")) << atOnce;
    EXPECT_FALSE(fs::exists(dir_ / "DATA" / "C.DAT")) << atOnce;
  }
}

TEST_F(Dialogs, DeletingTheLastFileShowsTheNoFilesBoxWithItsName) {
  scheme("ONLY.DAT");
  const fs::path outside = dir_ / "OUTSIDE.DAT";
  std::ofstream(outside, std::ios::binary) << std::string(560, '\2');
  std::string name;
  EXPECT_EQ(choose("key F8\n" + kYes + "key Enter\n", name), dialogs::SchemeFileChoice::NoFiles);
  EXPECT_EQ(name, "ONLY.DAT    ");
  EXPECT_FALSE(fs::exists(dir_ / "DATA" / "ONLY.DAT"));
  EXPECT_TRUE(fs::exists(outside));
  EXPECT_EQ(screen_.traceWith("font=FONT16_LOW colour=240 \" Файлов \"").size(), 1u);
}

// Forty files: the 31 last written, newest at the top.
TEST_F(Dialogs, FortyFilesGiveThirtyOneNamesInABoxThatFitsTheScreen) {
  const auto start = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (int i = 0; i < 40; ++i) {
    const std::string name = "S" + std::to_string(100 + i) + ".DAT";
    scheme(name);
    fs::last_write_time(dir_ / "DATA" / name, start + std::chrono::seconds(i));
  }
  std::string name;
  EXPECT_EQ(choose("key F10\n", name), dialogs::SchemeFileChoice::Closed);
  EXPECT_EQ(screen_.traceWith("font=FONT13 colour=124 \"S1").size(), 31u);
  EXPECT_EQ(screen_.traceWith("x=35 y=5 font=FONT13 colour=124 \"S139.DAT    \"").size(), 1u);
  EXPECT_EQ(screen_.traceWith("x=35 y=35 font=FONT13 colour=124 \"S109.DAT    \"").size(), 1u);
}

}  // namespace

namespace {

// JSON schemes beside the binary ones: a name ending in .json (any case) is listed at
// any size up to the JSON limit, 560 bytes or not, and marked "J" in the column after
// the name; the binary names stay unmarked; a name that cannot be typed back, a file
// too large, and other files are not listed.
TEST_F(Dialogs, JsonSchemesAreListedBesideTheBinaryOnesAndMarked) {
  const auto start = fs::file_time_type::clock::now() - std::chrono::hours(1);
  const struct {
    std::string name;
    std::size_t size;
    int row;  // 0: not listed
  } files[] = {  // newest first
      {"A.DAT", 560, 1},         {"B.JSON", 300, 2},           {"c.json", 560, 3},
      {"D.Json", 2, 4},          {"BIG.JSON", 64 * 1024 + 1, 0}, {"E.TXT", 300, 0},
      {"LONGER12.json", 300, 0}, {"F.json.DAT", 300, 0},
  };
  for (std::size_t i = 0; i < std::size(files); ++i) {
    scheme(files[i].name, files[i].size);
    fs::last_write_time(dir_ / "DATA" / files[i].name, start - std::chrono::seconds(i));
  }
  std::string name;
  EXPECT_EQ(choose("key Down\nkey Enter\n", name), dialogs::SchemeFileChoice::Load);
  EXPECT_EQ(name, "B.JSON      ");
  EXPECT_EQ(screen_.traceWith("font=FONT13 colour=124 \"").size(), 5u);  // the exit row and four names
  EXPECT_EQ(screen_.traceWith("x=48 ").size(), 3u);
  for (const auto& f : files) {
    if (f.row == 0) continue;
    const std::string row = " y=" + std::to_string(4 + f.row) + " font=FONT13 ";
    EXPECT_EQ(screen_.traceWith("x=35" + row + "colour=124 \"" + platform::paddedName(f.name) + "\"").size(), 1u)
        << f.name;
    EXPECT_EQ(screen_.traceWith("x=48" + row + "colour=120 \"J\"").size(), f.name != "A.DAT" ? 1u : 0u) << f.name;
  }
  EXPECT_TRUE(dialogs::isJsonSchemeFile("D.Json      "));
  EXPECT_FALSE(dialogs::isJsonSchemeFile("A.DAT       "));
}

}  // namespace
