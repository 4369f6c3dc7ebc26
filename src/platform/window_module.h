// The seam between vesk and its window module, vesk-sdl.so.
//
// The window system (SDL2 and the 50-odd libraries it brings along) is loaded only when
// a window opens, so the batch commands and the headless runs never pay for it. The
// module is loaded with dlopen() and handed over as one table of plain C functions:
// nothing of the program's classes crosses the seam, only the pixels of the frame going
// out and simple input records coming back. The module knows the window system; the
// program side (window_platform.cpp) knows the machine and decides when to draw.
//
// The table carries its layout version; a module built from other sources is refused.
#pragma once

#include <cstdint>

extern "C" {

// Bumped whenever anything below changes.
inline constexpr int VESK_WINDOW_ABI = 3;
inline constexpr const char* VESK_WINDOW_ENTRY = "vesk_window_module";

enum VeskWindowEventKind : int {
  VESK_WINDOW_MOVE = 1,  // pointer at (x, y) of the 640 x 480 picture
  VESK_WINDOW_DOWN,      // `button` pressed at (x, y)
  VESK_WINDOW_UP,        // `button` released at (x, y)
  VESK_WINDOW_KEY,       // a key the BIOS would report: `scan` and `ch`
  VESK_WINDOW_TEXT,      // typed text, UTF-8 in `text`
  VESK_WINDOW_EXPOSED,   // the picture must be shown again whole (uncovered, resized)
  VESK_WINDOW_CLOSE,     // the close button, or the display asked the program to end
};

struct VeskWindowEvent {
  int kind;
  int x, y;
  int button;  // 0 left, 1 right
  std::uint8_t scan, ch;
  char text[32];  // NUL-terminated
};

struct VeskWindowRect {
  int x, y, width, height;
};

// Called, at most once, when the connection to the display breaks; it must not return
// into the window system (the program saves what it must and ends).
typedef void (*VeskDisplayLost)(void* context);

struct VeskWindowApi {
  int abi;
  // Opens a window for a `width` x `height` picture. With `allowDisplayless` 0 a
  // window system that shows nothing (SDL's dummy and off-screen drivers) is refused as
  // "no display". Null with a message in `error` on failure.
  void* (*open)(int width, int height, int allowDisplayless, char* error, int errorSize);
  void (*close)(void* window);
  // Shows the given rectangles of the picture (`pixels`: width x height 0xAARRGGBB).
  void (*present)(void* window, const std::uint32_t* pixels, const VeskWindowRect* rects,
                  int count);
  // Waits up to `timeoutMs` for input and takes what has arrived: at most `capacity`
  // events, their number returned.
  int (*wait)(void* window, int timeoutMs, VeskWindowEvent* events, int capacity);
  // Frames a second the display shows (60 when it does not say).
  int (*refreshRate)(void* window);
  // Whether nothing real waits behind the window (dummy and off-screen drivers).
  int (*displayless)(void* window);
  void (*onDisplayLost)(void* window, VeskDisplayLost handler, void* context);
  // Ends a `wait` early; may be called from any thread.
  void (*wake)(void* window);
  // Moves the system pointer to (x, y) of the picture while it is over the window;
  // the moves it made before are dropped, as they lead elsewhere.
  void (*warp)(void* window, int x, int y);
};

typedef const VeskWindowApi* (*VeskWindowEntry)(void);
}
