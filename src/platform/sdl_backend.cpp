// The window: SDL2 shows the planes scaled by whole factors with 4:3 kept, and turns
// what the window system delivers (pointer motion and buttons, keys, typed text, the
// close button) into input events. The only file of the program that includes SDL.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/cp866.h"
#include "platform/platform.h"

namespace platform {

namespace {

constexpr int kScale = 2;

class SdlPlatform final : public Platform {
 public:
  SdlPlatform() : Platform(ExtendedMemory::fromEnvironment()), start_(Clock::now()) {}

  ~SdlPlatform() override {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
  }

  bool open(std::string& error) {
    // SIGINT and SIGTERM are ours (they become a close request), not SDL's.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      error = std::string("cannot start SDL: ") + SDL_GetError();
      return false;
    }
    // The program usually ends through exit() from its close handler; the window and
    // the display connection are then given back all the same.
    static const bool quitAtExit = std::atexit(SDL_Quit) == 0;
    (void)quitAtExit;
    // Twice the size when the screen has room for it, else the picture as it is.
    int scale = kScale;
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 &&
        (usable.w < SCREEN_WIDTH * kScale || usable.h < SCREEN_HEIGHT * kScale))
      scale = 1;
    window_ = SDL_CreateWindow("vesk", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               SCREEN_WIDTH * scale, SCREEN_HEIGHT * scale, SDL_WINDOW_RESIZABLE);
    if (window_ == nullptr) {
      error = std::string("cannot open the window: ") + SDL_GetError();
      return false;
    }
    SDL_SetWindowMinimumSize(window_, SCREEN_WIDTH, SCREEN_HEIGHT);
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (renderer_ == nullptr) {
      error = std::string("cannot draw in the window: ") + SDL_GetError();
      return false;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SDL_RenderSetLogicalSize(renderer_, SCREEN_WIDTH, SCREEN_HEIGHT);
    SDL_RenderSetIntegerScale(renderer_, SDL_TRUE);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 SCREEN_WIDTH, SCREEN_HEIGHT);
    if (texture_ == nullptr) {
      error = std::string("cannot make the screen texture: ") + SDL_GetError();
      return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    displayless_ = driver != nullptr && (std::strcmp(driver, "dummy") == 0 ||
                                         std::strcmp(driver, "offscreen") == 0);
    SDL_ShowCursor(SDL_DISABLE);  // the pointer is drawn into the frame
    SDL_StartTextInput();
    frame_.resize(static_cast<std::size_t>(SCREEN_WIDTH) * SCREEN_HEIGHT);
    return true;
  }

  using Platform::setTraceSink;

 protected:
  void present() override {
    renderFrame(frame_.data());
    SDL_UpdateTexture(texture_, nullptr, frame_.data(), SCREEN_WIDTH * 4);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
    framePresented();
  }

  void waitForInput(int timeoutMs) override {
    if (frameChanged()) present();
    SDL_Event e;
    if (!waitEvent(e, timeoutMs)) return;
    translate(e);
    while (SDL_PollEvent(&e)) translate(e);
  }

  std::uint32_t nowTicks() const override {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count();
    return static_cast<std::uint32_t>(static_cast<double>(ms) * TICKS_PER_SECOND / 1000.0);
  }

  // Real time passes in the event wait, so the window keeps answering; what arrives
  // meanwhile waits in the queue for the program's next poll.
  void sleepTicks(int ticks) override {
    auto deadline = Clock::now() + std::chrono::milliseconds(
                                       static_cast<long long>(ticks * 1000.0 / TICKS_PER_SECOND));
    for (;;) {
      if (frameChanged()) present();
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now())
                      .count();
      if (left <= 0) break;
      SDL_Event e;
      if (waitEvent(e, static_cast<int>(std::min<long long>(left, 100)))) {
        translate(e);
        while (SDL_PollEvent(&e)) translate(e);
      }
    }
  }

 private:
  using Clock = std::chrono::steady_clock;

  // Drivers without a display have no way to wait for an event, and SDL would poll
  // them every millisecond; nothing can arrive there but what we push, so one sleep
  // does.
  bool waitEvent(SDL_Event& e, int timeoutMs) {
    if (!displayless_) return SDL_WaitEventTimeout(&e, timeoutMs) != 0;
    if (SDL_PollEvent(&e)) return true;
    SDL_Delay(static_cast<Uint32>(timeoutMs));
    return SDL_PollEvent(&e) != 0;
  }

  void pushMove(int x, int y) {
    InputEvent m;
    m.kind = InputEvent::Kind::MouseMove;
    // The renderer has already mapped window pixels to the logical 640 x 480 screen;
    // the bars beside the picture lie outside it.
    m.x = std::clamp(x, 0, SCREEN_WIDTH - 1);
    m.y = std::clamp(y, 0, SCREEN_HEIGHT - 1);
    pushEvent(m);
  }

  void pushKey(std::uint8_t scan, std::uint8_t ch) {
    InputEvent k;
    k.kind = InputEvent::Kind::Key;
    k.key = KeyPress{scan, ch};
    pushEvent(k);
  }

  // Without Num Lock the keypad is the cursor block, as on the PC keyboard; with it,
  // its digits arrive as typed text.
  static SDL_Keycode keypadAsCursor(const SDL_Keysym& k) {
    if (k.mod & KMOD_NUM) return k.sym;
    switch (k.sym) {
      case SDLK_KP_8: return SDLK_UP;
      case SDLK_KP_2: return SDLK_DOWN;
      case SDLK_KP_4: return SDLK_LEFT;
      case SDLK_KP_6: return SDLK_RIGHT;
      case SDLK_KP_7: return SDLK_HOME;
      case SDLK_KP_1: return SDLK_END;
      case SDLK_KP_9: return SDLK_PAGEUP;
      case SDLK_KP_3: return SDLK_PAGEDOWN;
      case SDLK_KP_PERIOD: return SDLK_DELETE;
      default: return k.sym;
    }
  }

  void translate(const SDL_Event& e) {
    switch (e.type) {
      case SDL_QUIT: {
        InputEvent c;
        c.kind = InputEvent::Kind::Close;
        pushEvent(c);
        break;
      }
      case SDL_WINDOWEVENT:
        // The close button comes as SDL_QUIT as well (the only window closes).
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                   e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          markDirty();
        }
        break;
      case SDL_MOUSEMOTION:
        pushMove(e.motion.x, e.motion.y);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        if (e.button.button != SDL_BUTTON_LEFT && e.button.button != SDL_BUTTON_RIGHT) break;
        pushMove(e.button.x, e.button.y);
        InputEvent b;
        b.kind = e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Kind::MouseDown
                                               : InputEvent::Kind::MouseUp;
        b.button = e.button.button == SDL_BUTTON_LEFT ? MouseButton::Left : MouseButton::Right;
        pushEvent(b);
        break;
      }
      case SDL_KEYDOWN:
        switch (keypadAsCursor(e.key.keysym)) {
          case SDLK_RETURN:
          case SDLK_KP_ENTER: pushKey(key::SCAN_ENTER, key::CHAR_ENTER); break;
          case SDLK_ESCAPE: pushKey(key::SCAN_ESC, key::CHAR_ESC); break;
          case SDLK_TAB: pushKey(key::SCAN_TAB, key::CHAR_TAB); break;
          case SDLK_BACKSPACE: pushKey(key::SCAN_BACKSPACE, key::CHAR_BACKSPACE); break;
          case SDLK_UP: pushKey(key::SCAN_UP, 0); break;
          case SDLK_DOWN: pushKey(key::SCAN_DOWN, 0); break;
          case SDLK_LEFT: pushKey(key::SCAN_LEFT, 0); break;
          case SDLK_RIGHT: pushKey(key::SCAN_RIGHT, 0); break;
          case SDLK_HOME: pushKey(key::SCAN_HOME, 0); break;
          case SDLK_END: pushKey(key::SCAN_END, 0); break;
          case SDLK_DELETE: pushKey(key::SCAN_DEL, 0); break;
          case SDLK_PAGEUP: pushKey(key::SCAN_PGUP, 0); break;
          case SDLK_PAGEDOWN: pushKey(key::SCAN_PGDN, 0); break;
          case SDLK_F8: pushKey(key::SCAN_F8, 0); break;
          case SDLK_F10: pushKey(key::SCAN_F10, 0); break;
          default: break;  // printable keys arrive as typed text
        }
        break;
      case SDL_TEXTINPUT: {
        // Typed text in the user's keyboard layout, Cyrillic included; characters the
        // code page lacks are dropped.
        std::string_view text(e.text.text);
        std::size_t i = 0;
        while (i < text.size()) {
          char32_t cp = cp866::detail::decodeUtf8(text, i);
          int b = cp == 0xFFFFFFFFu ? -1 : cp866::fromUnicode(cp);
          if (b >= 32 && b != 127) pushKey(0, static_cast<std::uint8_t>(b));
        }
        break;
      }
      default:
        break;
    }
  }

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  std::vector<std::uint32_t> frame_;
  Clock::time_point start_;
  bool displayless_ = false;
};

}  // namespace

std::unique_ptr<Platform> createSdl(std::string& error,
                                    std::function<void(std::string_view)> traceSink) {
  auto p = std::make_unique<SdlPlatform>();
  if (!p->open(error)) return nullptr;
  if (traceSink) p->setTraceSink(std::move(traceSink));
  return p;
}

}  // namespace platform
