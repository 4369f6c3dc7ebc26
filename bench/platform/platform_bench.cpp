// What one frame costs: the planes turned into RGB, and a whole present through SDL
// (the dummy video driver, so no display is needed; a real window adds the GPU copy).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "platform/platform.h"

namespace {

void fillPattern(platform::Platform& p) {
  p.setVideoMode(platform::VIDEO_MODE_GRAPHICS);
  for (int plane = 0; plane < 4; ++plane)
    for (int i = 0; i < platform::PLANE_BYTES; ++i)
      p.plane(plane)[i] = static_cast<std::uint8_t>(i * (plane + 3));
}

void BM_RenderRgb(benchmark::State& state) {
  std::string error;
  auto p = platform::createHeadless("", error);
  fillPattern(*p);
  std::vector<std::uint32_t> pixels(platform::SCREEN_WIDTH * platform::SCREEN_HEIGHT);
  for (auto _ : state) {
    p->renderRgb(pixels.data());
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BM_RenderRgb);

void BM_PresentFrameSdlDummy(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  std::string error;
  auto p = platform::createWindow(error, VESK_WINDOW_MODULE);
  if (!p) {
    state.SkipWithError(error.c_str());
    return;
  }
  fillPattern(*p);
  p->mouseReset();
  p->mouseShow();
  for (auto _ : state) {
    p->markDirty();
    p->refresh();
  }
}
BENCHMARK(BM_PresentFrameSdlDummy);

}  // namespace
