// How late the window is: vesk in its window on an Xvfb of the benchmark's own, input
// injected through XTEST at a person's pace, and the time from each X event to the
// first frame on the screen that shows its effect — for a click (a press on a main-menu
// button, which draws it pressed) and for a key (a letter typed into a cell of the scheme
// grid, which replaces the letter there). Median and worst of 200 each.
//
//   build/release/bench/platform/window_latency_bench
#include <benchmark/benchmark.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/scratch_directory.h"
#include "support/x_session.h"

namespace {

using test_support::Clock;
const int kEvents = std::getenv("VESK_LATENCY_EVENTS") ? std::atoi(std::getenv("VESK_LATENCY_EVENTS")) : 200;

void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

struct Area {
  int x, y, width, height;
};

// Milliseconds from now until the area differs from `before` (at most two seconds).
double untilChanged(test_support::VeskInWindow& vesk, const Area& a, const std::vector<std::uint32_t>& before,
                    Clock::time_point sent) {
  std::vector<std::uint32_t> now;
  while (Clock::now() - sent < std::chrono::seconds(2)) {
    if (vesk.grabArea(a.x, a.y, a.width, a.height, now) && now != before) break;
  }
  return std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
}

void report(benchmark::State& state, std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["worst_ms"] = ms.back();
  state.counters["events"] = static_cast<double>(ms.size());
}

// vesk past its title, in the main menu.
struct Session {
  test_support::ScratchDirectory dir{"vesk_latency_bench"};
  test_support::XServer server;
  std::unique_ptr<test_support::VeskInWindow> vesk;
  bool start() {
    if (!server.ok()) return false;
    vesk = std::make_unique<test_support::VeskInWindow>(server, dir.path(), VESK_EXECUTABLE);
    if (!vesk->waitForWindow(std::chrono::seconds(30))) return false;
    pause(500);
    click(320, 240);
    pause(800);
    return true;
  }
  void click(int x, int y) {
    vesk->moveTo(x, y);
    pause(30);
    vesk->button(1, true);
    pause(40);
    vesk->button(1, false);
  }
};

void BM_ClickToFrame(benchmark::State& state) {
  Session s;
  if (!s.start()) return state.SkipWithError("cannot start Xvfb and vesk's window");
  const Area menu{36, 60, 40, 100};  // the main menu's first three buttons
  std::mt19937 random(7);
  for (auto _ : state) {
    std::vector<double> ms;
    std::vector<std::uint32_t> before;
    for (int i = 0; i < kEvents; ++i) {
      // Pressed on one button, dragged off onto the next and let go there: nothing is
      // chosen, and the menu is as it was.
      const int y = i % 2 == 0 ? 110 : 140, other = i % 2 == 0 ? 140 : 110;
      s.vesk->moveTo(55, y);
      pause(30 + static_cast<int>(random() % 50));
      s.vesk->grabArea(menu.x, menu.y, menu.width, menu.height, before);
      const auto sent = Clock::now();
      s.vesk->button(1, true);
      ms.push_back(untilChanged(*s.vesk, menu, before, sent));
      pause(20);
      s.vesk->moveTo(55, other);
      pause(60);
      s.vesk->button(1, false);
      pause(20);
    }
    report(state, ms);
  }
}
BENCHMARK(BM_ClickToFrame)->Iterations(1)->Unit(benchmark::kSecond);

void BM_KeyToFrame(benchmark::State& state) {
  Session s;
  if (!s.start()) return state.SkipWithError("cannot start Xvfb and vesk's window");
  s.click(50, 175);   // "Ввод и изменение схемы"
  pause(800);
  s.click(250, 370);  // "Схема коробки передач": the grid editor
  pause(800);
  s.click(324, 85);   // the cell of slot 1's II link: a one-letter field
  pause(500);
  const Area field{300, 72, 48, 24};
  std::mt19937 random(11);
  for (auto _ : state) {
    std::vector<double> ms;
    std::vector<std::uint32_t> before;
    for (int i = 0; i < kEvents; ++i) {
      pause(30 + static_cast<int>(random() % 50));
      s.vesk->grabArea(field.x, field.y, field.width, field.height, before);
      const unsigned long letter = i % 2 == 0 ? XK_A : XK_B;
      const auto sent = Clock::now();
      s.vesk->key(letter, true);
      ms.push_back(untilChanged(*s.vesk, field, before, sent));
      s.vesk->key(letter, false);
    }
    report(state, ms);
  }
}
BENCHMARK(BM_KeyToFrame)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
