// The input layer through the headless platform: fields, menus, waits, the list and the
// pager, with input pushed into the queue before each call.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <set>
#include <cstdio>
#include <string>
#include <vector>

#include "common/cp866.h"
#include "platform/files.h"
#include "screen/draw.h"
#include "screen/input.h"
#include "support/scratch_directory.h"
#include "support/screen_reader.h"

namespace {

using namespace cp866::literals;
using platform::MouseButton;
using test_support::headless;
using test_support::pushButton;
using test_support::pushClick;
using test_support::pushKey;
using test_support::pushMove;
using test_support::pushText;
namespace key = platform::key;

enum class Kind { Text, Letter, Vertical };

// One line of a headless script.
using Step = std::string;
Step typed(const std::string& t) { return "type " + t; }
Step scan(int s) {
  switch (s) {
    case key::SCAN_UP: return "key Up";
    case key::SCAN_DOWN: return "key Down";
    case key::SCAN_LEFT: return "key Left";
    case key::SCAN_RIGHT: return "key Right";
    case key::SCAN_HOME: return "key Home";
    case key::SCAN_END: return "key End";
    case key::SCAN_DEL: return "key Del";
    case key::SCAN_PGUP: return "key PgUp";
    case key::SCAN_PGDN: return "key PgDn";
    case key::SCAN_F8: return "key F8";
    default: return "key F10";
  }
}
Step ch(int c) {
  return c == 13 ? "key Enter" : c == 27 ? "key Esc" : c == 9 ? "key Tab" : "key Backspace";
}
Step click(int x, int y) { return "click " + std::to_string(x) + " " + std::to_string(y); }
Step rclick(int x, int y) { return "rclick " + std::to_string(x) + " " + std::to_string(y); }
std::string script(const std::vector<Step>& steps) {
  std::string out;
  for (const auto& st : steps) out += st + "\n";
  return out;
}

struct FieldCase {
  const char* name;
  Kind kind;
  int mode;
  int length;
  std::string start;  // UTF-8
  std::vector<Step> steps;
  int result;
  std::string text;  // UTF-8, what the caller holds afterwards
};

// Horizontal fields at column 10, 13-pixel row 5 (pixels 80.., 65..77); the vertical
// field at column 10, 8-pixel row 40 (bottom cell 320..327, upwards).
std::vector<FieldCase> fieldCases() {
  return {
      {"F10 after typing gives the text back", Kind::Text, 13, 4, "xyzw", {typed("AB"), scan(key::SCAN_F10)}, -68, "xyzw"},
      {"Enter keeps what was typed", Kind::Text, 13, 4, "xyzw", {typed("AB"), ch(13)}, -13, "ABzw"},
      {"negative mode: up leaves with -72", Kind::Text, -13, 4, "xyzw", {typed("A"), scan(key::SCAN_UP)}, -72, "xyzw"},
      {"negative mode: down leaves with -80", Kind::Text, -13, 4, "xyzw", {scan(key::SCAN_DOWN)}, -80, "xyzw"},
      {"positive mode: up is ignored", Kind::Text, 13, 4, "xyzw", {scan(key::SCAN_UP), typed("A"), ch(13)}, -13, "Ayzw"},
      {"negative mode: Tab leaves with -9", Kind::Text, -2, 4, "xyzw", {typed("Q"), ch(9)}, -9, "xyzw"},
      {"positive mode: Tab is ignored", Kind::Text, 2, 4, "xyzw", {ch(9), ch(13)}, -13, "xyzw"},
      {"Esc restores and edits from the start", Kind::Text, 13, 4, "xyzw", {scan(key::SCAN_END), typed("AB"), ch(27), typed("Q"), ch(13)}, -13, "Qyzw"},
      {"blank inserts, last character lost", Kind::Text, 13, 4, "abcd", {scan(key::SCAN_RIGHT), typed(" "), ch(13)}, -13, "a bc"},
      {"blank at the last position is ignored", Kind::Text, 13, 4, "abcd", {scan(key::SCAN_END), typed(" "), ch(13)}, -13, "abcd"},
      {"Del pulls the rest in", Kind::Text, 13, 4, "abcd", {scan(key::SCAN_RIGHT), scan(key::SCAN_DEL), ch(13)}, -13, "acd "},
      {"Backspace removes before the cursor", Kind::Text, 13, 4, "abcd", {scan(key::SCAN_END), ch(8), ch(13)}, -13, "abd "},
      {"Backspace at the start does nothing", Kind::Text, 13, 4, "abcd", {ch(8), ch(13)}, -13, "abcd"},
      {"typing stays on the last position", Kind::Text, 13, 3, "abc", {typed("12345"), ch(13)}, -13, "125"},
      {"left click moves the cursor", Kind::Text, 13, 4, "abcd", {click(80 + 2 * 8 + 3, 70), typed("Z"), ch(13)}, -13, "abZd"},
      {"right click is Enter", Kind::Text, 13, 4, "abcd", {typed("Z"), rclick(85, 70)}, -13, "Zbcd"},
      {"F10 always ends", Kind::Text, -7, 4, "abcd", {scan(key::SCAN_F10)}, -68, "abcd"},
      {"negative length is its magnitude", Kind::Text, 13, -4, "abcd", {typed("WXYZ"), ch(13)}, -13, "WXYZ"},
      {"Cyrillic С becomes Latin C", Kind::Letter, 25, 1, " ", {typed("С"), ch(13)}, -13, "C"},
      {"Cyrillic Д stays", Kind::Letter, 25, 1, " ", {typed("Д"), ch(13)}, -13, "Д"},
      {"every look-alike", Kind::Letter, 25, 18, "                  ", {typed("АВЕКМНОРСТХаекорсх"), ch(13)}, -13, "ABEKMHOPCTXaekopcx"},
      {"a text field keeps Cyrillic", Kind::Text, 25, 1, " ", {typed("С"), ch(13)}, -13, "С"},
      {"vertical: up moves on, down back", Kind::Vertical, 5, 4, "    ", {typed("1"), scan(key::SCAN_DOWN), typed("2"), scan(key::SCAN_UP), scan(key::SCAN_UP), typed("3"), ch(13)}, -13, "2  3"},
      {"vertical negative: right leaves with -77", Kind::Vertical, -5, 4, "1234", {typed("9"), scan(key::SCAN_RIGHT)}, -77, "1234"},
      {"vertical negative: left leaves with -75", Kind::Vertical, -5, 4, "1234", {scan(key::SCAN_LEFT)}, -75, "1234"},
      {"vertical positive: left is ignored", Kind::Vertical, 5, 4, "1234", {scan(key::SCAN_LEFT), typed("9"), ch(13)}, -13, "9234"},
      {"vertical: click on the third cell", Kind::Vertical, 5, 4, "1234", {click(83, 320 - 16 + 4), typed("9"), ch(13)}, -13, "1294"},
  };
}

TEST(Fields, KeysAndClicks) {
  for (const auto& c : fieldCases()) {
    auto s = headless(script(c.steps));
    std::string text = cp866::fromUtf8Lossy(c.start);
    int length = c.length;
    const auto cursor = screen::FieldCursor::fromMode(c.mode);
    screen::FieldExit exit{};
    switch (c.kind) {
      case Kind::Text: exit = screen::editTextField(*s, 10, 5, text, length, 0xF0, cursor); break;
      case Kind::Letter: exit = screen::editLetterField(*s, 10, 5, text, length, 0xF0, cursor); break;
      case Kind::Vertical: exit = screen::editVerticalField(*s, 10, 40, text, length, 0xF0, cursor); break;
    }
    EXPECT_EQ(static_cast<int>(exit), c.result) << c.name;
    EXPECT_EQ(cp866::toUtf8(text), c.text) << c.name;
    EXPECT_EQ(length, c.length < 0 ? -c.length : c.length) << c.name;
    // the pointer is let go in the middle of the screen, free to go anywhere
    platform::InputEvent tick;
    tick.kind = platform::InputEvent::Kind::Wait;
    s->pushEvent(tick);
    auto m = s->mouseState();
    EXPECT_EQ(m.x, 320) << c.name;
    EXPECT_EQ(m.y, 240) << c.name;
    pushMove(*s, 639, 479);
    m = s->mouseState();
    EXPECT_EQ(m.x, 639) << c.name;
  }
}

TEST(Fields, ShowsTheTextAndConfinesThePointer) {
  auto s = headless("move 600 400\ntype Ок\nkey Enter\n");
  std::string text = "    ";
  int length = 4;
  EXPECT_EQ(screen::editTextField(*s, 10, 5, text, length, 0xF0, {13, false}), screen::FieldExit::Enter);
  EXPECT_EQ(test_support::readText13(*s, 10, 5, 4, 0), test_support::asRead(screen::FONT13, "Ок  "));
  auto moves = s.traceWith("event move");
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0], "event move 111 77");  // held at the field's right and bottom edge
  EXPECT_FALSE(s.traceWith("text drawText13 x=10 y=5 font=FONT13 colour=240 \"Ок  \"").empty());
}

TEST(Fields, ButtonHeldFromTheOpeningClickIsNoClick) {
  auto s = headless("down left\nmove 95 70\nup left\ntype Z\nkey Enter\n");
  while (s->mouseState().buttons == 0) {
  }  // the click that opens the field is still held
  std::string text = "abcd";
  int length = 4;
  EXPECT_EQ(screen::editTextField(*s, 10, 5, text, length, 0xF0, {13, false}), screen::FieldExit::Enter);
  EXPECT_EQ(text, "Zbcd");
}

struct MenuFixture {
  std::array<std::uint8_t, 512> released{}, pressed{};
  std::array<int, 3> columns{5, 5, 5};
  std::array<int, 3> rows{2, 3, 4};  // pixel rows 64, 96, 128
  MenuFixture() {
    released.fill(0x00);
    pressed.fill(0xFF);
  }
  int run(platform::Platform& p, int choice) {
    screen::runMenu(p, columns, rows, 4, 32, 3, released.data(), pressed.data(), choice);
    return choice;
  }
};

TEST(Menu, ReleaseOffTheButtonSelectsNothing) {
  MenuFixture f;
  // pressed on item 1, moved onto item 2 while held, released there; then item 3
  auto s = headless("move 50 70\ndown left\nmove 50 100\nup left\nclick 50 140\n");
  EXPECT_EQ(f.run(*s, 1), 3);
  EXPECT_EQ(s->pixel(45, 70), 0);  // every button drawn released again
}

TEST(Menu, PressAndReleaseOnAnItemChoosesIt) {
  MenuFixture f;
  auto s = headless("move 50 100\ndown left\nmove 52 101\nup left\n");
  EXPECT_EQ(f.run(*s, 7), 2);  // a preselection out of 1..3 is clamped
  // the pointer starts in the middle of the three buttons and cannot leave them
  EXPECT_EQ(s.traceWith("event move").front(), "event move 50 100");
  auto t = headless("move 300 300\nclick 50 70\n");
  EXPECT_EQ(f.run(*t, 2), 1);
  EXPECT_EQ(t.traceWith("event move").front(), "event move 71 159");
}

// The menu takes no keys: those typed while it waits are gone when it ends, and do not
// fill the field that opens next.
TEST(Menu, KeysTypedAtTheMenuAreDroppedWhenItEnds) {
  MenuFixture f;
  auto s = headless("type xy\nkey Enter\nclick 50 100\ntype Z\nkey Enter\n");
  EXPECT_EQ(f.run(*s, 1), 2);
  std::string text = "abcd";
  int length = 4;
  EXPECT_EQ(screen::editTextField(*s, 10, 5, text, length, 0xF0, {13, false}), screen::FieldExit::Enter);
  EXPECT_EQ(text, "Zbcd");
}

TEST(Menu, ChoiceMinusOneOnlyDraws) {
  MenuFixture f;
  f.released.fill(0xFF);
  auto s = headless();
  EXPECT_EQ(f.run(*s, -1), -1);
  EXPECT_EQ(s->pixel(40, 64), 15);
  EXPECT_EQ(s->pixel(71, 159), 15);
}

TEST(Menu, WithoutAMouseOnlyDrawsAndGivesMinusOne) {
  MenuFixture f;
  f.released.fill(0xFF);
  for (int preselected : {1, -1}) {
    auto s = headless("click 50 70\n");
    s->setMousePresent(false);
    s->mouseSetXRange(0, 30);
    s->mouseSetPosition(10, 20);
    EXPECT_EQ(f.run(*s, preselected), -1);
    EXPECT_EQ(s->pixel(40, 64), 15);  // the buttons are drawn
    EXPECT_EQ(s->pixel(71, 159), 15);
    // nothing else: no wait for input, the pointer neither moved nor freed
    EXPECT_TRUE(s.trace->empty());
    EXPECT_EQ(s->mouseStateNow().x, 10);
    EXPECT_EQ(s->mouseStateNow().y, 20);
    s->mouseSetPosition(600, 20);
    EXPECT_EQ(s->mouseStateNow().x, 30);
  }
}

TEST(Menu, OnlyDrawingLeavesThePointerAlone) {
  MenuFixture f;
  auto s = headless();
  s->mouseSetXRange(0, 30);
  s->mouseSetPosition(10, 20);
  s->mouseShow();
  EXPECT_EQ(f.run(*s, -1), -1);
  EXPECT_EQ(s->mouseStateNow().x, 10);
  EXPECT_EQ(s->mouseStateNow().y, 20);
  EXPECT_TRUE(s->mouseVisible());
}

TEST(Menu, PointerStartsInTheMiddleOfAllButtons) {
  MenuFixture f;
  // columns 40..71, rows 64..159: the middle (55, 111) lies on item 2
  auto s = headless("down left\nup left\n");
  EXPECT_EQ(f.run(*s, 1), 2);
}

TEST(Menu, ButtonHeldOnEntryMustBePressedAgain) {
  MenuFixture f;
  auto s = headless("down left\nup left\nclick 50 70\n");
  while (s->mouseState().buttons == 0) {
  }  // held from the screen before, over item 2 once the menu places the pointer
  EXPECT_EQ(f.run(*s, 1), 1);
}

TEST(Waits, ButtonHeldOnEntryReturnsOnlyAfterRelease) {
  auto s = headless("down left\nmove 10 10\nmove 11 10\ntype x\nmove 12 10\nup left\ntype y\n");
  while (s->mouseState().buttons == 0) {
  }  // the button is down now
  screen::waitForKeyOrClick(*s);
  // the wait ended with the release; the key typed meanwhile is left for later
  EXPECT_EQ(s.trace->back(), "event up left");
  EXPECT_EQ(s->readKey().ch, 'x');
}

TEST(Waits, KeyTypedWithAButtonHeldWaitsForTheRelease) {
  auto s = headless("down left\ntype x\nmove 12 10\nup left\ntype y\n");
  while (s.trace->empty() || s.trace->back().find("char") == std::string::npos) s->mouseState();
  screen::waitForKeyOrClick(*s);  // the key is there at once, the button still down
  EXPECT_EQ(s.trace->back(), "event up left");
  EXPECT_EQ(s->readKey().ch, 'y');
}

TEST(Waits, KeyOrClickEndsTheWait) {
  struct Case {
    const char* script;
    char next;  // the key left for afterwards
  } cases[] = {
      {"type qr\n", 'r'},
      {"click 100 100\ntype z\n", 'z'},
      {"rclick 100 100\ntype z\n", 'z'},
      {"move 5 5\ndown left\nmove 6 6\nup left\ntype z\n", 'z'},
  };
  for (const auto& c : cases) {
    auto s = headless(c.script);
    screen::waitForKeyOrClick(*s);
    EXPECT_EQ(s->readKey().ch, c.next) << c.script;
  }
}

TEST(Buttons, ColumnReturnsZeroOutsideAndTheNumberOnClick) {
  auto s = headless("move 560 332\ndown left\nup left\n");
  screen::fillRoundedBox(*s, 300, 360, 530, 620, 0, 7);
  auto before = test_support::capture(*s, 536, 300, 80, 50);
  int hit = 0, polls = 0;
  // a screen polls its columns in a loop; outside the column each poll returns at once
  while (hit == 0 && polls < 1000) {
    screen::pollButtonColumn(*s, 549, 310, 50, 2, 18, hit);
    ++polls;
  }
  EXPECT_EQ(hit, 2);
  EXPECT_GT(polls, 1);
  EXPECT_EQ(test_support::difference(before, test_support::capture(*s, 536, 300, 80, 50)), "");
}

// Three columns side by side polled as a screen's loop polls them: once a round, the
// state handed to each. A click whose move, press and release come in all at once is
// taken by the column it landed on, whichever it is.
TEST(Buttons, AQuickClickIsSeenByTheColumnItLandsOn) {
  const int lefts[] = {100, 200, 300};
  for (int target = 0; target < 3; ++target) {
    auto s = headless();
    test_support::pushClick(*s, lefts[target] + 10, 110);
    int chosen = -1;
    for (int round = 0; round < 10 && chosen < 0; ++round) {
      const platform::MouseState m = s->mouseState();
      for (int c = 0; c < 3 && chosen < 0; ++c) {
        int hit = 0;
        screen::pollButtonColumn(*s, c == 0 ? m : s->mouseStateNow(), lefts[c], 100, 50, 1, 20, hit);
        if (hit == 1) chosen = c;
      }
    }
    EXPECT_EQ(chosen, target);
  }
}

TEST(Buttons, ButtonUnderThePointerIsOutlinedRaised) {
  auto s = headless("move 560 315\n");
  screen::fillRoundedBox(*s, 300, 360, 530, 620, 0, 7);
  int hit = 0;
  // the pointer stays on button 1 until the script runs out
  EXPECT_THROW(
      for (int i = 0; i < 1000; ++i) screen::pollButtonColumn(*s, 549, 310, 50, 2, 18, hit),
      test_support::ScriptEnded);
  EXPECT_EQ(s->pixel(560, 310), 11);  // light top edge
  EXPECT_EQ(s->pixel(549, 320), 11);  // light left edge
  EXPECT_EQ(s->pixel(560, 327), 4);   // dark bottom edge
  EXPECT_EQ(s->pixel(598, 320), 4);   // dark right edge
  EXPECT_EQ(s->pixel(560, 328), 7);   // button 2 untouched
}

TEST(FileList, KeysAndClicksEndTheList) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
    screen::ListEnd end;
    int current;
  } cases[] = {
      {"down twice and Enter", {scan(key::SCAN_DOWN), scan(key::SCAN_DOWN), ch(13)}, screen::ListEnd::Chosen, 4},
      {"up stops at the first line", {scan(key::SCAN_UP), scan(key::SCAN_UP), scan(key::SCAN_UP), ch(13)}, screen::ListEnd::Chosen, 1},
      {"F8", {scan(key::SCAN_DOWN), scan(key::SCAN_F8)}, screen::ListEnd::F8, 3},
      {"F10", {scan(key::SCAN_F10)}, screen::ListEnd::F10, 2},
      {"click on the fifth line", {click(300, 8 * 13 + 3)}, screen::ListEnd::Chosen, 5},
      {"pointer moves the highlight", {"move 300 60", ch(13)}, screen::ListEnd::Chosen, 1},
  };
  for (const auto& c : cases) {
    auto s = headless(script(c.steps));
    for (int i = 0; i < 6; ++i) screen::drawText13(*s, 35, 4 + i, "name        ", 12, 0x7C);
    auto before = test_support::capture(*s, 280, 52, 96, 78);
    int current = 2;
    EXPECT_EQ(screen::runFileList(*s, 35, 4, 6, 12, current), c.end) << c.name;
    EXPECT_EQ(current, c.current) << c.name;
    EXPECT_EQ(test_support::difference(before, test_support::capture(*s, 280, 52, 96, 78)), "") << c.name;
  }
}

TEST(FileList, HighlightIsTheLineInverted) {
  auto s = headless("wait 1\n");
  screen::drawText13(*s, 35, 5, "name", 4, 0x7C);
  int current = 2;
  // the wait line lets the list run a round; then the used-up script ends it
  EXPECT_THROW(screen::runFileList(*s, 35, 4, 3, 4, current), test_support::ScriptEnded);
  EXPECT_EQ(s->pixel(280, 65), 15 - 7);
}

TEST(Pager, TopRecordStaysWithinFirstAndLast) {
  struct Case {
    int top;
    std::uint8_t scan;
    int expected;
  } cases[] = {
      {121, key::SCAN_UP, 121},   {121, key::SCAN_DOWN, 122}, {121, key::SCAN_PGUP, 121},
      {121, key::SCAN_PGDN, 134}, {134, key::SCAN_DOWN, 134}, {130, key::SCAN_PGDN, 134},
      {134, key::SCAN_PGUP, 121}, {125, key::SCAN_HOME, 125},
  };
  for (const auto& c : cases)
    EXPECT_EQ(screen::pagerTopAfterKey(c.top, c.scan, 38, 121, 171), c.expected) << c.top << " " << int(c.scan);
  EXPECT_EQ(screen::pagerTopAfterKey(5, key::SCAN_PGDN, 38, 5, 10), 5);  // fewer strips than the window
}

class PagerFile : public ::testing::Test {
 protected:
  // Ten records of 8 bytes x 2 rows x 4 planes: record n is all colour n.
  void SetUp() override {
    path_ = scratch_.prefix() + "pager_strips.bin";
    std::string bytes;
    for (int n = 1; n <= 10; ++n)
      for (int pl = 0; pl < 4; ++pl) bytes.append(16, ((n >> pl) & 1) ? '\xFF' : '\0');
    ASSERT_TRUE(platform::saveFile(path_, bytes).ok());
    ASSERT_TRUE(file_.open(path_, 64, platform::RecordFile::Mode::Read));
  }
  test_support::ScratchDirectory scratch_{"vesk_pager"};
  std::string path_;
  platform::RecordFile file_;
};

TEST_F(PagerFile, PagesAndShowsTheHint) {
  auto s = headless("key PgDn\nkey Down\nkey Esc\n");  // top 1 -> 4 -> 5
  // width 5 is raised to 10 (8-byte strips), one strip to three
  screen::showTextPages(*s, 20, 2, 5, 1, 2, file_, 1, 10, 0x73);
  EXPECT_EQ(s->pixel(168, 16), 5);  // first strip at pixel row 16: record 5
  EXPECT_EQ(s->pixel(168, 18), 6);
  EXPECT_EQ(s->pixel(168, 20), 7);  // the third strip shows
  EXPECT_EQ(s->pixel(168, 22), 0);  // nothing below it but the hint line
  std::string hint = test_support::readText8(*s, 21, 3, 8, 3);
  EXPECT_EQ(hint, "\x18\x19  PgUp");
}

TEST_F(PagerFile, NeverMovesBeforeTheFirstOrPastTheLast) {
  // a click ends the pager too
  auto s = headless("key Up\nkey PgDn\nkey PgDn\nkey PgDn\nclick 100 100\n");
  screen::showTextPages(*s, 20, 2, 10, 3, 2, file_, 2, 9, 0x73);
  EXPECT_EQ(s->pixel(168, 16), 7);  // top 7 shows 7, 8, 9
  EXPECT_EQ(s->pixel(168, 20), 9);
}

TEST(PagerDeathTest, StripLargerThanTheBufferStops) {
  EXPECT_EXIT(
      {
        dup2(2, 1);
        auto s = headless();
        platform::RecordFile none;
        screen::showTextPages(*s, 0, 0, 60, 3, 30, none, 1, 2, 0x73);  // 58 x 30 x 4 = 6960
      },
      ::testing::ExitedWithCode(1), "pict_xms");
}

}  // namespace

#include "toolkit_demo.h"

namespace {

TEST(Demo, FieldThenExit) {
  auto s = headless(
      "click 50 100\n"   // "Имя"
      "type Ок\n"
      "key Enter\n"
      "click 50 140\n"   // the message window
      "click 300 300\n"  // ends it
      "click 50 70\n");  // "Выход"
  EXPECT_EQ(runToolkitDemo(*s), 0);
  EXPECT_EQ(s->videoMode(), platform::VIDEO_MODE_TEXT);
  EXPECT_FALSE(s.traceWith("text drawText13 x=35 y=24 font=FONT13 colour=240 \"Ок").empty());
  EXPECT_EQ(s.traceWith("window open").size(), 1u);
  EXPECT_EQ(s.traceWith("window close").size(), 1u);
}

}  // namespace

namespace {

TEST(Fields, CursorCellIsRecolouredReadably) {
  struct Case {
    int colour, mode;
  } cases[] = {{0xF0, 13}, {0x7C, 13}, {0xC2, 2}, {0x70, -1}};
  for (const auto& c : cases) {
    auto s = headless("wait 0\n");
    std::string text = "ab";
    screen::drawText13(*s, 10, 5, text, 2, c.colour);
    auto plain = test_support::capture(*s, 80, 65, 16, 13);
    int length = 2;
    // the field runs until the script is used up, with its cursor on the first cell
    EXPECT_THROW((void)screen::editTextField(*s, 10, 5, text, length, c.colour, screen::FieldCursor::fromMode(c.mode)),
                 test_support::ScriptEnded);
    auto shown = test_support::capture(*s, 80, 65, 16, 13);
    int changed[2] = {0, 0};
    std::set<int> colours;
    for (int y = 65; y < 78; ++y)
      for (int x = 80; x < 96; ++x) {
        changed[(x - 80) / 8] += plain.at(x, y) != shown.at(x, y);
        if (x < 88) colours.insert(shown.at(x, y));
      }
    EXPECT_GT(changed[0], 0) << c.colour;
    EXPECT_EQ(changed[1], 0) << c.colour;
    EXPECT_EQ(colours.size(), 2u) << c.colour;  // still a glyph on a background
  }
}

}  // namespace
