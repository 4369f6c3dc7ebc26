// The planarity windows through the headless backend: the progress window, the outcome
// window with its texts and colours, and the screen given back when they close.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "study/planarity_windows.h"
#include "planarity_fixtures.h"
#include "screen/screen.h"

using namespace planarity;

using namespace scheme;

using namespace study;

using test_support::topologyOf;

namespace {

// Runs the code under test on a headless platform and keeps its trace lines. The trace callback
// holds this object's address, so a Screen must stay where it was built and not be copied or
// moved.
struct Screen {
  std::unique_ptr<platform::Platform> p;
  std::vector<std::string> trace;
  std::uint16_t blockA = 0, blockB = 0;
  explicit Screen(std::string_view script) {
    std::string error;
    p = platform::createHeadless(script, error, ".",
                                 [this](std::string_view line) { trace.emplace_back(line); });
    EXPECT_TRUE(p) << error;
    p->setCloseHandler([] {});
    screen::setVideoMode(*p, platform::VIDEO_MODE_GRAPHICS);
    int e = 0;
    // These two blocks stay allocated for the whole test, so a later block count of 2 means that
    // the run left no block of its own behind.
    p->xms().allocate(PLANARITY_MAIN_BLOCK_KB, blockA, e);
    p->xms().allocate(PLANARITY_SPARE_BLOCK_KB, blockB, e);
  }
  // Matches a fragment of a single line anywhere in the trace since construction; it tells nothing
  // of order or repeats.
  bool traced(const std::string& part) const {
    for (const auto& l : trace)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
  // Reads 210 rows of 340 pixels, 71400 values, row by row; drawing left of x = 300 or above y =
  // 270 goes unnoticed.
  std::vector<int> pixels() const {
    std::vector<int> v;
    for (int y = 270; y < 480; ++y)
      for (int x = 300; x < 640; ++x) v.push_back(p->pixel(x, y));
    return v;
  }
};

TEST(PlanarityWindows, VerdictWindowOverTheProgressWindowThenTheScreenComesBack) {
  // The script holds one Enter, so the whole run, progress window included, has to finish on a
  // single key press.
  Screen s("key Enter\n");
  screen::drawHLine(*s.p, 3, 300, 320, 600);  // something under the windows
  auto before = s.pixels();
  SchemeTopology t = topologyOf({"sOX.", "sXc."});
  // Taken before the run, to check afterwards that the analysis leaves the topology's elements as
  // they were.
  auto members = t.mechanismElements;
  PlanarityResult r = runPlanarityAnalysis(*s.p, t, "sc", s.blockA, s.blockB);
  EXPECT_EQ(r.verdict, PlanarityVerdict::Coaxial);
  EXPECT_TRUE(s.traced("x=41 y=24 font=FONT13 colour=126 \"Progress:\""));
  EXPECT_TRUE(s.traced("x=41 y=26 font=FONT13 colour=112 \"Кинематическая схема планарна при   \""));
  // The number is padded to three characters, and the blanks are part of the match.
  EXPECT_TRUE(s.traced("x=59 y=29 font=FONT13 colour=127 \"  2\""));
  EXPECT_EQ(s.pixels(), before);
  EXPECT_EQ(t.mechanismElements, members);
  // Both saved rectangles have been given back.
  EXPECT_EQ(s.p->xms().blockCount(), 2);
}

TEST(PlanarityWindows, RefusedSchemeShowsItsWindowWithoutProgress) {
  Screen s("key Enter\n");
  SchemeTopology t = topologyOf({"OXa."});
  auto before = s.pixels();
  PlanarityResult r = runPlanarityAnalysis(*s.p, t, "", s.blockA, s.blockB);
  EXPECT_EQ(r.verdict, PlanarityVerdict::Serial);
  EXPECT_FALSE(s.traced("Progress:"));
  EXPECT_TRUE(s.traced("colour=240 \"Рассматриваемая кинематическая схема\""));
  EXPECT_EQ(s.pixels(), before);
}

}  // namespace
