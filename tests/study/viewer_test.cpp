// The result page viewer on a report block of numbered lines: the top-line arithmetic at
// the edges, the pages drawn, and a one-line scroll that leaves the screen exactly as a
// fresh page at the new top would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/cp866.h"
#include "study/result_viewer.h"
#include "screen/screen.h"
#include "study_harness.h"
#include "support/screen_reader.h"

using namespace scheme;

using namespace study;

using namespace modes_test;

namespace {

// A report block of `count` lines "line N" (80 characters each).
std::uint16_t numberedReport(platform::Platform& p, int count) {
  std::uint16_t handle = 0;
  int error = 0;
  p.xms().allocate(26, handle, error);
  for (int n = 1; n <= count; ++n) {
    std::string line = "line " + std::to_string(n);
    line.resize(80, ' ');
    p.xms().store(line.data(), handle, static_cast<std::uint32_t>(80 * (n - 1)), 80, error);
  }
  return handle;
}

// The texts the viewer drew on its inner rows, in order.
std::vector<std::string> innerTexts(const test_support::TestScreen& s, int lineHeight) {
  const std::string op = lineHeight == 8 ? "text drawText8 x=1 " : "text drawText13 x=1 ";
  std::vector<std::string> out;
  for (const std::string& t : tracedTexts(*s.trace, op)) {
    std::string u = t;
    while (!u.empty() && u.back() == ' ') u.pop_back();
    out.push_back(u);
  }
  return out;
}

std::vector<std::string> numbered(int from, int to) {
  std::vector<std::string> v;
  for (int n = from; n <= to; ++n) v.push_back("line " + std::to_string(n));
  return v;
}

}  // namespace

TEST(ViewerTop, MovesStopAtTheEdges) {
  struct Case {
    const char* what;
    int lines, pageLines, top;
    ViewerMove move;
    int expected;
  } cases[] = {
      {"PgDn near the end stops at maxTop", 100, 35, 63, ViewerMove::PageDown, 66},
      {"PgDn from the top", 100, 35, 1, ViewerMove::PageDown, 36},
      {"PgUp near the top stops at 1", 100, 35, 20, ViewerMove::PageUp, 1},
      {"PgUp at 1 stays", 100, 35, 1, ViewerMove::PageUp, 1},
      {"down at maxTop stays", 100, 35, 66, ViewerMove::LineDown, 66},
      {"down", 100, 35, 65, ViewerMove::LineDown, 66},
      {"up at 1 stays", 100, 35, 1, ViewerMove::LineUp, 1},
      {"exactly a page: PgDn stays", 35, 35, 1, ViewerMove::PageDown, 1},
      {"exactly a page: down stays", 35, 35, 1, ViewerMove::LineDown, 1},
      {"shorter than a page: down stays", 10, 58, 1, ViewerMove::LineDown, 1},
      {"one more than a page: PgDn goes to 2", 36, 35, 1, ViewerMove::PageDown, 2},
  };
  for (const Case& c : cases) {
    const int maxTop = viewerMaxTop(c.lines, c.pageLines);
    EXPECT_EQ(viewerTopAfter(c.move, c.top, maxTop, c.pageLines), c.expected) << c.what;
  }
  EXPECT_EQ(viewerMaxTop(35, 35), 1);
  EXPECT_EQ(viewerMaxTop(0, 35), 1);
  EXPECT_EQ(viewerMaxTop(54, 35), 20);
}

TEST(ViewerWindow, SizesAreClampedAndTheFrameCarriesItsLabels) {
  const ViewerWindow w = makeViewerWindow(0, 0, 4, 1, 13, 5, 0, 224);
  EXPECT_EQ(w.width, 10);
  EXPECT_EQ(w.height, 3);
  EXPECT_EQ(w.pageLines(), 1);
  EXPECT_EQ(w.maxTop, 5);

  auto s = test_support::headless();
  const ViewerWindow big = makeViewerWindow(0, 0, 80, 37, 13, 0, 0, 224);
  drawViewerFrame(*s, big);
  EXPECT_FALSE(s.traceWith("x=3 y=0 font=FONT13 colour=142 \"Esc-Выход\"").empty());
  EXPECT_FALSE(s.traceWith("x=71 y=0 font=FONT13 colour=142 \"PgUp\"").empty());
  EXPECT_FALSE(s.traceWith("x=77 y=0 font=FONT13 colour=142 \"^\"").empty());
  EXPECT_FALSE(s.traceWith("x=71 y=36 font=FONT13 colour=142 \"PgDn\"").empty());
  EXPECT_FALSE(s.traceWith("x=77 y=36 font=FONT13 colour=142 \"\\x19\"").empty());
}

// A one-line scroll draws one line and leaves the same pixels as a whole page drawn at
// the new top; for both fonts and both directions.
TEST(ViewerScroll, OneLineMoveEqualsAFreshPage) {
  for (int h : {13, 8}) {
    const int s = h == 13 ? 37 : 60;
    auto scrolled = test_support::headless();
    auto fresh = test_support::headless();
    const std::uint16_t a = numberedReport(*scrolled, 200), b = numberedReport(*fresh, 200);
    ViewerWindow w = makeViewerWindow(0, 0, 80, s, h, 200, a, 224);
    drawViewerFrame(*scrolled, w);
    drawViewerPage(*scrolled, w);
    scrolled.trace->clear();
    ASSERT_TRUE(viewerMove(*scrolled, w, ViewerMove::LineDown));
    EXPECT_EQ(innerTexts(scrolled, h), numbered(s - 1, s - 1)) << h;  // only the new bottom line
    ASSERT_TRUE(viewerMove(*scrolled, w, ViewerMove::LineDown));
    ASSERT_TRUE(viewerMove(*scrolled, w, ViewerMove::LineUp));
    EXPECT_EQ(w.top, 2);

    ViewerWindow v = makeViewerWindow(0, 0, 80, s, h, 200, b, 224);
    v.top = 2;
    drawViewerFrame(*fresh, v);
    drawViewerPage(*fresh, v);
    EXPECT_EQ(test_support::difference(test_support::capture(*scrolled, 0, 0, 640, 480),
                                       test_support::capture(*fresh, 0, 0, 640, 480)),
              "")
        << "font height " << h;
  }
}

// The whole viewer driven by keys and by the frame's marks.
TEST(ViewerRun, KeysAndMarksPageAndScrollWithinTheReport) {
  struct Case {
    const char* what;
    int lines;
    std::string script;
    std::vector<std::string> expected;  // every inner text drawn, in order
  } cases[] = {
      {"shorter than a page: blank rows, nothing moves", 3, key("PgDn") + key("Down") + key("Esc"),
       [] {
         auto v = numbered(1, 3);
         v.resize(35, "");
         return v;
       }()},
      {"exactly s - 2 lines: maxTop is 1", 35, key("PgDn") + key("Down") + key("Up") + key("Esc"),
       numbered(1, 35)},
      {"PgDn near the end stops at the last page", 40,
       key("Down") + key("Down") + key("PgDn") + key("PgDn") + key("Esc"),
       [] {
         auto v = numbered(1, 35);
         v.push_back("line 36");
         v.push_back("line 37");
         for (auto& l : numbered(6, 40)) v.push_back(l);
         return v;
       }()},
      {"the frame's marks: down, PgDn, PgUp, up", 80,
       click(630, 470) + click(580, 470) + click(580, 5) + click(630, 5) + key("Esc"),
       [] {
         auto v = numbered(1, 35);
         v.push_back("line 36");
         for (auto& l : numbered(37, 71)) v.push_back(l);
         for (auto& l : numbered(2, 36)) v.push_back(l);
         v.push_back("line 1");
         return v;
       }()},
  };
  for (const Case& c : cases) {
    auto s = test_support::headless(c.script);
    const std::uint16_t handle = numberedReport(*s, c.lines);
    showResultsLarge(*s, 0, 0, 80, 37, c.lines, handle, 224);
    EXPECT_EQ(innerTexts(s, 13), c.expected) << c.what;
  }
}

TEST(ViewerRun, HoldingTheArrowMarkRepeatsAndEscOnTheFrameLeaves) {
  auto s = test_support::headless("move 620 475\ndown left\nwait 20\nup left\n" + click(70, 5));
  const std::uint16_t handle = numberedReport(*s, 200);
  showResultsSmall(*s, 0, 0, 80, 60, 200, handle, 224);
  const std::vector<std::string> drawn = innerTexts(s, 8);
  // The first page, then one new bottom line for each repeat.
  ASSERT_GT(drawn.size(), 58u + 10u);
  EXPECT_EQ(drawn[58], "line 59");
  EXPECT_EQ(drawn.back(), "line " + std::to_string(drawn.size()));
}

// Held on the down arrow with no other input than time passing, the window scrolls one
// line a clock tick once the first few ticks are past; a longer hold scrolls as many
// lines more as it lasted ticks more. Let go, the scrolling stops.
TEST(ViewerRun, AHeldArrowMarkScrollsOneLineATick) {
  auto linesScrolled = [](int heldTicks) {
    auto s = test_support::headless("move 620 475\ndown left\nwait " + std::to_string(heldTicks) +
                                    "\nup left\nwait 40\nkey Esc\n");
    const std::uint16_t handle = numberedReport(*s, 400);
    showResultsSmall(*s, 0, 0, 80, 60, 400, handle, 224);
    return static_cast<int>(innerTexts(s, 8).size()) - 58;  // beyond the first page
  };
  const int short_ = linesScrolled(18), long_ = linesScrolled(54);
  EXPECT_GE(short_, 18 - 4);
  EXPECT_LE(short_, 18 + 8);
  EXPECT_GE(long_ - short_, 36 - 1);
  EXPECT_LE(long_ - short_, 36 + 1);
}
