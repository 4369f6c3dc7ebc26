// What the screen costs: the planes turned into RGB, a frame shown through the window
// module (SDL's dummy video driver, so no display is needed; a real display adds its own
// copy) whole and for a pointer move alone, and a headless snapshot.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/platform.h"
#include "support/scratch_directory.h"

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

std::unique_ptr<platform::Platform> dummyWindow(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  std::string error;
  auto p = platform::createWindow(error, VESK_WINDOW_MODULE);
  if (!p) {
    state.SkipWithError(error.c_str());
    return nullptr;
  }
  fillPattern(*p);
  p->mouseReset();
  p->mouseShow();
  p->refresh();
  return p;
}

// Every pixel changed (a palette colour), so the whole frame is drawn and sent.
void BM_PresentWholeFrame(benchmark::State& state) {
  auto p = dummyWindow(state);
  if (!p) return;
  int shade = 0;
  for (auto _ : state) {
    p->setDacColour(1, shade, 0, 0);
    shade = (shade + 1) & 63;
    p->refresh();
  }
}
BENCHMARK(BM_PresentWholeFrame);

// Only the pointer moved: the two small areas where it was and where it is.
void BM_PresentPointerMove(benchmark::State& state) {
  auto p = dummyWindow(state);
  if (!p) return;
  int x = 0;
  for (auto _ : state) {
    x = (x + 3) % 600;
    p->mouseSetPosition(x, 200);
    p->refresh();
  }
}
BENCHMARK(BM_PresentPointerMove);

// A screen as the program draws it: a tiled background, a framed window of flat colour
// and rows of small glyph-like marks, so the picture compresses as real ones do.
void screenLikePicture(platform::Platform& p) {
  p.setVideoMode(platform::VIDEO_MODE_GRAPHICS);
  std::uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  std::array<std::uint8_t, 4 * 16 * 2> tile{};
  for (auto& b : tile) b = static_cast<std::uint8_t>(next() >> 24);
  for (int y = 0; y < platform::SCREEN_HEIGHT; ++y)
    for (int x = 0; x < platform::BYTES_PER_ROW; ++x)
      for (int plane = 0; plane < 4; ++plane)
        p.plane(plane)[y * platform::BYTES_PER_ROW + x] =
            tile[static_cast<std::size_t>(plane * 32 + (y % 16) * 2 + x % 2)];
  for (int y = 40; y < 440; ++y)
    for (int x = 5; x < 45; ++x) {
      const bool mark = y >= 60 && y < 420 && y % 16 < 12 && x >= 7 && x < 43;
      const std::uint8_t glyph = mark ? static_cast<std::uint8_t>(next() >> 24) : 0;
      for (int plane = 0; plane < 4; ++plane)
        p.plane(plane)[y * platform::BYTES_PER_ROW + x] =
            plane == 3 ? static_cast<std::uint8_t>(0xFF) : (plane < 2 ? glyph : static_cast<std::uint8_t>(0xFF));
    }
  p.markDirty();
}

// One `snap` line as the headless backend takes it: the screen written as a PNG file.
void BM_Snapshot(benchmark::State& state) {
  const test_support::ScratchDirectory dir("vesk_snap_bench");
  std::string error;
  auto p = platform::createHeadless("", error, dir.path().string());
  screenLikePicture(*p);
  platform::InputEvent snap;
  snap.kind = platform::InputEvent::Kind::Snapshot;
  snap.name = "bench";
  for (auto _ : state) {
    p->pushEvent(snap);
    p->mouseState();
  }
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(dir.path() / "bench.png"));
}
BENCHMARK(BM_Snapshot)->Unit(benchmark::kMillisecond);

}  // namespace
