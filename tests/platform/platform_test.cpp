// The machine layer through the headless backend: scripts in, mouse and keyboard state,
// trace lines and PNG pictures out; extended memory and the palette directly.
#include <png.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

#include "common/cp866.h"
#include "platform/platform.h"
#include "support/picture_file.h"
#include "support/scratch_directory.h"

using namespace platform;
using namespace cp866::literals;

namespace {

// A headless platform whose close handler only counts, so a used-up script does not
// end the test process.
struct Scripted {
  std::unique_ptr<Platform> p;
  int closes = 0;
  std::vector<std::string> trace;

  explicit Scripted(std::string_view script, std::string snapDir = ".") {
    std::string error;
    p = createHeadless(
        script, error, std::move(snapDir),
        [this](std::string_view line) { trace.emplace_back(line); });
    EXPECT_TRUE(p) << error;
    p->setCloseHandler([this] { ++closes; });
  }
  Platform& operator*() { return *p; }
  Platform* operator->() { return p.get(); }

  // Polls until one more event has been applied (each leaves a trace line); the state
  // the applying poll saw.
  MouseState applyOne() {
    std::size_t before = trace.size();
    MouseState m{};
    for (int i = 0; i < 10000 && trace.size() == before; ++i) m = p->mouseState();
    EXPECT_GT(trace.size(), before) << "no event came";
    return m;
  }
};

// ---- extended memory ----------------------------------------------------------------

TEST(ExtendedMemory, SettingGivesCapacityOrNoDriver) {
  struct Case {
    const char* value;
    bool present;
    long kb;
  } cases[] = {{nullptr, true, 16384}, {"", true, 16384},  {"none", false, 0},
               {"100", true, 100},     {"0", true, 0},      {"abc", true, 16384},
               {"-5", true, 16384},    {"12kb", true, 16384}};
  for (const auto& c : cases) {
    auto x = ExtendedMemory::fromSetting(c.value);
    SCOPED_TRACE(c.value ? c.value : "(null)");
    EXPECT_EQ(x.present(), c.present);
    EXPECT_EQ(x.init(), c.present ? 0 : 128);
    if (c.present) {
      EXPECT_EQ(x.capacityKb(), c.kb);
    }
  }
}

TEST(ExtendedMemory, EnvironmentIsRead) {
  setenv("VESK_XMS_KB", "86", 1);
  EXPECT_EQ(ExtendedMemory::fromEnvironment().capacityKb(), 86);
  unsetenv("VESK_XMS_KB");
  EXPECT_EQ(ExtendedMemory::fromEnvironment().capacityKb(), 16384);
}

TEST(ExtendedMemory, AllocationWithinCapacityAndFreeReturnsIt) {
  ExtendedMemory x(100, true);
  std::uint16_t a = 0, b = 0, c = 0;
  int error = 99;
  x.allocate(74, a, error);
  EXPECT_EQ(error, 0);
  EXPECT_NE(a, 0);
  x.allocate(27, b, error);  // 101 > 100
  EXPECT_EQ(error, xms_error::OUT_OF_MEMORY);
  EXPECT_EQ(b, 0);
  x.allocate(26, b, error);
  EXPECT_EQ(error, 0);
  EXPECT_NE(b, a);
  EXPECT_EQ(x.usedKb(), 100);
  EXPECT_EQ(x.blockCount(), 2);

  x.free(a, error);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(x.usedKb(), 26);
  x.allocate(74, c, error);  // the freed room is there again
  EXPECT_EQ(error, 0);

  std::uint16_t stale = 77;
  x.free(stale, error);
  EXPECT_EQ(error, xms_error::BAD_HANDLE);
  EXPECT_EQ(stale, 77);
  std::uint16_t none = 0;
  x.free(none, error);
  EXPECT_EQ(error, xms_error::BAD_HANDLE);
}

TEST(ExtendedMemory, NoDriverRefusesEverything) {
  ExtendedMemory x(0, false);
  std::uint16_t h = 5;
  int error = 0;
  x.allocate(1, h, error);
  EXPECT_EQ(error, xms_error::NOT_PRESENT);
  EXPECT_EQ(h, 0);
}

TEST(ExtendedMemory, TransfersAreEvenAndStayInsideTheBlock) {
  ExtendedMemory x(1000, true);
  std::uint16_t h = 0;
  int error = 0;
  x.allocate(74, h, error);  // larger than 64 KB
  ASSERT_EQ(error, 0);
  const std::uint32_t size = 74 * 1024;

  // 32-bit offsets beyond 64 KB.
  std::uint8_t out[8] = {1, 2, 3, 4, 5, 6, 7, 8}, in[8] = {};
  x.store(out, h, 70000, 8, error);
  EXPECT_EQ(error, 0);
  x.fetch(in, h, 70000, 8, error);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(std::memcmp(in, out, 8), 0);

  // An odd length moves one byte less.
  std::uint8_t odd[5] = {9, 9, 9, 9, 9}, back[6] = {};
  x.store(odd, h, 100, 5, error);
  EXPECT_EQ(error, 0);
  x.fetch(back, h, 100, 6, error);
  EXPECT_EQ(back[3], 9);
  EXPECT_EQ(back[4], 0);

  // The last bytes of the block, and one byte pair past it.
  x.store(out, h, size - 2, 2, error);
  EXPECT_EQ(error, 0);
  std::uint8_t guard[4] = {42, 42, 42, 42};
  x.fetch(guard, h, size - 2, 4, error);
  EXPECT_EQ(error, xms_error::BAD_RANGE);
  EXPECT_EQ(guard[0], 42);  // nothing moved
  x.store(out, h, 0xFFFFFFFEu, 4, error);  // offset + length wraps in 32 bits
  EXPECT_EQ(error, xms_error::BAD_RANGE);
  x.store(out, std::uint16_t(h + 1), 0, 2, error);
  EXPECT_EQ(error, xms_error::BAD_HANDLE);
  x.fetch(in, 0, 0, 2, error);
  EXPECT_EQ(error, xms_error::BAD_HANDLE);
}

// ---- palette and picture ------------------------------------------------------------

TEST(Palette, StandardColoursAndTheColourTable) {
  Scripted s("");
  struct Case {
    int index;
    std::uint8_t r, g, b;
  } standard[] = {{0, 0, 0, 0},       {1, 0, 0, 170},      {6, 170, 85, 0},
                  {7, 170, 170, 170}, {8, 85, 85, 85},     {9, 85, 85, 255},
                  {14, 255, 255, 85}, {15, 255, 255, 255}};
  for (const auto& c : standard) {
    Rgb v = s->colour(c.index);
    EXPECT_EQ(v.r, c.r) << c.index;
    EXPECT_EQ(v.g, c.g) << c.index;
    EXPECT_EQ(v.b, c.b) << c.index;
  }
  // Colour 6 reaches the DAC through register 20, colour 15 through 63.
  s->setDacColour(20, 28, 28, 32);
  s->setDacColour(63, 63, 50, 5);
  EXPECT_EQ(s->colour(6).r, 113);
  EXPECT_EQ(s->colour(6).b, 130);
  EXPECT_EQ(s->colour(15).g, 203);
  EXPECT_EQ(s->colour(15).b, 20);
  s->setPaletteRegister(1, 63);
  EXPECT_EQ(s->colour(1).g, 203);
  s->restoreStandardPalette();
  EXPECT_EQ(s->colour(15).b, 255);
  EXPECT_EQ(s->colour(1).b, 170);
}

TEST(Picture, PlanesMakeColourIndicesAndRgb) {
  Scripted s("");
  s->setVideoMode(VIDEO_MODE_GRAPHICS);
  // Pixel 9 of row 2: colour 5 (planes 0 and 2); pixel 639 of row 479: colour 15.
  s->plane(0)[2 * 80 + 1] = 0x40;
  s->plane(2)[2 * 80 + 1] = 0x40;
  for (int p = 0; p < 4; ++p) s->plane(p)[PLANE_BYTES - 1] = 0x01;
  EXPECT_EQ(s->pixel(9, 2), 5);
  EXPECT_EQ(s->pixel(8, 2), 0);
  EXPECT_EQ(s->pixel(639, 479), 15);
  std::vector<std::uint32_t> rgb(SCREEN_WIDTH * SCREEN_HEIGHT);
  s->renderRgb(rgb.data());
  EXPECT_EQ(rgb[2 * 640 + 9], 0xFFAA00AAu);
  EXPECT_EQ(rgb[2 * 640 + 10], 0xFF000000u);
  EXPECT_EQ(rgb.back(), 0xFFFFFFFFu);
  // The text mode shows black; a mode set clears the planes.
  s->setVideoMode(VIDEO_MODE_TEXT);
  s->renderRgb(rgb.data());
  EXPECT_EQ(rgb.back(), 0xFF000000u);
  s->setVideoMode(VIDEO_MODE_GRAPHICS);
  EXPECT_EQ(s->pixel(639, 479), 0);
}

TEST(Picture, TextPageIsKept) {
  Scripted s("");
  std::vector<std::uint8_t> page(TEXT_PAGE_BYTES), back(TEXT_PAGE_BYTES);
  for (int i = 0; i < TEXT_PAGE_BYTES; ++i) page[static_cast<std::size_t>(i)] = std::uint8_t(i * 7);
  s->restoreTextScreen(page.data());
  s->setVideoMode(VIDEO_MODE_GRAPHICS);
  s->setVideoMode(VIDEO_MODE_TEXT);
  s->saveTextScreen(back.data());
  EXPECT_EQ(page, back);
}

// ---- mouse --------------------------------------------------------------------------

TEST(Mouse, EventsAreAppliedOneAtATime) {
  Scripted s("click 40 64\n");
  EXPECT_EQ(s->mouseReset(), 2);
  MouseState a = s.applyOne();
  EXPECT_EQ(a.x, 40);
  EXPECT_EQ(a.y, 64);
  EXPECT_EQ(a.buttons, 0);
  // The press and then the release follow, each once the program has settled again, so
  // a program sees the button down whichever query it makes first.
  EXPECT_EQ(s.applyOne().buttons, 1);
  EXPECT_EQ(s->mouseState().buttons, 1);
  EXPECT_EQ(s.applyOne().buttons, 0);
  EXPECT_EQ(s.trace.size(), 3u);
  EXPECT_EQ(s.closes, 0);
}

TEST(Mouse, RangesConfineThePointer) {
  Scripted s("move 10 10\nmove 600 470\nmove 150 300\n");
  s->mouseReset();
  s->mouseSetXRange(200, 100);  // either order
  s->mouseSetYRange(250, 350);
  MouseState m = s.applyOne();
  EXPECT_EQ(m.x, 100);
  EXPECT_EQ(m.y, 250);
  m = s.applyOne();
  EXPECT_EQ(m.x, 200);
  EXPECT_EQ(m.y, 350);
  m = s.applyOne();
  EXPECT_EQ(m.x, 150);
  EXPECT_EQ(m.y, 300);
  s->mouseSetPosition(0, 479);
  m = s->mouseState();
  EXPECT_EQ(m.x, 100);
  EXPECT_EQ(m.y, 350);
  // A narrower range pulls the pointer in at once.
  s->mouseSetXRange(120, 130);
  EXPECT_EQ(s->mouseState().x, 120);
  s->mouseReset();
  EXPECT_EQ(s->mouseState().x, 320);
}

TEST(Mouse, PressAndReleaseCountsSinceTheLastQuery) {
  Scripted s("click 40 64\nclick 50 70\nrclick 1 2\ndown left\ndown left\n");
  s->mouseReset();
  while (s.trace.size() < 11) s.applyOne();  // every event of the script
  EXPECT_EQ(s.closes, 0);
  ButtonCount left = s->mousePresses(MouseButton::Left);
  EXPECT_EQ(left.count, 3);  // a press of a held button is no press
  EXPECT_EQ(left.x, 1);
  EXPECT_EQ(left.y, 2);
  ButtonCount up = s->mouseReleases(MouseButton::Left);
  EXPECT_EQ(up.count, 2);
  EXPECT_EQ(up.x, 50);
  EXPECT_EQ(up.y, 70);
  EXPECT_EQ(s->mouseReleases(MouseButton::Left).count, 0);
  ButtonCount right = s->mousePresses(MouseButton::Right);
  EXPECT_EQ(right.count, 1);
  EXPECT_EQ(s->mousePresses(MouseButton::Right).count, 0);
  EXPECT_EQ(s->mouseState().buttons, 1);
}

TEST(Mouse, WithoutAMouseNothingOfItIsSeen) {
  Scripted s("move 40 64\ndown left\nmove 50 70\ntype k\n");
  s->setMousePresent(false);
  EXPECT_EQ(s->mouseReset(), 0);
  s->mouseShow();
  EXPECT_FALSE(s->mouseVisible());
  KeyPress k;
  int polls = 0;
  while (!s->pollKey(k) && ++polls < 100000) {
  }
  EXPECT_EQ(k.ch, 'k');  // the key comes through; the pointer and the button do not
  MouseState m = s->mouseState();
  EXPECT_EQ(m.buttons, 0);
  EXPECT_EQ(s->mousePresses(MouseButton::Left).count, 0);
  EXPECT_EQ(s.trace, (std::vector<std::string>{"event char \"k\""}));
}

TEST(Mouse, StateNowAppliesNoEvent) {
  Scripted s("down left\n");
  s->mouseReset();
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(s->mouseStateNow().buttons, 0);
  EXPECT_EQ(s.applyOne().buttons, 1);
  EXPECT_EQ(s->mouseStateNow().buttons, 1);
}

TEST(Mouse, ShowCounterAsTheDriverKeepsIt) {
  Scripted s("");
  s->mouseReset();
  EXPECT_FALSE(s->mouseVisible());
  s->mouseShow();
  s->mouseShow();  // does not pile up
  EXPECT_TRUE(s->mouseVisible());
  s->mouseHide();
  EXPECT_FALSE(s->mouseVisible());
  s->mouseHide();
  s->mouseShow();
  EXPECT_FALSE(s->mouseVisible());  // two hides need two shows
  s->mouseShow();
  EXPECT_TRUE(s->mouseVisible());
}

// ---- keyboard and clock --------------------------------------------------------------

TEST(Keyboard, TypedTextIsCodePage866AndKeysHaveTheirCodes) {
  Scripted s("type Да й\nkey Enter\nkey F10\nkey Up\n");
  std::string typed;
  for (int i = 0; i < 4; ++i) {
    KeyPress k = s->readKey();
    EXPECT_EQ(k.scan, 0);
    typed += static_cast<char>(k.ch);
  }
  EXPECT_EQ(typed, "Да й"_cp);
  KeyPress enter = s->readKey();
  EXPECT_EQ(enter.ch, key::CHAR_ENTER);
  EXPECT_EQ(enter.scan, key::SCAN_ENTER);
  KeyPress f10 = s->readKey();
  EXPECT_EQ(f10.ch, 0);
  EXPECT_EQ(f10.scan, key::SCAN_F10);
  KeyPress k{};
  while (!s->pollKey(k)) {
  }
  EXPECT_EQ(k.scan, key::SCAN_UP);
  EXPECT_EQ(s.closes, 0);
}

TEST(Keyboard, FlushEmptiesTheBuffer) {
  Scripted s("type abc\nkey Esc\n");
  KeyPress k{};
  while (!s->pollKey(k)) {
  }
  EXPECT_EQ(k.ch, 'a');
  s.applyOne();  // 'b' reaches the buffer
  s->flushKeyboard();
  EXPECT_EQ(s->readKey().ch, 'c');
  EXPECT_EQ(s->readKey().ch, key::CHAR_ESC);
}

TEST(Clock, VirtualTimeCostsNothing) {
  Scripted s("wait 182\n");
  std::uint32_t t0 = s->ticks();
  s->delayTicks(1820);
  EXPECT_NEAR(static_cast<double>(s->ticks() - t0), 1820.0, 1.0);
  std::uint32_t t1 = s->ticks();
  s.applyOne();  // idle polls cost a little virtual time, the wait its ticks
  EXPECT_GE(s->ticks() - t1, 182u);
  EXPECT_LE(s->ticks() - t1, 190u);
}

// ---- scripts ------------------------------------------------------------------------

TEST(Script, UsedUpScriptAsksTheProgramToClose) {
  Scripted s("# a comment\n\nmove 5 5\n");
  s.applyOne();
  EXPECT_FALSE(s->closeRequested());
  s.applyOne();
  EXPECT_TRUE(s->closeRequested());
  EXPECT_EQ(s.closes, 1);
  EXPECT_EQ(s.trace.back(), "event close");
}

TEST(Script, CloseHandlerThatPollsIsNotStartedAgain) {
  Scripted s("");
  int runs = 0;
  s->setCloseHandler([&] {
    ++runs;
    for (int i = 0; i < 200; ++i) s->mouseState();  // meets further close requests
  });
  while (!s->closeRequested()) s->mouseState();
  EXPECT_EQ(runs, 1);
  std::size_t closes = 0;
  for (const auto& line : s.trace) closes += line == "event close";
  EXPECT_GT(closes, 1u);
}

TEST(Script, InterruptIsACloseRequest) {
  Scripted s("move 1 1\nmove 2 2\n");
  Platform::installSignalHandlers();
  std::raise(SIGTERM);
  s->mouseState();
  EXPECT_EQ(s.closes, 1);
  EXPECT_EQ(s.applyOne().x, 1);  // the script goes on if the program does
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
}

// SIGTERM while a button is held: the exit path waits for the buttons to be let go, and
// from the close request on they read as released, so it does not wait for ever.
TEST(Script, ButtonsReadReleasedOnceACloseIsRequested) {
  Scripted s("down left\n");
  Platform::installSignalHandlers();
  s.applyOne();
  ASSERT_EQ(s->mouseStateNow().buttons, 1);
  int polls = 0;
  s->setCloseHandler([&] {
    while (s->mouseState().buttons != 0 && polls < 1000) ++polls;
  });
  std::raise(SIGTERM);
  s->mouseState();
  EXPECT_TRUE(s->closeRequested());
  EXPECT_EQ(polls, 0);
  EXPECT_EQ(s->mouseStateNow().buttons, 0);
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
}

TEST(Script, BadLineIsNamedWithItsNumberAndText) {
  const char* bad[] = {"jump 1 2",  "move 1",        "move 640 0",  "click 1 -1", "down middle",
                       "up",        "key Foo",       "key",         "type",       "type ",
                       "wait -1",   "wait x",        "snap",        "snap ../x",  "snap .hidden",
                       "move 1 2 3"};
  for (const char* line : bad) {
    std::string script = std::string("# start\n\nmove 1 1\n") + line + "\nmove 2 2\n";
    std::string error;
    auto p = createHeadless(script, error);
    EXPECT_FALSE(p) << line;
    EXPECT_NE(error.find("line 4"), std::string::npos) << error;
    EXPECT_NE(error.find(line), std::string::npos) << error;
  }
  std::string error;
  EXPECT_FALSE(createHeadless("type \xff\xfe\n", error));
  EXPECT_NE(error.find("line 1"), std::string::npos) << error;
  EXPECT_TRUE(createHeadless("  move 1 2  \r\ntype  two blanks\n\n   # indented comment", error))
      << error;
}

TEST(Script, CreatePlatformReportsAMissingScript) {
  Options o;
  o.scriptPath = "/nonexistent/script.txt";
  std::string error;
  EXPECT_FALSE(createPlatform(o, error));
  EXPECT_NE(error.find("/nonexistent/script.txt"), std::string::npos);
}

// A script holds at most MAX_SCRIPT_BYTES; a device that never ends is not read for ever.
TEST(Script, ScriptsAreReadUpToTheirSizeLimit) {
  const test_support::ScratchDirectory scratch("vesk_platform_limit");
  const std::string full = "# padding" + std::string(MAX_SCRIPT_BYTES - 9, '\n');
  struct Case {
    std::string path;
    bool accepted;
  } cases[] = {{scratch.prefix() + "largest.txt", true},
               {scratch.prefix() + "too-large.txt", false},
               {"/dev/zero", false}};
  ASSERT_TRUE(test_support::writeFile(cases[0].path, full));
  ASSERT_TRUE(test_support::writeFile(cases[1].path, full + "\n"));
  for (const Case& c : cases) {
    Options o;
    o.scriptPath = c.path;
    o.snapshotDir = scratch.path().string();
    std::string error;
    auto p = createPlatform(o, error);
    EXPECT_EQ(p != nullptr, c.accepted) << c.path << ": " << error;
    if (!c.accepted) {
      EXPECT_NE(error.find("larger than 1 MiB"), std::string::npos) << error;
    }
  }
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
}

TEST(Script, CommandLineRunWritesTraceAndSnapshots) {
  const test_support::ScratchDirectory scratch("vesk_platform_run");
  const std::filesystem::path& dir = scratch.path();
  Options o;
  o.scriptPath = (dir / "run.txt").string();
  o.snapshotDir = dir.string();
  o.tracePath = (dir / "trace.txt").string();
  std::FILE* f = std::fopen(o.scriptPath.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("move 3 4\nsnap one\n", f);
  std::fclose(f);
  std::string error;
  auto p = createPlatform(o, error);
  ASSERT_TRUE(p) << error;
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  p->setCloseHandler([] {});
  while (!p->closeRequested()) p->mouseState();
  std::FILE* t = std::fopen(o.tracePath.c_str(), "r");
  ASSERT_NE(t, nullptr);
  char buf[256] = {};
  std::size_t n = std::fread(buf, 1, sizeof buf - 1, t);
  std::fclose(t);
  EXPECT_EQ(std::string(buf, n), "event move 3 4\nsnap one\nevent close\n");
  EXPECT_TRUE(std::filesystem::exists(dir / "one.png"));
}

TEST(Script, MouseNoneMakesAPlatformWithoutAMouse) {
  const test_support::ScratchDirectory scratch("vesk_platform_nomouse");
  const std::filesystem::path& dir = scratch.path();
  Options o;
  o.scriptPath = (dir / "run.txt").string();
  o.snapshotDir = dir.string();
  std::FILE* f = std::fopen(o.scriptPath.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  for (const char* setting : {"none", "", static_cast<const char*>(nullptr)}) {
    if (setting)
      setenv("VESK_MOUSE", setting, 1);
    else
      unsetenv("VESK_MOUSE");
    std::string error;
    auto p = createPlatform(o, error);
    ASSERT_TRUE(p) << error;
    EXPECT_EQ(p->mousePresent(), setting == nullptr || *setting == '\0') << (setting ? setting : "unset");
    EXPECT_EQ(p->mouseReset(), p->mousePresent() ? 2 : 0);
  }
  unsetenv("VESK_MOUSE");
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
}

// ---- trace --------------------------------------------------------------------------

TEST(Trace, LineFormats) {
  Scripted s("click 40 64\ntype д\nkey Del\nwait 3\nsnap first\n", "/nonexistent-dir");
  s->traceText("drawText16", 10, 3, "FONT16_THIN", 240, "Выход"_cp);
  s->traceText("drawTextAtPixel", 80, 69, "FONT16_THIN", 127, "\x05О \"a\\b\""_cp);
  s->traceWindow(true, 25, 0, 55, 480);
  s->traceWindow(false, 25, 0, 55, 480);
  // The typed key is never read: the script goes on after a short hold.
  for (int i = 0; i < 1000 && s.closes == 0; ++i) s->mouseState();
  EXPECT_EQ(s.closes, 1);
  std::vector<std::string> expected = {
      "text drawText16 x=10 y=3 font=FONT16_THIN colour=240 \"Выход\"",
      "text drawTextAtPixel x=80 y=69 font=FONT16_THIN colour=127 \"\\x05О \\\"a\\\\b\\\"\"",
      "window open col=25 row=0 w=55 h=480",
      "window close col=25 row=0 w=55 h=480",
      "event move 40 64",
      "event down left",
      "event up left",
      "event char \"д\"",
      "event key Del",
      "event wait 3",
      "snap first",
      "snap first failed",  // the snapshot folder does not exist: the run ends
      "event close",
  };
  ASSERT_GE(s.trace.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(s.trace[i], expected[i]);
  EXPECT_EQ(s->failureStatus(), 2);
}

// Files that stop taking bytes: RLIMIT_FSIZE for a regular file (writes past it fail
// with EFBIG instead of raising SIGXFSZ), /dev/full for a device.
struct FileSizeLimit {
  rlimit old{};
  explicit FileSizeLimit(rlim_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit limit = old;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, SIG_DFL);
  }
};

// A trace line that cannot be written ends the run with status 2; an incomplete regular
// trace file is removed, a device is left alone.
TEST(Trace, UnwritableTraceEndsTheRunWithStatus2) {
  const test_support::ScratchDirectory scratch("vesk_platform_trace");
  const std::string regular = scratch.prefix() + "trace.txt";
  for (const std::string& path : {regular, std::string("/dev/full")}) {
    SCOPED_TRACE(path);
    Scripted s("move 1 1\n");
    std::FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    {
      FileSizeLimit limit(path == regular ? 0 : RLIM_INFINITY);
      s->setTraceFile(f, path);
      s.applyOne();
    }
    EXPECT_EQ(s->failureStatus(), 2);
    EXPECT_EQ(s.closes, 1);
    EXPECT_EQ(std::filesystem::exists(path), path != regular);
  }
}

// ---- snapshots -----------------------------------------------------------------------

TEST(Snapshot, PaletteImageOfTheScreenWithoutThePointer) {
  const test_support::ScratchDirectory scratch("vesk_platform_snap");
  const std::filesystem::path& dir = scratch.path();
  Scripted s("snap picture\n", dir.string());
  s->setVideoMode(VIDEO_MODE_GRAPHICS);
  s->setDacColour(63, 63, 50, 5);
  s->plane(0)[0] = 0xFF;  // row 0, pixels 0..7: colour 1
  for (int p = 0; p < 4; ++p) s->plane(p)[479 * 80 + 79] = 0x01;  // pixel (639, 479): 15
  s->mouseReset();
  s->mouseShow();
  s->mouseSetPosition(100, 100);
  s.applyOne();

  const auto picture = test_support::readPicture((dir / "picture.png").string());
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width, 640);
  EXPECT_EQ(picture->height, 480);
  EXPECT_EQ(picture->colourType, PNG_COLOR_TYPE_PALETTE);
  EXPECT_EQ(picture->bitDepth, 4);
  ASSERT_EQ(picture->palette.size(), 16u);
  for (int i = 0; i < 16; ++i) {
    const Rgb c = s->colour(i);
    EXPECT_EQ(picture->palette[static_cast<std::size_t>(i)], std::uint32_t{c.r} << 16 | c.g << 8 | c.b) << i;
  }
  EXPECT_EQ(picture->at(0, 0), 0x0000AAu);
  EXPECT_EQ(picture->at(7, 0), 0x0000AAu);
  EXPECT_EQ(picture->at(8, 0), 0x000000u);
  EXPECT_EQ(picture->at(639, 479), 0xFFCB14u);
  EXPECT_EQ(picture->at(101, 102), 0x000000u);  // where the pointer is
  // Every pixel as the screen has it.
  std::vector<std::uint32_t> rgb(SCREEN_WIDTH * SCREEN_HEIGHT);
  s->renderRgb(rgb.data());
  for (std::size_t i = 0; i < rgb.size(); ++i) ASSERT_EQ(picture->rgb[i], rgb[i] & 0xFFFFFFu) << i;
  EXPECT_EQ(s->failureStatus(), 0);
}

// Outside graphics mode the screen is black, whatever the palette holds.
TEST(Snapshot, TextModeIsBlack) {
  const test_support::ScratchDirectory scratch("vesk_platform_snaptext");
  Scripted s("snap text\n", scratch.path().string());
  s->setVideoMode(VIDEO_MODE_TEXT);
  s->plane(0)[0] = 0xFF;
  s.applyOne();
  const auto picture = test_support::readPicture(scratch.prefix() + "text.png");
  ASSERT_TRUE(picture);
  for (std::uint32_t v : picture->rgb) ASSERT_EQ(v, 0u);
}

// A snapshot that fails half-way ends the run with status 2 and leaves no file.
TEST(Snapshot, FailureHalfWayEndsTheRunAndLeavesNoFile) {
  const test_support::ScratchDirectory scratch("vesk_platform_snapfail");
  Scripted s("snap cut\nmove 1 1\n", scratch.path().string());
  s->setVideoMode(VIDEO_MODE_GRAPHICS);
  {
    FileSizeLimit limit(64);  // the signature and the header fit, the palette does not
    s.applyOne();
  }
  EXPECT_EQ(s->failureStatus(), 2);
  EXPECT_EQ(s.closes, 1);
  EXPECT_FALSE(std::filesystem::exists(scratch.path() / "cut.png"));
  EXPECT_EQ(s.trace.back(), "event close");
}

// Pictures compare by what they show: the same screen as RGB and as a palette image.
TEST(Snapshot, GoldenComparisonLooksAtPixelsNotTheStoredForm) {
  const test_support::ScratchDirectory scratch("vesk_platform_golden");
  Scripted s("snap made\n", scratch.path().string());
  s->setVideoMode(VIDEO_MODE_GRAPHICS);
  for (int i = 0; i < PLANE_BYTES; i += 7) s->plane(i % 4)[i] = static_cast<std::uint8_t>(i);
  s.applyOne();
  const auto made = test_support::readPicture(scratch.prefix() + "made.png");
  ASSERT_TRUE(made);
  // The same pixels stored as 8-bit RGB.
  std::FILE* f = std::fopen((scratch.prefix() + "golden.png").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_set_IHDR(png, info, 640, 480, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(640 * 3);
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x)
      for (int k = 0; k < 3; ++k) row[3 * x + k] = static_cast<png_byte>(made->at(x, y) >> (16 - 8 * k));
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
  EXPECT_EQ(test_support::compareWithGolden(scratch.prefix() + "made.png", scratch.prefix() + "golden.png"), "");
  // A changed pixel is found and the picture made is put beside the golden one.
  s->plane(3)[0] ^= 0x80;
  s->pushEvent(InputEvent{InputEvent::Kind::Snapshot, 0, 0, MouseButton::Left, {}, 0, "changed"});
  s.applyOne();
  const std::string difference =
      test_support::compareWithGolden(scratch.prefix() + "changed.png", scratch.prefix() + "golden.png");
  EXPECT_NE(difference.find("pixel (0, 0)"), std::string::npos) << difference;
  EXPECT_TRUE(std::filesystem::exists(scratch.path() / "golden.actual.png"));
}

TEST(Snapshot, FrameCarriesThePointerOnlyWhenShown) {
  Scripted s("");
  s->setVideoMode(VIDEO_MODE_GRAPHICS);
  s->mouseReset();
  s->mouseSetPosition(100, 100);
  std::vector<std::uint32_t> frame(SCREEN_WIDTH * SCREEN_HEIGHT);
  s->renderFrame(frame.data());
  EXPECT_EQ(frame[101 * 640 + 100], 0xFF000000u);
  s->mouseShow();
  s->renderFrame(frame.data());
  EXPECT_EQ(frame[101 * 640 + 100], 0xFF000000u);  // outline
  EXPECT_EQ(frame[102 * 640 + 101], 0xFFFFFFFFu);  // body
  EXPECT_EQ(s->pixel(101, 102), 0);                // never in the planes
}

}  // namespace

namespace {

// The window backend without a display: it opens, shows frames and polls without
// input; a pushed click arrives one event at a time, as from the window system.
TEST(SdlBackend, OpensAndPollsWithTheDummyDriver) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  std::string error;
  auto p = createWindow(error, VESK_WINDOW_MODULE);
  if (!p) GTEST_SKIP() << error;
  int closes = 0;
  p->setCloseHandler([&] { ++closes; });
  p->setVideoMode(VIDEO_MODE_GRAPHICS);
  p->mouseReset();
  p->mouseShow();
  p->plane(3)[0] = 0xFF;
  p->markDirty();
  p->refresh();
  InputEvent e;
  e.kind = InputEvent::Kind::MouseMove;
  e.x = 700;  // beyond the screen: kept on it
  e.y = 10;
  p->pushEvent(e);
  e.kind = InputEvent::Kind::MouseDown;
  p->pushEvent(e);
  // Each event is applied once the program has polled round its loop since the last.
  MouseState m{};
  for (int i = 0; i < 200 && m.x != 639; ++i) m = p->mouseState();
  EXPECT_EQ(m.x, 639);
  EXPECT_EQ(m.buttons, 0);
  for (int i = 0; i < 200 && m.buttons == 0; ++i) m = p->mouseState();
  EXPECT_EQ(m.buttons, 1);
  std::uint32_t t0 = p->ticks();
  p->delayTicks(2);
  EXPECT_GE(p->ticks() - t0, 1u);
  e.kind = InputEvent::Kind::Close;
  p->pushEvent(e);
  for (int i = 0; i < 200 && closes == 0; ++i) p->mouseState();
  EXPECT_EQ(closes, 1);
}

// While a button is held the window wakes the program every clock tick with no input
// at all, so a screen can repeat what the held button does; without the wake the loop
// below would sleep the 30 seconds of an idle wait at each poll.
TEST(SdlBackend, AHeldButtonWakesTheProgramEachTick) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  std::string error;
  auto p = createWindow(error, VESK_WINDOW_MODULE);
  if (!p) GTEST_SKIP() << error;
  p->mouseReset();
  InputEvent down;
  down.kind = InputEvent::Kind::MouseDown;
  down.positioned = true;
  down.x = 600;
  down.y = 20;
  p->pushEvent(down);
  MouseState m{};
  for (int i = 0; i < 200 && m.buttons == 0; ++i) m = p->mouseState();
  ASSERT_EQ(m.buttons, 1);
  const std::uint32_t t0 = p->ticks();
  const auto started = std::chrono::steady_clock::now();
  std::set<std::uint32_t> seen;
  bool held = true;
  while (p->ticks() < t0 + 4) {
    held = held && p->mouseState().buttons == 1;
    seen.insert(p->ticks());
  }
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  EXPECT_GE(seen.size(), 4u);  // the program ran in every tick
  EXPECT_TRUE(held);
}

}  // namespace

namespace {

// A backend that records what the platform asks of the system pointer and of the wait,
// with input pushed by the test: the part of the window backend that is the platform's.
class RecordingBackend final : public Platform {
 public:
  RecordingBackend() : Platform(ExtendedMemory(0, false)) {}
  std::vector<std::pair<int, int>> warps;
  int waits = 0;
  int pollsPerEvent_ = 6;  // polls after each event before the next, or the wait

  void push(InputEvent::Kind kind, int x, int y, bool positioned = false) {
    InputEvent e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    e.positioned = positioned;
    pushEvent(e);
  }

 protected:
  void waitForInput() override { ++waits; }
  void present() override { framePresented(); }
  std::uint32_t nowTicks() const override { return 0; }
  void sleepTicks(int) override {}
  int pollsPerEvent() const override { return pendingKeys() > 0 ? 4 * pollsPerEvent_ : pollsPerEvent_; }
  void warpSystemPointer(int x, int y) override { warps.emplace_back(x, y); }
};

// The program's warps reach the system pointer, narrower ranges pull it in, and a move
// the ranges cut short sends it back to where the program keeps its own; a pointer held
// in place by repeated warps to the same spot is moved once.
TEST(SystemPointer, FollowsTheProgramsWarpsAndRanges) {
  RecordingBackend b;
  b.pollsPerEvent_ = 1;  // each poll applies the next event
  b.mouseReset();
  EXPECT_EQ(b.warps.back(), (std::pair<int, int>{320, 240}));
  b.mouseSetXRange(100, 200);
  b.mouseSetYRange(50, 60);
  EXPECT_EQ(b.warps.back(), (std::pair<int, int>{200, 60}));  // pulled in at once
  const std::size_t before = b.warps.size();
  b.push(InputEvent::Kind::MouseMove, 150, 55);  // inside: the system pointer is there already
  b.mouseState();
  EXPECT_EQ(b.warps.size(), before);
  b.push(InputEvent::Kind::MouseMove, 300, 10);  // beyond the ranges: sent back
  EXPECT_EQ(b.mouseState().x, 200);
  EXPECT_EQ(b.warps.back(), (std::pair<int, int>{200, 50}));
  for (int i = 0; i < 5; ++i) b.mouseSetPosition(120, 52);
  EXPECT_EQ(b.warps.size(), before + 2);
  EXPECT_EQ(b.warps.back(), (std::pair<int, int>{120, 52}));
}

// A press that carries its own position is judged there, even with no move before it;
// kept inside the ranges like any move.
TEST(SystemPointer, APressIsJudgedWhereItsEventSaysEvenWithoutAMove) {
  RecordingBackend b;
  b.pollsPerEvent_ = 1;
  b.mouseReset();
  b.push(InputEvent::Kind::MouseDown, 37, 411, true);
  MouseState m = b.mouseState();
  EXPECT_EQ(m.buttons, 1);
  EXPECT_EQ(m.x, 37);
  EXPECT_EQ(m.y, 411);
  b.mouseSetYRange(0, 400);
  b.push(InputEvent::Kind::MouseUp, 45, 470, true);
  const ButtonCount up = b.mouseReleases(MouseButton::Left);
  EXPECT_EQ(up.count, 1);
  EXPECT_EQ(up.x, 45);
  EXPECT_EQ(up.y, 400);
}

// Queries answer at once. An event is applied only after a run of polls since the last
// one (a longer run while typed keys are unread), so every query of a screen's round
// sees it; the wait comes at the end of such a run with nothing queued.
TEST(SystemPointer, EachEventIsSeenByARunOfPollsBeforeTheNextOrTheWait) {
  RecordingBackend b;
  b.mouseReset();
  b.push(InputEvent::Kind::MouseMove, 1, 1);
  b.push(InputEvent::Kind::MouseMove, 2, 2);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(b.mouseState().x, 320);
  EXPECT_EQ(b.mousePresses(MouseButton::Left).count, 0);  // the sixth poll applies the first
  for (int i = 0; i < 5; ++i) EXPECT_EQ(b.mouseState().x, 1);
  EXPECT_EQ(b.mouseState().x, 2);
  EXPECT_EQ(b.waits, 0);
  for (int i = 0; i < 6; ++i) b.mouseState();
  EXPECT_EQ(b.waits, 1);
  InputEvent key;
  key.kind = InputEvent::Kind::Key;
  key.key = KeyPress{0, 'x'};
  b.pushEvent(key);
  b.push(InputEvent::Kind::MouseMove, 3, 3);
  b.mouseState();  // applies the key: the poll after the wait
  for (int i = 0; i < 22; ++i) EXPECT_EQ(b.mouseState().x, 2);  // the key unread holds the move back
  KeyPress k;
  EXPECT_TRUE(b.pollKey(k));
  EXPECT_EQ(k.ch, 'x');
  EXPECT_EQ(b.mouseState().x, 3);
}

}  // namespace
