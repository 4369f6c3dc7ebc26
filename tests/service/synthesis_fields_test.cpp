// The fields of the two tools, run in-process on the headless machine: what a field
// takes, what it refuses and sends back, and what stays stored.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "support/screen_reader.h"
#include "service/block_screen.h"
#include "service/ratio_screen.h"

namespace {

using namespace service;
using namespace synthesis;

std::string clickAt(int x, int y) {
  return "move " + std::to_string(x) + " " + std::to_string(y) + "\ndown left\nup left\n";
}

std::string clearField(int length) {
  std::string keys;
  for (int i = 0; i < length; ++i) keys += "key Del\n";
  return keys;
}

// A parameter too wide for its field shows as asterisks; left so, or after an entry
// that is no number, the value stays as stored and is calculated with.
TEST(BlockFields, AsterisksKeepTheStoredValue) {
  const std::string parameter = clickAt(380, 230);
  auto s = test_support::headless(parameter + "key Enter\n" + parameter + clearField(8) +
                                  "type abc\nkey Enter\nkey Enter\n" + clickAt(380, 280) + "key Enter\n" +
                                  clickAt(300, 280));
  TwoDofBlockSet set = initialTwoDofBlockSet();
  set.blockParameters[1] = -12345.0f;
  runTwoDofBlock(*s, set, "");
  EXPECT_EQ(set.blockParameters[1], -12345.0f);
  EXPECT_EQ(s.traceWith("x=42 y=17 font=FONT13 colour=240 \"********\"").size(), 5u);  // opened three times
  EXPECT_EQ(s.traceWith("x=42 y=17 font=FONT13 colour=240 \"abc     \"").size(), 1u);
  EXPECT_EQ(s.traceWith("x=32 y=32 font=FONT13 colour=112 \"********    -2.000").size(), 1u);
}

TEST(BlockFields, ATypedParameterIsReadWithThreeImpliedDecimals) {
  const std::string parameter = clickAt(450, 230);
  auto s = test_support::headless(parameter + clearField(8) + "type -25\nkey Enter\n" + clickAt(300, 280));
  TwoDofBlockSet set = initialTwoDofBlockSet();
  runTwoDofBlock(*s, set, "");
  // Not calculated: the working value is dropped, the set keeps its own.
  EXPECT_EQ(set.blockParameters[2], -2.0f);
  EXPECT_EQ(s.traceWith("x=52 y=17 font=FONT13 colour=112 \"-25     \"").size(), 1u);
  auto t = test_support::headless(parameter + clearField(8) + "type -2.5\nkey Enter\n" + clickAt(380, 280) +
                                  "key Enter\n" + clickAt(300, 280));
  runTwoDofBlock(*t, set, "");
  EXPECT_EQ(set.blockParameters[2], -2.5f);
}

// Quick clicks, as a tap gives them (the move, the press and the release handed in
// together), on six cells, each followed by its letter and Enter as soon as the field
// shows: every click opens its own cell and every letter lands in it; the last tap
// leaves by "Выход".
TEST(BlockFields, TappedCellsEachTakeTheirLetter) {
  struct Cell {
    int x, y;
    char letter;
    std::string place;  // of the cell's text
  } cells[] = {{380, 150, 'p', "x=47 y=11"}, {450, 150, 'q', "x=56 y=11"}, {380, 176, 'r', "x=47 y=13"},
               {450, 176, 's', "x=56 y=13"}, {380, 202, 't', "x=47 y=15"}, {450, 202, 'u', "x=56 y=15"}};
  std::vector<std::string> trace;
  platform::Platform* target = nullptr;
  std::size_t next = 0;  // the cell whose tap is out
  bool typed = false;    // its letter is out
  std::string error;
  auto p = platform::createHeadless("", error, ".", [&](std::string_view line) {
    trace.emplace_back(line);
    if (next >= std::size(cells)) return;
    const Cell& c = cells[next];
    const std::string shown = "text drawText13 " + c.place + " font=FONT13 colour=";
    if (!typed && line.starts_with(shown + "240 ")) {  // the field is open
      typed = true;
      test_support::pushText(*target, std::string(1, c.letter));
      test_support::pushKey(*target, platform::key::SCAN_ENTER, platform::key::CHAR_ENTER);
    } else if (typed && line.starts_with(shown + "112 ")) {  // and closed
      typed = false;
      ++next;
      if (next < std::size(cells)) test_support::pushClick(*target, cells[next].x, cells[next].y);
      else test_support::pushClick(*target, 300, 280);
    }
  });
  ASSERT_TRUE(p) << error;
  target = p.get();
  p->setCloseHandler([] { throw test_support::ScriptEnded(); });
  p->setVideoMode(platform::VIDEO_MODE_GRAPHICS);
  test_support::pushClick(*p, cells[0].x, cells[0].y);
  TwoDofBlockSet set = initialTwoDofBlockSet();
  ASSERT_NO_THROW(runTwoDofBlock(*p, set, "")) << "a tap was lost after cell " << next;
  for (const Cell& c : cells) {
    const std::string drawn = "text drawText13 " + c.place + " font=FONT13 colour=112 \"" + c.letter + "\"";
    EXPECT_EQ(std::count(trace.begin(), trace.end(), drawn), 1) << c.letter;
  }
}

struct RatioRun {
  std::array<std::uint8_t, 288> released{}, pressed{};
  void run(platform::Platform& p, AdditionalRatioInput& input) {
    runAdditionalRatios(p, input, {released.data(), pressed.data()}, "");
  }
};

const std::string kModeCount = clickAt(228, 156), kClutchLink = clickAt(228, 180), kRatios = clickAt(228, 204),
                  kExit = clickAt(228, 228);

// 9 and 1 leave the field open with the stored count; F10 gives the entry up.
TEST(RatioFields, OutOfRangeCountsAndLinksAreSentBack) {
  auto s = test_support::headless(kModeCount + "key Del\ntype 9\nkey Enter\nkey Del\ntype 1\nkey Enter\nkey F10\n" +
                                  kClutchLink + "key Del\ntype 5\nkey Enter\nkey F10\n" + kExit);
  AdditionalRatioInput input;
  RatioRun().run(*s, input);
  EXPECT_EQ(input.modeCount, 4);
  EXPECT_EQ(input.clutchLinkMode, 1);
  EXPECT_EQ(s.traceWith("x=60 y=24 font=FONT13 colour=240 \"4\"").size(), 4u);  // each edit ends with the text drawn
  EXPECT_EQ(s.traceWith("x=60 y=24 font=FONT13 colour=240 \"1\"").size(), 4u);  // the typed 1 too
}

// A lower count moves the clutch link down with it; the ratios are taken sorted.
TEST(RatioFields, EntriesAreKeptSortedAndTogether) {
  auto s = test_support::headless(kModeCount + "key Del\ntype 2\nkey Enter\n" + kRatios + clearField(32) +
                                  "type  -2.0     3.0\nkey Enter\n" + kExit);
  AdditionalRatioInput input;
  input.clutchLinkMode = 4;
  RatioRun().run(*s, input);
  EXPECT_EQ(input.modeCount, 2);
  EXPECT_EQ(input.clutchLinkMode, 2);
  EXPECT_EQ(input.modeRatios[1], 3.0f);
  EXPECT_EQ(input.modeRatios[2], -2.0f);
  EXPECT_EQ(input.lastEntry, RatioEntry::Ratios);
}

// Ratios that leave mode j near 0: the message, then (the ratio entry being the last
// used) the ratios again; F10 there brings the kept data back.
TEST(RatioFields, AnUndeterminedModeAsksAgainAndF10Leaves) {
  auto s = test_support::headless(kRatios + clearField(32) + "type   0.005    2.0     3.0     4.0\nkey Enter\n" +
                                  "key Enter\nkey F10\n" + kExit);
  AdditionalRatioInput input;
  input.clutchLinkMode = 4;
  const AdditionalRatioInput before = input;
  RatioRun().run(*s, input);
  EXPECT_EQ(s.traceWith("\"звеном 4, торможением которого реализу-\"").size(), 1u);
  EXPECT_EQ(s.traceWith("\"Передаточные отношения режимов 1 - 4\"").size(), 2u);
  EXPECT_EQ(input.modeRatios, before.modeRatios);
  EXPECT_EQ(input.modeCount, 4);
}

}  // namespace
