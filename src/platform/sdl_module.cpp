// vesk-sdl.so, the window module: the only code of the program that talks to SDL2, in a
// shared module of its own so that only a run that opens a window loads SDL and the
// libraries behind it (window_module.h tells why and how).
//
// The picture goes straight into SDL's window surface, scaled by a whole factor and
// centred with black bars, and only the rectangles that changed are sent to the display
// (SDL_UpdateWindowSurfaceRects; on X11 one shared-memory image each). What the window
// system delivers becomes plain input records: the pointer in picture coordinates, BIOS
// scan and character codes for the cursor block and the control keys, typed text as
// UTF-8 for the program to turn into code page 866. The program's warps of its pointer
// move the system pointer.
// The program's headers come first: the X11 headers behind SDL_syswm.h define macros
// (KeyPress among them) that would change their meaning.
#include "platform/platform.h"
#include "platform/window_module.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kPreferredScale = 2;

struct Window {
  SDL_Window* window = nullptr;
  SDL_sem* woken = nullptr;  // what a displayless wait waits on
  int width = 0, height = 0;  // of the picture
  bool displayless = false;
  bool wholeNeeded = true;  // the surface is new or was uncovered: draw it all
};

// Xlib calls its I/O error handler without any context, so the one handler of the
// process and its context live here; the connection is gone for good once it runs.
VeskDisplayLost gLostHandler = nullptr;
void* gLostContext = nullptr;

int onXConnectionLost(Display*) {
  if (gLostHandler != nullptr) gLostHandler(gLostContext);
  return 0;  // not reached: the handler ends the process
}

void fail(char* error, int size, const char* what) {
  std::snprintf(error, static_cast<std::size_t>(size), "%s: %s", what, SDL_GetError());
}

bool isDisplayless(const char* driver) {
  return driver != nullptr && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0);
}

void* openWindow(int width, int height, int allowDisplayless, char* error, int errorSize) {
  // SIGINT and SIGTERM are the program's (they become a close request), not SDL's.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The window system's own frame buffer (on X11 shared-memory images) takes the
  // changed rectangles alone; SDL would otherwise go through a renderer, in the worst
  // case OpenGL in software, and show the whole window for every frame.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    fail(error, errorSize, "cannot start the window system");
    return nullptr;
  }
  const bool displayless = isDisplayless(SDL_GetCurrentVideoDriver());
  if (displayless && allowDisplayless == 0) {
    // SDL falls back to a window nobody can see, which would wait for ever.
    SDL_Quit();
    std::snprintf(error, static_cast<std::size_t>(errorSize), "no display found");
    return nullptr;
  }
  // Twice the size when the screen has room for it, else the picture as it is.
  int scale = kPreferredScale;
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 &&
      (usable.w < width * kPreferredScale || usable.h < height * kPreferredScale))
    scale = 1;
  SDL_Window* w = SDL_CreateWindow("vesk", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   width * scale, height * scale, SDL_WINDOW_RESIZABLE);
  if (w == nullptr) {
    fail(error, errorSize, "cannot open the window");
    SDL_Quit();
    return nullptr;
  }
  SDL_SetWindowMinimumSize(w, width, height);
  if (SDL_GetWindowSurface(w) == nullptr) {
    fail(error, errorSize, "cannot draw in the window");
    SDL_DestroyWindow(w);
    SDL_Quit();
    return nullptr;
  }
  SDL_ShowCursor(SDL_DISABLE);  // the pointer is drawn into the picture
  SDL_StartTextInput();
  // SDL's allocator, so the module needs no C++ runtime of its own.
  auto* window = static_cast<Window*>(SDL_malloc(sizeof(Window)));
  if (window == nullptr) {
    std::snprintf(error, static_cast<std::size_t>(errorSize), "out of memory");
    SDL_DestroyWindow(w);
    SDL_Quit();
    return nullptr;
  }
  *window = Window{w, SDL_CreateSemaphore(0), width, height, displayless, true};
  return window;
}

void closeWindow(void* handle) {
  auto* w = static_cast<Window*>(handle);
  gLostHandler = nullptr;
  if (w->woken != nullptr) SDL_DestroySemaphore(w->woken);
  SDL_DestroyWindow(w->window);
  SDL_free(w);
  SDL_Quit();
}

// Where the picture lies in a surface of the given size: the whole scale and the corner.
struct Placement {
  int scale, left, top;
};

Placement placement(const Window& w, const SDL_Surface& s) {
  const int scale = std::max(1, std::min(s.w / w.width, s.h / w.height));
  return {scale, std::max(0, (s.w - w.width * scale) / 2), std::max(0, (s.h - w.height * scale) / 2)};
}

// One 0xAARRGGBB colour in the surface's format; the last one is kept, as the
// picture has runs of few colours.
struct ColourMap {
  const SDL_PixelFormat* format;
  std::uint32_t lastIn = 0, lastOut = 0;
  bool any = false;
  bool native;  // the surface takes 0x??RRGGBB as it is
  explicit ColourMap(const SDL_PixelFormat* f)
      : format(f),
        native(f->format == SDL_PIXELFORMAT_ARGB8888 || f->format == SDL_PIXELFORMAT_RGB888) {}
  std::uint32_t operator()(std::uint32_t argb) {
    if (native) return argb;
    if (!any || argb != lastIn) {
      lastIn = argb;
      lastOut = SDL_MapRGB(format, static_cast<Uint8>(argb >> 16), static_cast<Uint8>(argb >> 8),
                           static_cast<Uint8>(argb));
      any = true;
    }
    return lastOut;
  }
};

std::uint8_t* surfaceRow(SDL_Surface& s, int y) {
  return static_cast<std::uint8_t*>(s.pixels) + static_cast<std::ptrdiff_t>(y) * s.pitch;
}

void putPixel(SDL_Surface& s, int x, int y, std::uint32_t value) {
  std::uint8_t* row = surfaceRow(s, y);
  switch (s.format->BytesPerPixel) {
    case 4: reinterpret_cast<std::uint32_t*>(row)[x] = value; break;
    case 2: reinterpret_cast<std::uint16_t*>(row)[x] = static_cast<std::uint16_t>(value); break;
    case 3: std::memcpy(row + 3 * x, &value, 3); break;  // little-endian: the low three bytes
    default: row[x] = static_cast<std::uint8_t>(value); break;
  }
}

// Copies one rectangle of the picture into the surface, each pixel as a scale x scale
// square; returns the surface rectangle it covers. The first surface row of each
// picture row is drawn, the others copied from it.
SDL_Rect drawRect(const Window& w, SDL_Surface& s, const Placement& at, const std::uint32_t* pixels,
                  const VeskWindowRect& r, ColourMap& map) {
  const int x0 = std::clamp(r.x, 0, w.width), x1 = std::clamp(r.x + r.width, 0, w.width);
  const int y0 = std::clamp(r.y, 0, w.height), y1 = std::clamp(r.y + r.height, 0, w.height);
  const int bytes = s.format->BytesPerPixel;
  const int left = at.left + x0 * at.scale;
  const std::size_t span = static_cast<std::size_t>((x1 - x0) * at.scale * bytes);
  for (int y = y0; y < y1; ++y) {
    const int top = at.top + y * at.scale;
    if (bytes == 4) {
      auto* out = reinterpret_cast<std::uint32_t*>(surfaceRow(s, top)) + left;
      for (int x = x0; x < x1; ++x) out = std::fill_n(out, at.scale, map(pixels[y * w.width + x]));
    } else {
      for (int x = x0; x < x1; ++x)
        for (int dx = 0; dx < at.scale; ++dx)
          putPixel(s, left + (x - x0) * at.scale + dx, top, map(pixels[y * w.width + x]));
    }
    for (int dy = 1; dy < at.scale; ++dy)
      std::memcpy(surfaceRow(s, top + dy) + left * bytes, surfaceRow(s, top) + left * bytes, span);
  }
  return SDL_Rect{left, at.top + y0 * at.scale, (x1 - x0) * at.scale, (y1 - y0) * at.scale};
}

void present(void* handle, const std::uint32_t* pixels, const VeskWindowRect* rects, int count) {
  auto* w = static_cast<Window*>(handle);
  SDL_Surface* s = SDL_GetWindowSurface(w->window);  // a new one after a resize
  if (s == nullptr || s->w < w->width || s->h < w->height) return;
  if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return;
  const Placement at = placement(*w, *s);
  ColourMap map(s->format);
  SDL_Rect changed[8];
  int n = 0;
  if (w->wholeNeeded) {
    SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
    drawRect(*w, *s, at, pixels, VeskWindowRect{0, 0, w->width, w->height}, map);
    changed[n++] = SDL_Rect{0, 0, s->w, s->h};
  } else {
    for (int i = 0; i < count && n < 8; ++i) {
      const SDL_Rect r = drawRect(*w, *s, at, pixels, rects[i], map);
      if (r.w > 0 && r.h > 0) changed[n++] = r;
    }
  }
  if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
  if (n > 0 && SDL_UpdateWindowSurfaceRects(w->window, changed, n) == 0) w->wholeNeeded = false;
}

// Without Num Lock the keypad is the cursor block, as on the PC keyboard; with it, its
// digits arrive as typed text.
SDL_Keycode keypadAsCursor(const SDL_Keysym& k) {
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

// The BIOS codes of a key the program knows by scan code; false for the printable
// keys, which come as typed text.
bool biosKey(SDL_Keycode sym, std::uint8_t& scan, std::uint8_t& ch) {
  namespace key = platform::key;
  struct Known {
    SDL_Keycode sym;
    std::uint8_t scan, ch;
  };
  static constexpr Known kKnown[] = {
      {SDLK_RETURN, key::SCAN_ENTER, key::CHAR_ENTER}, {SDLK_KP_ENTER, key::SCAN_ENTER, key::CHAR_ENTER},
      {SDLK_ESCAPE, key::SCAN_ESC, key::CHAR_ESC},     {SDLK_TAB, key::SCAN_TAB, key::CHAR_TAB},
      {SDLK_BACKSPACE, key::SCAN_BACKSPACE, key::CHAR_BACKSPACE},
      {SDLK_UP, key::SCAN_UP, 0},       {SDLK_DOWN, key::SCAN_DOWN, 0},
      {SDLK_LEFT, key::SCAN_LEFT, 0},   {SDLK_RIGHT, key::SCAN_RIGHT, 0},
      {SDLK_HOME, key::SCAN_HOME, 0},   {SDLK_END, key::SCAN_END, 0},
      {SDLK_DELETE, key::SCAN_DEL, 0},  {SDLK_PAGEUP, key::SCAN_PGUP, 0},
      {SDLK_PAGEDOWN, key::SCAN_PGDN, 0}, {SDLK_F8, key::SCAN_F8, 0},
      {SDLK_F10, key::SCAN_F10, 0},
  };
  for (const Known& k : kKnown)
    if (k.sym == sym) {
      scan = k.scan;
      ch = k.ch;
      return true;
    }
  return false;
}

// The renderer-free surface has no logical size: window pixels are mapped to the
// picture here, the bars beside it lying outside.
Placement windowPlacement(const Window& w) {
  int sw = 0, sh = 0;
  SDL_GetWindowSize(w.window, &sw, &sh);
  const int scale = std::max(1, std::min(sw / w.width, sh / w.height));
  return {scale, std::max(0, (sw - w.width * scale) / 2), std::max(0, (sh - w.height * scale) / 2)};
}

void pointerAt(const Window& w, int wx, int wy, VeskWindowEvent& out) {
  const Placement at = windowPlacement(w);
  out.x = std::clamp((wx - at.left) / at.scale, 0, w.width - 1);
  out.y = std::clamp((wy - at.top) / at.scale, 0, w.height - 1);
}

// Only while the pointer is over the window: one elsewhere on the desktop is the
// user's. The warp's own motion and the motion queued before it are dropped: the
// program has its pointer where it wants it already.
void warp(void* handle, int x, int y) {
  auto* w = static_cast<Window*>(handle);
  if (w->displayless || SDL_GetMouseFocus() != w->window) return;
  const Placement at = windowPlacement(*w);
  SDL_WarpMouseInWindow(w->window, at.left + x * at.scale + at.scale / 2, at.top + y * at.scale + at.scale / 2);
  SDL_PumpEvents();
  SDL_FlushEvent(SDL_MOUSEMOTION);
}

// One SDL event as at most one input record; false when it means nothing to the program.
bool translate(Window& w, const SDL_Event& e, VeskWindowEvent& out) {
  out = VeskWindowEvent{};
  switch (e.type) {
    case SDL_QUIT:
      out.kind = VESK_WINDOW_CLOSE;  // the close button of the only window comes this way
      return true;
    case SDL_WINDOWEVENT:
      if (e.window.event != SDL_WINDOWEVENT_EXPOSED && e.window.event != SDL_WINDOWEVENT_SIZE_CHANGED)
        return false;
      w.wholeNeeded = true;
      out.kind = VESK_WINDOW_EXPOSED;
      return true;
    case SDL_MOUSEMOTION:
      out.kind = VESK_WINDOW_MOVE;
      pointerAt(w, e.motion.x, e.motion.y, out);
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.button != SDL_BUTTON_LEFT && e.button.button != SDL_BUTTON_RIGHT) return false;
      out.kind = e.type == SDL_MOUSEBUTTONDOWN ? VESK_WINDOW_DOWN : VESK_WINDOW_UP;
      out.button = e.button.button == SDL_BUTTON_LEFT ? 0 : 1;
      pointerAt(w, e.button.x, e.button.y, out);
      return true;
    case SDL_KEYDOWN:
      out.kind = VESK_WINDOW_KEY;
      return biosKey(keypadAsCursor(e.key.keysym), out.scan, out.ch);
    case SDL_TEXTINPUT:
      out.kind = VESK_WINDOW_TEXT;
      std::snprintf(out.text, sizeof out.text, "%s", e.text.text);
      return true;
    default:
      return false;
  }
}

int takeEvents(Window& w, VeskWindowEvent* events, int capacity) {
  int n = 0;
  SDL_Event e;
  while (n < capacity && SDL_PollEvent(&e))
    if (translate(w, e, events[n])) ++n;
  return n;
}

int wait(void* handle, int timeoutMs, VeskWindowEvent* events, int capacity) {
  auto* w = static_cast<Window*>(handle);
  int n = takeEvents(*w, events, capacity);
  if (n > 0 || timeoutMs <= 0) return n;
  SDL_Event e;
  if (w->displayless) {
    // Such drivers cannot wait for an event (SDL would poll them every millisecond);
    // nothing arrives there but what the program pushes itself, so a sleep does, one
    // that wake() can end.
    if (w->woken != nullptr)
      SDL_SemWaitTimeout(w->woken, static_cast<Uint32>(timeoutMs));
    else
      SDL_Delay(static_cast<Uint32>(timeoutMs));
  } else if (SDL_WaitEventTimeout(&e, timeoutMs) != 0 && translate(*w, e, events[0])) {
    n = 1;
  }
  return n + takeEvents(*w, events + n, capacity - n);
}

int refreshRate(void* handle) {
  auto* w = static_cast<Window*>(handle);
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(w->window);
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
    return mode.refresh_rate;
  return 60;
}

int displayless(void* handle) { return static_cast<Window*>(handle)->displayless ? 1 : 0; }

// Only X11 needs telling: Xlib ends the process on a broken connection unless its
// handler does something first. SDL holds libX11 already; it is not linked here.
void onDisplayLost(void* handle, VeskDisplayLost handler, void* context) {
  auto* w = static_cast<Window*>(handle);
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(w->window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (x11 == nullptr) return;
  using SetHandler = XIOErrorHandler (*)(XIOErrorHandler);
  auto set = reinterpret_cast<SetHandler>(dlsym(x11, "XSetIOErrorHandler"));
  if (set != nullptr) {
    gLostHandler = handler;
    gLostContext = context;
    set(onXConnectionLost);
  }
  dlclose(x11);  // only drops the reference taken above
}

// From any thread: an event of no meaning to the program ends SDL's wait (SDL wakes a
// waiting thread when another one adds an event).
void wake(void* handle) {
  auto* w = static_cast<Window*>(handle);
  if (w->displayless) {
    if (w->woken != nullptr) SDL_SemPost(w->woken);
    return;
  }
  SDL_Event e{};
  e.type = SDL_USEREVENT;
  SDL_PushEvent(&e);
}

constexpr VeskWindowApi kApi = {VESK_WINDOW_ABI, openWindow, closeWindow, present, wait,
                                refreshRate, displayless, onDisplayLost, wake, warp};

}  // namespace

extern "C" __attribute__((visibility("default"))) const VeskWindowApi* vesk_window_module(void) {
  return &kApi;
}
