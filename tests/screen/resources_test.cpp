// The resource file as built, and its readers: every picture lies where the readers look
// for it, and what reaches the screen is what the file holds.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "screen/resources.h"
#include "screen/screen.h"
#include "support/screen_reader.h"
#include "support/scratch_directory.h"

namespace fs = std::filesystem;
using namespace resources;

namespace {

const std::string kResources = VESK_RESOURCE_FILE;

std::string fileBytes() {
  std::ifstream in(kResources, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Colour index of pixel (x, y) of a picture `width` bytes wide at `offset`.
int interleavedPixel(const std::string& f, long offset, int width, int x, int y) {
  int c = 0;
  for (int p = 0; p < 4; ++p) {
    auto b = static_cast<unsigned char>(f[static_cast<std::size_t>(offset + (y * 4 + p) * width + x / 8)]);
    if (b & (0x80 >> (x % 8))) c |= 1 << p;
  }
  return c;
}
int planarPixel(const std::string& f, long offset, int width, int height, int x, int y) {
  int c = 0;
  for (int p = 0; p < 4; ++p) {
    auto b = static_cast<unsigned char>(f[static_cast<std::size_t>(offset + (p * height + y) * width + x / 8)]);
    if (b & (0x80 >> (x % 8))) c |= 1 << p;
  }
  return c;
}

TEST(ResourceFile, SizeAndCheck) {
  EXPECT_EQ(fs::file_size(kResources), static_cast<std::uintmax_t>(RESOURCE_FILE_BYTES));
  EXPECT_EQ(checkResourceFile(kResources), "");

  const test_support::ScratchDirectory scratch("vesk_resources_check");
  const fs::path& dir = scratch.path();
  const std::string missing = (dir / "none.res").string();
  EXPECT_NE(checkResourceFile(missing).find(missing), std::string::npos);
  const std::string shortFile = (dir / "short.res").string();
  {
    std::ofstream out(shortFile, std::ios::binary);
    out << fileBytes().substr(0, RESOURCE_FILE_BYTES - 1);
  }
  const std::string message = checkResourceFile(shortFile);
  EXPECT_NE(message.find(shortFile), std::string::npos);
  EXPECT_NE(message.find("shorter"), std::string::npos);
}

TEST(ResourceFile, BesideTheProgramThenInTheInstalledDataDirectory) {
  const test_support::ScratchDirectory scratch("vesk_resources_place");
  const fs::path bin = scratch.path() / "bin", data = scratch.path() / "share" / "vesk";
  fs::create_directories(bin);
  fs::create_directories(data);
  const std::string program = bin.string() + "/";
  // Neither: the place beside the program, which the start-up message then names.
  EXPECT_EQ(resourceFilePath(program), program + "vesk.res");
  std::ofstream(data / "vesk.res") << "x";
  EXPECT_EQ(fs::canonical(resourceFilePath(program)), fs::canonical(data / "vesk.res"));
  std::ofstream(bin / "vesk.res") << "x";
  EXPECT_EQ(resourceFilePath(program), program + "vesk.res");
}

// Every strip of every topic holds paper where nothing is written, and the topics
// differ from one another and from unused records.
TEST(ResourceFile, PagesFillTheirStrips) {
  const std::string f = fileBytes();
  auto stripHasInk = [&](int n) {
    const long at = static_cast<long>(STRIP_BYTES) * (n - 1);
    int paper = planarPixel(f, at, STRIP_WIDTH, STRIP_ROWS, 0, 0);
    for (int y = 0; y < STRIP_ROWS; ++y)
      for (int x = 0; x < 8 * STRIP_WIDTH; ++x)
        if (planarPixel(f, at, STRIP_WIDTH, STRIP_ROWS, x, y) != paper) return true;
    return false;
  };
  for (PageRange r : {ABOUT_PAGES, SCHEME_HELP_PAGES, STUDY_HELP_PAGES, RATIO_HELP_PAGES, BLOCK_HELP_PAGES}) {
    EXPECT_TRUE(stripHasInk(r.first) || stripHasInk(r.first + 1)) << r.first;
    const long at = static_cast<long>(STRIP_BYTES) * (r.last - 1);
    EXPECT_NE(planarPixel(f, at, STRIP_WIDTH, STRIP_ROWS, 0, 0), 0) << r.last;  // paper, not an empty record
  }
  EXPECT_FALSE(stripHasInk(RATIO_HELP_PAGES.last));  // the shared strip is a blank of paper
  EXPECT_EQ(f.substr(0, STRIP_BYTES), std::string(STRIP_BYTES, '\0'));
}

TEST(ResourceFile, MenuPicturesAreTheBlockAtTheirOffset) {
  std::array<std::uint8_t, MENU_PICTURES_BYTES> pictures{};
  ASSERT_TRUE(loadMenuPictures(kResources, pictures));
  const std::string f = fileBytes();
  EXPECT_EQ(std::string(pictures.begin(), pictures.end()), f.substr(MENU_PICTURES_OFFSET, MENU_PICTURES_BYTES));
  EXPECT_NE(f.substr(MENU_PICTURES_OFFSET + MAIN_RELEASED_AT, 512), f.substr(MENU_PICTURES_OFFSET + MAIN_PRESSED_AT, 512));
  EXPECT_NE(f.substr(MENU_PICTURES_OFFSET + SCHEME_RELEASED_AT, 288), f.substr(MENU_PICTURES_OFFSET + SCHEME_PRESSED_AT, 288));
  EXPECT_FALSE(loadMenuPictures(kResources + ".missing", pictures));
}

TEST(ResourceReaders, TitleCoversTheScreen) {
  auto s = test_support::headless();
  showTitlePicture(*s, kResources);
  const std::string f = fileBytes();
  int mismatches = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      mismatches += s->pixel(x, y) != interleavedPixel(f, TITLE_OFFSET, TITLE_WIDTH, x, y);
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(s->xms().blockCount(), 0);  // the picture's block went back
}

TEST(ResourceReaders, BackgroundIsOneHundredAndTwentyTiles) {
  auto s = test_support::headless();
  tileBackground(*s, kResources);
  EXPECT_EQ(s.traceWith("window close").size(), 120u);
  EXPECT_EQ(s.traceWith("w=4 h=86").size(), 120u);
  const std::string f = fileBytes();
  int mismatches = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      // Rows of tiles are 85 apart; the last row of each tile lies under the next one.
      mismatches += s->pixel(x, y) != interleavedPixel(f, TILE_OFFSET, TILE_WIDTH, x % 32, y % 85);
    }
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(s->xms().blockCount(), 0);
}

// The pager of the about box, stopped where its input runs out: it starts at strip 121,
// will not go above it, and will not go below 171 however far it is paged.
class AboutPager : public ::testing::Test {
 protected:
  // Whether the 38 strips shown, from the top of the window, are records top..top+37.
  bool shows(const platform::Platform& p, int top) {
    const std::string f = fileBytes();
    for (int s = 0; s < 38; ++s)
      for (int y = 0; y < STRIP_ROWS; ++y)
        for (int x = 0; x < 400; ++x) {
          const int want = planarPixel(f, static_cast<long>(STRIP_BYTES) * (top + s - 1), STRIP_WIDTH, STRIP_ROWS, x, y);
          if (p.pixel(224 + x, 8 + s * STRIP_ROWS + y) != want) return false;
        }
    return true;
  }
  void page(test_support::TestScreen& s, std::initializer_list<std::uint8_t> scans) {
    for (auto scan : scans) test_support::pushKey(*s, scan);
    EXPECT_THROW(showPages(*s, kResources, ABOUT_PAGES), test_support::ScriptEnded);
  }
};

TEST_F(AboutPager, NotAboveTheFirstStrip) {
  auto s = test_support::headless();
  screen::setProgramColours(*s);
  page(s, {platform::key::SCAN_UP, platform::key::SCAN_PGUP});
  EXPECT_TRUE(shows(*s, 121));
}

TEST_F(AboutPager, NotBelowTheLastStrip) {
  using namespace platform::key;
  auto s = test_support::headless();
  page(s, {SCAN_PGDN, SCAN_PGDN, SCAN_PGDN, SCAN_DOWN, SCAN_DOWN});
  EXPECT_TRUE(shows(*s, 171 - 38 + 1));
  auto t = test_support::headless();
  page(t, {SCAN_PGDN, SCAN_PGDN, SCAN_UP});
  EXPECT_TRUE(shows(*t, 171 - 38));
}

TEST_F(AboutPager, EscapeGivesTheScreenBack) {
  auto s = test_support::headless();
  screen::fillRoundedBox(*s, 0, 479, 0, 639, 0, 5);
  const auto before = test_support::capture(*s, 0, 0, 640, 480);
  test_support::pushKey(*s, platform::key::SCAN_PGDN);
  test_support::pushKey(*s, platform::key::SCAN_ESC, platform::key::CHAR_ESC);
  showPages(*s, kResources, ABOUT_PAGES);
  EXPECT_EQ(test_support::difference(before, test_support::capture(*s, 0, 0, 640, 480)), "");
  EXPECT_EQ(s->xms().blockCount(), 0);
}

}  // namespace

namespace {

// The generator stops the build, naming the file, when a page text does not fit its
// strips or has a character the code page lacks.
TEST(ResourceGenerator, RefusesPagesThatDoNotFit) {
  const test_support::ScratchDirectory scratch("vesk_resgen");
  const fs::path& dir = scratch.path();
  for (const char* name : {"about.txt", "scheme.txt", "study.txt", "ratios.txt", "block.txt"})
    std::ofstream(dir / name) << "# Страница\n\nТекст.\n";
  auto runTool = [&]() {
    const std::string command = std::string(VESK_RESGEN) + " " + dir.string() + " " + (dir / "out.res").string() + " 2>&1";
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[512];
    while (pipe && fgets(buffer, sizeof buffer, pipe)) output += buffer;
    const int status = pipe ? pclose(pipe) : -1;
    return std::make_pair(status, output);
  };
  auto [ok, quiet] = runTool();
  EXPECT_EQ(ok, 0) << quiet;
  EXPECT_EQ(fs::file_size(dir / "out.res"), static_cast<std::uintmax_t>(RESOURCE_FILE_BYTES));

  {
    std::ofstream long_(dir / "study.txt");
    for (int i = 0; i < 40; ++i) long_ << "Строка текста номер " << i << ".\n\n";
  }
  auto [over, overMessage] = runTool();
  EXPECT_NE(over, 0);
  EXPECT_NE(overMessage.find("study.txt"), std::string::npos) << overMessage;

  std::ofstream(dir / "study.txt") << "Знак \xE2\x80\x94 без места в кодовой странице.\n";  // an em dash
  auto [bad, badMessage] = runTool();
  EXPECT_NE(bad, 0);
  EXPECT_NE(badMessage.find("study.txt:1"), std::string::npos) << badMessage;
}

}  // namespace
