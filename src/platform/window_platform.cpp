// The machine in a window. The window system itself is behind the window module
// (window_module.h), loaded here when the window opens; this side decides what to show
// and when, and turns the module's input records into the machine's input events.
//
// Queries take what the window system has queued without waiting. Once the program has
// polled round its loop since the last event and nothing is queued, it blocks in the
// window system until input arrives, a held-back frame is due or, while a mouse button
// is held, the next clock tick (so a screen can repeat what the held button does); with
// nothing held and nothing to show it sleeps without wake-ups. Key repeat comes from
// the window system as further key events.
//
// Frames are paced: a changed picture is shown at most once per display refresh (60 a
// second at most), and only the areas that changed since the last one — the plane rows
// and bytes that differ from a copy of what was shown, and the pointer where it was and
// where it is. SIGINT and SIGTERM do not end the wait by themselves (SDL goes on
// waiting): a small thread hears them through a pipe and wakes the wait, so the close
// request is seen at once.
//
// The pointer drawn in the picture is the system pointer: the program's warps move it,
// and a move beyond the program's ranges sends it back to the edge where the program
// keeps its own, so a click lands where the user sees the arrow. (Pointer barriers
// would hold it more smoothly, but the X server then refuses the program's warps.)
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/platform.h"
#include "platform/window_module.h"
#include "common/cp866.h"

#ifndef VESK_WINDOW_MODULE_FROM_BIN
#define VESK_WINDOW_MODULE_FROM_BIN "../lib/vesk"
#endif

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kModuleName = "vesk-sdl.so";
// The longest wait: only a safety net, as every input, frame and signal ends it sooner.
constexpr int kIdleWaitMs = 30000;
constexpr int kMostFramesPerSecond = 60;
constexpr int kEventCapacity = 64;
// Polls after an event before the next is applied or the program sleeps: more than
// any screen makes in one round of its loop. While typed keys wait to be read, a screen
// that reads keys gets a longer chance to take them first.
constexpr int kPollsPerEvent = 16;
constexpr int kPollsPerEventWithKeys = 128;

// The module beside the executable (the build tree), else where the installation puts
// it, relative to the executable's directory; `modulePath` names one file instead.
const VeskWindowApi* loadModule(const std::string& modulePath, std::string& error) {
  std::vector<std::string> candidates;
  if (!modulePath.empty()) {
    candidates.push_back(modulePath);
  } else {
    const std::string dir = programDirectory("");
    candidates.push_back(dir + kModuleName);
    candidates.push_back(dir + VESK_WINDOW_MODULE_FROM_BIN + "/" + kModuleName);
  }
  std::string looked;
  for (const std::string& path : candidates) {
    if (access(path.c_str(), F_OK) != 0) {
      looked += (looked.empty() ? "" : ", ") + path;
      continue;
    }
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      error = "cannot load the window module " + path + ": " + dlerror();
      return nullptr;
    }
    auto entry = reinterpret_cast<VeskWindowEntry>(dlsym(module, VESK_WINDOW_ENTRY));
    const VeskWindowApi* api = entry != nullptr ? entry() : nullptr;
    if (api == nullptr || api->abi != VESK_WINDOW_ABI) {
      error = path + " is not the window module of this vesk";
      dlclose(module);
      return nullptr;
    }
    return api;  // loaded for the rest of the process
  }
  error = std::string("the window module ") + kModuleName + " is missing (looked for " + looked + ")";
  return nullptr;
}

std::uint32_t packed(Rgb c) {
  return 0xFF000000u | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
}

class WindowPlatform final : public Platform {
 public:
  WindowPlatform(const VeskWindowApi& api, void* window)
      : Platform(ExtendedMemory::fromEnvironment()),
        api_(api),
        window_(window),
        start_(Clock::now()),
        frameInterval_(std::chrono::microseconds(
            1000000 / std::clamp(api.refreshRate(window), 1, kMostFramesPerSecond))),
        frame_(static_cast<std::size_t>(SCREEN_WIDTH) * SCREEN_HEIGHT, 0xFF000000u) {
    api_.onDisplayLost(window_, &WindowPlatform::displayLost, this);
    if (pipe2(signalPipe_, O_CLOEXEC) == 0) {
      fcntl(signalPipe_[1], F_SETFL, O_NONBLOCK);  // a signal handler must never block
      signalWaker_ = std::thread([this] { wakeOnSignals(); });
      wakeOnSignal(signalPipe_[1]);
    }
  }

  ~WindowPlatform() override {
    if (signalWaker_.joinable()) {
      wakeOnSignal(-1);
      close(signalPipe_[1]);  // the thread reads the end of the pipe and stops
      signalWaker_.join();
      close(signalPipe_[0]);
    }
    if (!lost_) api_.close(window_);
  }

 protected:
  void present() override {
    if (lost_) return;
    const std::vector<VeskWindowRect> areas = changedAreas();
    for (const auto& a : areas) renderFrameArea(frame_.data(), a.x, a.y, a.width, a.height);
    if (!areas.empty())
      api_.present(window_, frame_.data(), areas.data(), static_cast<int>(areas.size()));
    framePresented();
    nextFrame_ = Clock::now() + frameInterval_;
  }

  void takeInput() override {
    if (!lost_) take(0);
  }

  int pollsPerEvent() const override {
    return pendingKeys() > 0 ? kPollsPerEventWithKeys : kPollsPerEvent;
  }

  void waitForInput() override {
    if (lost_) return;  // nothing comes any more; the exit path is running
    // Once closing, the exit path polls only to see the buttons let go: no blocking.
    if (closeRequested()) return take(waitBudget(0));
    take(waitBudget(mouseStateNow().buttons != 0 ? untilNextTick() : kIdleWaitMs));
  }

  void warpSystemPointer(int x, int y) override {
    if (lost_) return;
    api_.warp(window_, x, y);
    dropQueuedMoves();
  }

  std::uint32_t nowTicks() const override {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count();
    return static_cast<std::uint32_t>(static_cast<double>(ms) * TICKS_PER_SECOND / 1000.0);
  }

  // Real time passes in the event wait, so the window keeps answering; what arrives
  // meanwhile waits in the queue for the program's next poll.
  void sleepTicks(int ticks) override {
    const auto deadline =
        Clock::now() + std::chrono::milliseconds(static_cast<long long>(ticks * 1000.0 / TICKS_PER_SECOND));
    while (!lost_) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) break;
      take(waitBudget(static_cast<int>(std::min<long long>(left, kIdleWaitMs))));
    }
  }

 private:
  // Shows a changed picture when its frame is due; how long the wait may then last.
  int waitBudget(int longest) {
    if (!frameChanged() && !wholeNeeded_) return longest;
    const auto now = Clock::now();
    if (now >= nextFrame_) {
      present();
      return longest;
    }
    const auto due = std::chrono::duration_cast<std::chrono::milliseconds>(nextFrame_ - now).count() + 1;
    return static_cast<int>(std::min<long long>(due, longest));
  }

  // Milliseconds to the next tick of the program's clock, at least one.
  int untilNextTick() const {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count();
    const auto next = static_cast<long long>(std::floor((static_cast<double>(nowTicks()) + 1) * 1000.0 / TICKS_PER_SECOND));
    return static_cast<int>(std::clamp<long long>(next - ms + 1, 1, kIdleWaitMs));
  }

  void wakeOnSignals() {
    char byte = 0;
    for (;;) {
      const ssize_t n = read(signalPipe_[0], &byte, 1);
      if (n > 0) api_.wake(window_);
      else if (n == 0 || errno != EINTR) return;
    }
  }

  void take(int timeoutMs) {
    VeskWindowEvent events[kEventCapacity];
    const int n = api_.wait(window_, timeoutMs, events, kEventCapacity);
    for (int i = 0; i < n; ++i) translate(events[i]);
  }

  void push(InputEvent::Kind kind, int x = 0, int y = 0) {
    InputEvent e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    pushEvent(e);
  }

  void pushKey(std::uint8_t scan, std::uint8_t ch) {
    InputEvent e;
    e.kind = InputEvent::Kind::Key;
    e.key = KeyPress{scan, ch};
    pushEvent(e);
  }

  void translate(const VeskWindowEvent& w) {
    switch (w.kind) {
      case VESK_WINDOW_MOVE: push(InputEvent::Kind::MouseMove, w.x, w.y); break;
      case VESK_WINDOW_DOWN:
      case VESK_WINDOW_UP: {
        InputEvent b;
        b.kind = w.kind == VESK_WINDOW_DOWN ? InputEvent::Kind::MouseDown : InputEvent::Kind::MouseUp;
        b.button = w.button == 0 ? MouseButton::Left : MouseButton::Right;
        b.x = w.x;
        b.y = w.y;
        b.positioned = true;
        pushEvent(b);
        break;
      }
      case VESK_WINDOW_KEY: pushKey(w.scan, w.ch); break;
      case VESK_WINDOW_TEXT: pushText(w.text); break;
      case VESK_WINDOW_EXPOSED:
        wholeNeeded_ = true;
        markDirty();
        break;
      case VESK_WINDOW_CLOSE: push(InputEvent::Kind::Close); break;
      default: break;
    }
  }

  // Typed text in the user's keyboard layout, Cyrillic included; characters the code
  // page lacks are dropped.
  void pushText(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
      const char32_t cp = cp866::detail::decodeUtf8(text, i);
      const int b = cp == 0xFFFFFFFFu ? -1 : cp866::fromUnicode(cp);
      if (b >= 32 && b != 127) pushKey(0, static_cast<std::uint8_t>(b));
    }
  }

  // What must be drawn again since the last frame, in whole plane bytes (eight-pixel
  // columns); the copy of the shown planes is brought up to date on the way.
  std::vector<VeskWindowRect> changedAreas() {
    std::vector<VeskWindowRect> areas;
    std::array<std::uint32_t, 16> colours{};
    for (int i = 0; i < 16; ++i) colours[static_cast<std::size_t>(i)] = packed(colour(i));
    const bool graphics = videoMode() == VIDEO_MODE_GRAPHICS;
    if (wholeNeeded_ || videoMode() != shownMode_ || (graphics && colours != shownColours_)) {
      for (int p = 0; p < 4; ++p) std::memcpy(shown_[p].data(), plane(p), PLANE_BYTES);
      areas.push_back(VeskWindowRect{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT});
    } else if (graphics) {
      if (auto area = changedPlaneArea()) areas.push_back(*area);
    }
    wholeNeeded_ = false;
    shownMode_ = videoMode();
    shownColours_ = colours;
    addPointerAreas(areas, graphics);
    return areas;
  }

  std::optional<VeskWindowRect> changedPlaneArea() {
    int top = -1, bottom = -1, first = BYTES_PER_ROW, end = 0;
    for (int row = 0; row < SCREEN_HEIGHT; ++row)
      for (int p = 0; p < 4; ++p) {
        const std::uint8_t* now = plane(p) + row * BYTES_PER_ROW;
        std::uint8_t* was = shown_[p].data() + row * BYTES_PER_ROW;
        if (std::memcmp(now, was, BYTES_PER_ROW) == 0) continue;
        int a = 0, b = BYTES_PER_ROW - 1;
        while (now[a] == was[a]) ++a;
        while (now[b] == was[b]) --b;
        first = std::min(first, a);
        end = std::max(end, b + 1);
        if (top < 0) top = row;
        bottom = row;
        std::memcpy(was + a, now + a, static_cast<std::size_t>(b - a + 1));
      }
    if (top < 0) return std::nullopt;
    return VeskWindowRect{first * 8, top, (end - first) * 8, bottom - top + 1};
  }

  static VeskWindowRect pointerArea(int x, int y) {
    const int left = x / 8 * 8;
    return VeskWindowRect{left, y, std::min(SCREEN_WIDTH, (x + POINTER_WIDTH + 7) / 8 * 8) - left,
                          std::min(POINTER_HEIGHT, SCREEN_HEIGHT - y)};
  }

  void addPointerAreas(std::vector<VeskWindowRect>& areas, bool graphics) {
    const bool visible = graphics && mouseVisible();
    const MouseState m = mouseStateNow();
    const bool moved = m.x != pointerX_ || m.y != pointerY_;
    if (pointerDrawn_ && (!visible || moved)) areas.push_back(pointerArea(pointerX_, pointerY_));
    if (visible && (!pointerDrawn_ || moved)) areas.push_back(pointerArea(m.x, m.y));
    pointerDrawn_ = visible;
    pointerX_ = m.x;
    pointerY_ = m.y;
  }

  // From inside the window system, which must not be returned to: the exit sequence
  // runs (the scheme is saved; the screen it draws on is memory) and the process ends.
  static void displayLost(void* self) {
    auto* p = static_cast<WindowPlatform*>(self);
    p->lost_ = true;
    try {
      p->failRun(1, "the connection to the display was lost");
    } catch (...) {
      // The program's close handler unwinds to its top; there is no top to go back to.
    }
    std::fflush(nullptr);
    std::_Exit(p->failureStatus());
  }

  const VeskWindowApi& api_;
  void* window_;
  Clock::time_point start_;
  Clock::duration frameInterval_;
  Clock::time_point nextFrame_{};
  std::vector<std::uint32_t> frame_;  // the picture as last sent to the module
  std::array<std::array<std::uint8_t, PLANE_BYTES>, 4> shown_{};
  std::array<std::uint32_t, 16> shownColours_{};
  int shownMode_ = -1;
  bool wholeNeeded_ = true;
  bool pointerDrawn_ = false;  // in the last frame, at (pointerX_, pointerY_)
  int pointerX_ = 0, pointerY_ = 0;
  bool lost_ = false;
  int signalPipe_[2] = {-1, -1};
  std::thread signalWaker_;
};

}  // namespace

std::unique_ptr<Platform> createWindow(std::string& error, const std::string& modulePath) {
  const VeskWindowApi* api = loadModule(modulePath, error);
  if (api == nullptr) return nullptr;
  // A driver that shows nothing is taken only when asked for by name.
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  const bool chosen = driver != nullptr && *driver != '\0';
  char why[512] = {};
  void* window = api->open(SCREEN_WIDTH, SCREEN_HEIGHT, chosen ? 1 : 0, why, sizeof why);
  if (window == nullptr) {
    error = why;
    if (!chosen && error == "no display found")
      error += ": the window needs a graphical session (DISPLAY or WAYLAND_DISPLAY); "
               "SDL_VIDEODRIVER=dummy runs it without one, showing nothing";
    return nullptr;
  }
  return std::make_unique<WindowPlatform>(*api, window);
}

}  // namespace platform
