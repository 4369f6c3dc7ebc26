// The result viewer's drawing: a one-line scroll (one block move of the inner area and
// the new line) and a whole page, in the large (8 x 13) and the small (8 x 8) font, on a
// report block of 300 lines. The goal is well under one frame (1 ms) for each.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "study/result_viewer.h"
#include "platform/platform.h"

using namespace study;

namespace {

constexpr int LINES = 300;

struct Viewer {
  std::unique_ptr<platform::Platform> p;
  ViewerWindow w;
};

Viewer viewerForBench(int lineHeight) {
  std::string error;
  Viewer v{platform::createHeadless("", error), {}};
  v.p->setVideoMode(platform::VIDEO_MODE_GRAPHICS);
  std::uint16_t handle = 0;
  int e = 0;
  v.p->xms().allocate(26, handle, e);
  for (int n = 1; n <= LINES; ++n) {
    std::string line = "│" + std::to_string(n) + "│   3.000│   1.20│ 0.980│  Ta C2    │    2.000   -1.000";
    line.resize(80, ' ');
    v.p->xms().store(line.data(), handle, static_cast<std::uint32_t>(80 * (n - 1)), 80, e);
  }
  v.w = makeViewerWindow(0, 0, 80, lineHeight == 13 ? 37 : 60, lineHeight, LINES, handle, 224);
  drawViewerFrame(*v.p, v.w);
  drawViewerPage(*v.p, v.w);
  return v;
}

// Down to the last page and back up, one line at a time.
void lineScroll(benchmark::State& state, int lineHeight) {
  Viewer v = viewerForBench(lineHeight);
  ViewerMove move = ViewerMove::LineDown;
  for (auto _ : state) {
    if (!viewerMove(*v.p, v.w, move)) {
      move = move == ViewerMove::LineDown ? ViewerMove::LineUp : ViewerMove::LineDown;
      viewerMove(*v.p, v.w, move);
    }
    benchmark::DoNotOptimize(v.p->plane(0)[80 * 20]);
  }
}

void page(benchmark::State& state, int lineHeight) {
  Viewer v = viewerForBench(lineHeight);
  ViewerMove move = ViewerMove::PageDown;
  for (auto _ : state) {
    if (!viewerMove(*v.p, v.w, move)) {
      move = move == ViewerMove::PageDown ? ViewerMove::PageUp : ViewerMove::PageDown;
      viewerMove(*v.p, v.w, move);
    }
    benchmark::DoNotOptimize(v.p->plane(0)[80 * 20]);
  }
}

void LineScrollLarge(benchmark::State& state) { lineScroll(state, 13); }
void LineScrollSmall(benchmark::State& state) { lineScroll(state, 8); }
void PageLarge(benchmark::State& state) { page(state, 13); }
void PageSmall(benchmark::State& state) { page(state, 8); }
BENCHMARK(LineScrollLarge);
BENCHMARK(LineScrollSmall);
BENCHMARK(PageLarge);
BENCHMARK(PageSmall);

}  // namespace
