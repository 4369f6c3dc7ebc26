// The scheme check's windows on the headless screen: the lines at their places, the
// wait for the user, and the screen put back under the window.
#include "entry/check_window.h"

#include <gtest/gtest.h>

#include "screen/draw.h"
#include "support/scheme_fixture.h"
#include "support/screen_reader.h"

using namespace scheme;

using namespace entry;

using namespace test_support;

namespace {

using test_support::capture;
using test_support::headless;
using test_support::pushKey;

TEST(CheckWindow, FaultWindowWaitsAndRestores) {
  auto s = headless();
  screen::fillRoundedBox(*s, 150, 470, 200, 600, 10, 3);
  const auto before = capture(*s, 0, 0, 640, 480);
  pushKey(*s, 0x1C, 13);
  SchemeEntry entry = gridOf({{"abc.", -2.0f}});
  SchemeTopology t = initialSchemeTopology();
  EXPECT_EQ(checkScheme(*s, entry, t), FAULT_INPUT_OUTPUT);
  EXPECT_EQ(test_support::difference(before, capture(*s, 0, 0, 640, 480)), "");
  // Both lines of fault 7, at column 36, rows 20 and 21, in the saved area.
  EXPECT_EQ(s.traceWith("window open col=30 row=200 w=42 h=200").size(), 1u);
  EXPECT_EQ(s.traceWith("drawText13 x=36 y=20 font=FONT13 colour=240").size(), 1u);
  EXPECT_EQ(s.traceWith("drawText13 x=36 y=21 font=FONT13 colour=240").size(), 1u);
  EXPECT_EQ(s.traceWith("Отсутствует ведущее звено O.").size(), 1u);
}

TEST(CheckWindow, FaultSixIsWider) {
  auto s = headless();
  pushKey(*s, 0x1C, 13);
  SchemeEntry entry = gridOf({{"OaX.", -2.0f}, {"abX.", -2.0f},
                              {".Oba", 0.0f}});
  SchemeTopology t = initialSchemeTopology();
  EXPECT_EQ(checkScheme(*s, entry, t), FAULT_CLUTCH_IS_LINK);
  EXPECT_EQ(s.traceWith("drawText13 x=36 y=20").size(), 1u);
  EXPECT_EQ(s.traceWith("drawText13 x=35 y=21").size(), 1u);
}

TEST(CheckWindow, EfficiencyWindowsOnePerMechanism) {
  auto s = headless();
  pushKey(*s, 0x1C, 13);
  pushKey(*s, 0x1C, 13);
  SchemeEntry entry = gridOf({{"Oab.", -2.0f, 0.0f}, {"bcX.", 2.0f, 2.0f}});
  SchemeTopology t = initialSchemeTopology();
  int shown = 0;
  auto count = [](void* context, std::int16_t) { ++*static_cast<int*>(context); };
  EXPECT_EQ(checkScheme(*s, entry, t, count, &shown), SCHEME_OK);
  EXPECT_EQ(shown, 2);
  // Column 37, row 25 and column 39, row 26.
  EXPECT_EQ(s.traceWith("window open col=30 row=300 w=42 h=180").size(), 2u);
  EXPECT_EQ(s.traceWith("drawText13 x=37 y=25").size(), 2u);
  EXPECT_EQ(s.traceWith("drawText13 x=39 y=26").size(), 2u);
}

}  // namespace
