// Drawing speed: a full screen of 16-row text cells, and the save and restore of the
// 440 x 480 area that the program's large windows cover.
#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "screen/draw.h"

namespace {

// Times text drawing, saving and restoring an area, and window drawing on a headless platform.
// Each benchmark builds its own platform in graphics mode before its timed loop, so the setup
// stays out of the figures. The loops then repeat the same drawing on that one screen.
std::unique_ptr<platform::Platform> screenForBench() {
  std::string error;
  auto p = platform::createHeadless("", error);
  p->setVideoMode(platform::VIDEO_MODE_GRAPHICS);
  return p;
}

void FullScreenOfText16(benchmark::State& state) {
  auto p = screenForBench();
  std::string line;
  // Seven shares no factor with 64, so the codes cover all of 0x80 to 0xBF before repeating: cell
  // 9 gets 0xBF, cell 10 wraps to 0x86.
  for (int i = 0; i < 80; ++i) line += static_cast<char>(0x80 + (i * 7) % 64);
  for (auto _ : state) {
    for (int row = 0; row < 30; ++row) screen::drawText16(*p, 0, row, line, 80, 0x70 + row % 16);
    benchmark::DoNotOptimize(p->plane(0)[0]);
  }
  state.SetItemsProcessed(state.iterations() * 80 * 30);
}
BENCHMARK(FullScreenOfText16);

void SaveRestoreXms440x480(benchmark::State& state) {
  auto p = screenForBench();
  for (auto _ : state) {
    std::uint16_t handle = 0;
    // Horizontal figures are in bytes of eight pixels: 55 x 8 = 440, and 25 + 55 = 80 ends at the
    // right edge.
    screen::saveRectToXms(*p, 25, 0, 55, 480, handle);
    screen::restoreRectFromXms(*p, 25, 0, 55, 480, handle);
    benchmark::DoNotOptimize(handle);
  }
}
BENCHMARK(SaveRestoreXms440x480);

void SaveRestoreMemory440x480(benchmark::State& state) {
  auto p = screenForBench();
  // One buffer per plane, 26,400 bytes each, allocated once outside the timing.
  std::vector<std::array<std::uint8_t, 55 * 480>> b(4);
  for (auto _ : state) {
    screen::saveRectToMemory(*p, 25, 0, 55, 480, {b[0].data(), b[1].data(), b[2].data(), b[3].data()});
    screen::restoreRectFromMemory(*p, 25, 0, 55, 480, {b[0].data(), b[1].data(), b[2].data(), b[3].data()});
    benchmark::DoNotOptimize(b[0][0]);
  }
}
BENCHMARK(SaveRestoreMemory440x480);

void StandardWindow440x480(benchmark::State& state) {
  auto p = screenForBench();
  for (auto _ : state) screen::drawStandardWindow(*p, 0, 476, 200, 635, 15, 7);
}
BENCHMARK(StandardWindow440x480);

}  // namespace
