// The window under a real X server (run it with DISPLAY set, e.g. under Xvfb): vesk is
// started in the main menu, then what it costs while it waits for input (CPU share and
// wake-ups a second) and while the pointer moves without pause (150 moves a second, as
// a mouse sends them). Without DISPLAY the benchmarks say so and skip.
//
//   Xvfb :5 -screen 0 1600x1200x24 & DISPLAY=:5 build/release/bench/platform/window_bench
#include <X11/Xlib.h>
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "support/scratch_directory.h"

namespace {

using Clock = std::chrono::steady_clock;

// CPU time of all the process's threads (nanoseconds) and the times its main thread
// gave up the processor of its own accord (each is one wake-up later).
struct Usage {
  double cpuNs = 0;
  double wakeUps = 0;
};

Usage usageOf(pid_t pid) {
  Usage u;
  const std::string dir = "/proc/" + std::to_string(pid);
  std::error_code ignored;
  for (const auto& task : std::filesystem::directory_iterator(dir + "/task", ignored)) {
    std::ifstream stat(task.path() / "schedstat");
    double ns = 0;
    if (stat >> ns) u.cpuNs += ns;
  }
  std::ifstream status(dir + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) u.wakeUps = std::stod(line.substr(24));
  return u;
}

// vesk in a scratch directory of its own, taken past the title to the main menu.
class RunningVesk {
 public:
  RunningVesk() : dir_("vesk_window_bench") {
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr) return;
    const std::string command =
        "cd '" + dir_.path().string() + "' && exec env -u SDL_VIDEODRIVER '" VESK_EXECUTABLE "'";
    char sh[] = "/bin/sh", c[] = "-c";
    std::string copy = command;
    char* argv[] = {sh, c, copy.data(), nullptr};
    if (posix_spawn(&pid_, "/bin/sh", nullptr, nullptr, argv, environ) != 0) pid_ = -1;
    const auto dat = dir_.path() / "DATA" / "vesk.dat";
    for (int i = 0; i < 100 && pid_ > 0 && !std::filesystem::exists(dat); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the title is on show
    clickCentre();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the menu is drawn
  }
  ~RunningVesk() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  bool ok() const { return display_ != nullptr && pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }
  pid_t pid() const { return pid_; }

  void warp(int x, int y) {
    XWarpPointer(display_, None, DefaultRootWindow(display_), 0, 0, 0, 0, x, y);
    XFlush(display_);
  }
  // A point of the 640 x 480 picture on the screen: the window is centred, at twice
  // the size when the screen has room for it (no window manager moves it under Xvfb).
  void warpToPicture(int x, int y) {
    const int w = DisplayWidth(display_, DefaultScreen(display_));
    const int h = DisplayHeight(display_, DefaultScreen(display_));
    const int scale = w >= 1280 && h >= 960 ? 2 : 1;
    warp((w - 640 * scale) / 2 + x * scale, (h - 480 * scale) / 2 + y * scale);
  }

 private:
  // A click through the XTEST extension (libXtst is there with any X server's clients).
  void clickCentre() {
    warpToPicture(320, 240);
    void* xtst = dlopen("libXtst.so.6", RTLD_NOW);
    auto fake = xtst ? reinterpret_cast<int (*)(Display*, unsigned, Bool, unsigned long)>(
                           dlsym(xtst, "XTestFakeButtonEvent"))
                     : nullptr;
    if (fake == nullptr) return;
    fake(display_, 1, True, 0);
    XFlush(display_);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    fake(display_, 1, False, 0);
    XFlush(display_);
  }

  test_support::ScratchDirectory dir_;
  Display* display_ = nullptr;
  pid_t pid_ = -1;
};

void report(benchmark::State& state, const Usage& a, const Usage& b, double seconds) {
  state.counters["cpu_percent"] = (b.cpuNs - a.cpuNs) / (seconds * 1e7);
  state.counters["wakeups_per_s"] = (b.wakeUps - a.wakeUps) / seconds;
  state.SetIterationTime(seconds);
}

void BM_IdleInTheMainMenu(benchmark::State& state) {
  RunningVesk vesk;
  if (!vesk.ok()) return state.SkipWithError("needs an X display (DISPLAY) to open vesk's window");
  for (auto _ : state) {
    const Usage a = usageOf(vesk.pid());
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(5));
    report(state, a, usageOf(vesk.pid()), std::chrono::duration<double>(Clock::now() - t0).count());
  }
}
BENCHMARK(BM_IdleInTheMainMenu)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

void BM_PointerMovingInTheMainMenu(benchmark::State& state) {
  RunningVesk vesk;
  if (!vesk.ok()) return state.SkipWithError("needs an X display (DISPLAY) to open vesk's window");
  constexpr int kMovesPerSecond = 150;
  for (auto _ : state) {
    const Usage a = usageOf(vesk.pid());
    const auto t0 = Clock::now();
    auto next = t0;
    // Up and down the column of the menu's buttons, where the menu keeps the pointer.
    for (int i = 0; i < 5 * kMovesPerSecond; ++i) {
      vesk.warpToPicture(55 + static_cast<int>(12 * std::cos(i * 0.07)),
                         127 + static_cast<int>(60 * std::sin(i * 0.05)));
      next += std::chrono::microseconds(1000000 / kMovesPerSecond);
      std::this_thread::sleep_until(next);
    }
    report(state, a, usageOf(vesk.pid()), std::chrono::duration<double>(Clock::now() - t0).count());
  }
}
BENCHMARK(BM_PointerMovingInTheMainMenu)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
