// vesk in a real window on an X server of its own, driven as a person drives it: an
// Xvfb started on a free display, vesk started in it with the x11 video driver, input
// injected through XTEST (pointer motion, buttons, keys), and the window's pixels read
// back (XGetImage) and scaled back to the 640 x 480 picture. Used by the real-window
// tests and the latency benchmark.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

typedef struct _XDisplay Display;

namespace test_support {

using Clock = std::chrono::steady_clock;

// An Xvfb of its own (1280 x 1024, 24 bits, so vesk's window opens at twice the size),
// ended with the object.
class XServer {
 public:
  XServer();
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  bool ok() const { return display_ != nullptr; }
  const std::string& error() const { return error_; }
  const std::string& name() const { return name_; }  // ":N"
  Display* display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string name_, error_;
  Display* display_ = nullptr;
};

// The picture as the window shows it: 640 x 480 0xRRGGBB, and where the system pointer
// is on it (-1 when it is off the picture).
struct WindowPicture {
  std::vector<std::uint32_t> rgb;
  int pointerX = -1, pointerY = -1;
};

// vesk running in `server`'s display in `workDirectory`, until it ends or the object
// goes (then it is ended with SIGKILL).
class VeskInWindow {
 public:
  VeskInWindow(XServer& server, const std::filesystem::path& workDirectory, const std::string& executable,
               const std::vector<std::string>& arguments = {});
  ~VeskInWindow();
  VeskInWindow(const VeskInWindow&) = delete;
  VeskInWindow& operator=(const VeskInWindow&) = delete;

  // Until the window is mapped and has the input focus; false with error() after
  // `timeout`.
  bool waitForWindow(std::chrono::milliseconds timeout);
  const std::string& error() const { return error_; }
  pid_t pid() const { return pid_; }

  bool grab(WindowPicture& out);
  // One rectangle of the picture (0xRRGGBB, row by row), read alone: quick enough to
  // watch for the frame that shows an input.
  bool grabArea(int x, int y, int width, int height, std::vector<std::uint32_t>& out);
  // Where the system pointer is, in picture pixels.
  bool pointer(int& x, int& y);

  // The pointer to the middle of picture pixel (x, y) in one jump.
  void moveTo(int x, int y);
  void button(int which, bool down);  // 1 left, 3 right
  // An X key symbol pressed or released (Shift with it where the keyboard needs it).
  bool key(unsigned long keysym, bool down);
  // A character typed: pressed and released.
  bool typeCharacter(char32_t c);
  void flush();

  // Until vesk ends; its exit status, or -1 after `timeout` (it is then killed).
  int waitForExit(std::chrono::milliseconds timeout);

 private:
  bool findWindow();
  unsigned keycodeFor(unsigned long keysym, bool& shift);

  XServer& server_;
  pid_t pid_ = -1;
  unsigned long window_ = 0;
  int left_ = 0, top_ = 0, scale_ = 1;  // the picture inside the window
  int rootX_ = 0, rootY_ = 0;           // the window on the screen
  int width_ = 0, height_ = 0;
  std::string error_;
};

// The X key symbol of a script key name (Enter, Esc, PgUp, F10, ...); 0 for none.
unsigned long keysymOf(const std::string& scriptKeyName);

}  // namespace test_support
