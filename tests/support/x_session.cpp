// The X server, vesk's window in it, the injected input and the pixels read back.
#include "support/x_session.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <thread>

// Starts a private Xvfb server, runs vesk in it, plays the user through XTEST and reads the
// window's pixels back. XServer owns the server process and the connection that VeskInWindow works
// through, so it must outlive the window object. waitForWindow has to succeed before input or
// grabbing: it finds the window and sets the scale and margins that convert between window pixels
// and the 640 by 480 picture. Failures to start are left in error_, and a pid_ of -1 means there
// is no child left to signal or wait for.
extern char** environ;

namespace test_support {

namespace {

// A window that vanishes between two requests is no reason to end the test process.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The environment of this process with `changes` ("NAME=value") put over it.
std::vector<std::string> environmentWith(const std::vector<std::string>& changes) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    // The '=' is part of the comparison, so a change to DISPLAY replaces only DISPLAY and not a
    // variable whose name merely begins that way.
    const bool replaced = std::any_of(changes.begin(), changes.end(),
                                      [&](const std::string& c) { return c.rfind(name + "=", 0) == 0; });
    if (!replaced) env.push_back(entry);
  }
  env.insert(env.end(), changes.begin(), changes.end());
  return env;
}

// The result points into the strings themselves, so they must stay alive and unchanged until the
// spawn call is over. The closing null is how posix_spawn finds the end of the list.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

XServer::XServer() {
  int fds[2];
  if (pipe(fds) != 0) {
    error_ = "no pipe";
    return;
  }
  // Xvfb picks a free display itself and writes its number on the descriptor.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Puts the pipe's write end on descriptor 3, the number passed after -displayfd below.
  posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> args = {"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"};
  auto argv = pointers(args);
  const int spawned = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's copy of the write end closed, a server that dies early shows as end of file
  // instead of holding the loop below until its time-out.
  close(fds[1]);
  if (spawned != 0) {
    pid_ = -1;
    close(fds[0]);
    error_ = "cannot start Xvfb";
    return;
  }
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  // The number may come in pieces, so reading goes on to the newline. The 30 seconds apply to each
  // wait, not to the whole loop.
  while (number.find('\n') == std::string::npos && poll(&p, 1, 30000) > 0) {
    char buf[16];
    const ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    number.append(buf, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  if (number.find('\n') == std::string::npos) {
    error_ = "Xvfb did not start";
    return;
  }
  // "99" and a newline become the display name ":99".
  name_ = ":" + number.substr(0, number.find('\n'));
  // Xlib's default handler would end the process on a protocol error. The handler is set for the
  // whole process, not only for this display.
  XSetErrorHandler(ignoreXError);
  display_ = XOpenDisplay(name_.c_str());
  int event = 0, error = 0, major = 0, minor = 0;
  if (display_ == nullptr || !XTestQueryExtension(display_, &event, &error, &major, &minor)) {
    error_ = "cannot use the X server " + name_ + " with XTEST";
    if (display_ != nullptr) XCloseDisplay(display_);
    display_ = nullptr;
    return;
  }
  // A key held a little long on a loaded machine must not type itself twice.
  XAutoRepeatOff(display_);
  // Waits until the server has handled the request, so repeat is off before any key is sent.
  XSync(display_, False);
}

XServer::~XServer() {
  // The connection is closed before the server is ended, since Xlib treats a lost connection as
  // fatal to the process.
  if (display_ != nullptr) XCloseDisplay(display_);
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

VeskInWindow::VeskInWindow(XServer& server, const std::filesystem::path& workDirectory,
                           const std::string& executable, const std::vector<std::string>& arguments)
    : server_(server) {
  // The sanitizers' leak check would count the X libraries' lasting caches.
  std::vector<std::string> env = environmentWith(
      {"DISPLAY=" + server.name(), "SDL_VIDEODRIVER=x11", "ASAN_OPTIONS=detect_leaks=0"});
  // env and args have to stay in scope up to the spawn, as these lists only point into them.
  auto envp = pointers(env);
  std::vector<std::string> args = {executable};
  args.insert(args.end(), arguments.begin(), arguments.end());
  auto argv = pointers(args);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, workDirectory.c_str());
  const std::string log = (workDirectory / "vesk.log").string();
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Standard error joins standard output in vesk.log; this must follow the action that opens the
  // log on descriptor 1.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  if (posix_spawn(&pid_, executable.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
    pid_ = -1;
    error_ = "cannot start " + executable;
  }
  posix_spawn_file_actions_destroy(&actions);
}

VeskInWindow::~VeskInWindow() {
  if (pid_ > 0) {
    // SIGKILL cannot be caught, so the wait after it does not hang on a program that is stuck.
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

// Looks through the direct children of the root window for a visible one titled "vesk", then works
// out its geometry. Returning false leaves window_ at 0, so the caller can simply try again.
bool VeskInWindow::findWindow() {
  Display* d = server_.display();
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return false;
  for (unsigned i = 0; i < count && window_ == 0; ++i) {
    char* name = nullptr;
    XWindowAttributes a{};
    if (XFetchName(d, children[i], &name) && name != nullptr && std::strcmp(name, "vesk") == 0 &&
        XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable) {
      window_ = children[i];
      width_ = a.width;
      height_ = a.height;
    }
    if (name != nullptr) XFree(name);
  }
  if (children != nullptr) XFree(children);
  if (window_ == 0) return false;
  Window child = 0;
  // The window's origin in root coordinates, needed because moveTo sends positions relative to the
  // root.
  XTranslateCoordinates(d, window_, DefaultRootWindow(d), 0, 0, &rootX_, &rootY_, &child);
  // The largest whole scale that fits, with the picture centred. A window of 1280 by 1024 gives
  // scale 2, left_ 0 and top_ (1024 - 960) / 2 = 32.
  scale_ = std::max(1, std::min(width_ / 640, height_ / 480));
  left_ = (width_ - 640 * scale_) / 2;
  top_ = (height_ - 480 * scale_) / 2;
  return true;
}

bool VeskInWindow::waitForWindow(std::chrono::milliseconds timeout) {
  const auto end = Clock::now() + timeout;
  Display* d = server_.display();
  while (Clock::now() < end) {
    // With WNOHANG, 0 means still running. Any other result means the child is gone and perhaps
    // already reaped, so pid_ is dropped to keep the destructor from signalling a reused number.
    if (pid_ <= 0 || waitpid(pid_, nullptr, WNOHANG) != 0) {
      error_ = "vesk ended before its window opened";
      pid_ = -1;
      return false;
    }
    // A window found in an earlier round is kept; only the focus is tried again.
    if (window_ != 0 || findWindow()) {
      // As a window manager would: the new window gets the keyboard.
      XSetInputFocus(d, window_, RevertToPointerRoot, CurrentTime);
      XSync(d, False);
      Window focus = 0;
      int revert = 0;
      // Setting the focus can fail without a sign here, as X errors are ignored, so it is read
      // back and counts only once the window really has it.
      XGetInputFocus(d, &focus, &revert);
      if (focus == window_) return true;
    }
    sleepMs(20);
  }
  error_ = "no vesk window within the time-out";
  return false;
}

bool VeskInWindow::grab(WindowPicture& out) {
  Display* d = server_.display();
  XImage* image = XGetImage(d, window_, 0, 0, static_cast<unsigned>(width_), static_cast<unsigned>(height_),
                            AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  out.rgb.assign(640 * 480, 0);
  // For this common layout the pixel is copied straight from the image memory, which avoids an
  // XGetPixel call for each of the 307,200 pixels.
  const bool direct = image->bits_per_pixel == 32 && image->red_mask == 0xFF0000 && image->blue_mask == 0xFF;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      // One sample per picture pixel, taken at the top left corner of its scale_ by scale_ block.
      const int wx = left_ + x * scale_, wy = top_ + y * scale_;
      std::uint32_t v = 0;
      if (direct) {
        std::memcpy(&v, image->data + static_cast<std::ptrdiff_t>(wy) * image->bytes_per_line + wx * 4, 4);
      } else {
        v = static_cast<std::uint32_t>(XGetPixel(image, wx, wy));
      }
      out.rgb[static_cast<std::size_t>(y * 640 + x)] = v & 0xFFFFFFu;
    }
  XDestroyImage(image);
  // A pointer outside the picture is reported as -1, -1.
  if (!pointer(out.pointerX, out.pointerY)) out.pointerX = out.pointerY = -1;
  return true;
}

bool VeskInWindow::grabArea(int x, int y, int width, int height, std::vector<std::uint32_t>& out) {
  // Fetches only the wanted part of the window. The image starts at that part's corner, so the
  // loops below add no margins.
  XImage* image = XGetImage(server_.display(), window_, left_ + x * scale_, top_ + y * scale_,
                            static_cast<unsigned>(width * scale_), static_cast<unsigned>(height * scale_), AllPlanes,
                            ZPixmap);
  if (image == nullptr) return false;
  out.resize(static_cast<std::size_t>(width * height));
  for (int row = 0; row < height; ++row)
    for (int col = 0; col < width; ++col)
      out[static_cast<std::size_t>(row * width + col)] =
          static_cast<std::uint32_t>(XGetPixel(image, col * scale_, row * scale_)) & 0xFFFFFFu;
  XDestroyImage(image);
  return true;
}

bool VeskInWindow::pointer(int& x, int& y) {
  Window root = 0, child = 0;
  int rx = 0, ry = 0, wx = 0, wy = 0;
  unsigned mask = 0;
  if (!XQueryPointer(server_.display(), window_, &root, &child, &rx, &ry, &wx, &wy, &mask)) return false;
  x = (wx - left_) / scale_;
  y = (wy - top_) / scale_;
  // The margins are checked on wx and wy because division rounds toward zero: at scale 2, one
  // pixel left of the picture gives -1 / 2 = 0, which would pass for column 0.
  return wx >= left_ && wy >= top_ && x < 640 && y < 480;
}

void VeskInWindow::moveTo(int x, int y) {
  Display* d = server_.display();
  // Aims at the middle of the scaled block, so that pointer() gives the same coordinates back. At
  // scale 2 with top_ 32, y = 100 lands on window row 32 + 200 + 1 = 233, and (233 - 32) / 2 =
  // 100.
  XTestFakeMotionEvent(d, DefaultScreen(d), rootX_ + left_ + x * scale_ + scale_ / 2,
                       rootY_ + top_ + y * scale_ + scale_ / 2, CurrentTime);
  XFlush(d);
}

void VeskInWindow::button(int which, bool down) {
  XTestFakeButtonEvent(server_.display(), static_cast<unsigned>(which), down ? True : False, CurrentTime);
  XFlush(server_.display());
}

unsigned VeskInWindow::keycodeFor(unsigned long keysym, bool& shift) {
  Display* d = server_.display();
  shift = false;
  KeyCode code = XKeysymToKeycode(d, keysym);
  if (code == 0) {
    // A character the keyboard lacks (a Cyrillic letter on the server's Latin map):
    // put it on a key with nothing on it, as a second layout would.
    int low = 0, high = 0, perCode = 0;
    XDisplayKeycodes(d, &low, &high);
    KeySym* map = XGetKeyboardMapping(d, static_cast<KeyCode>(low), high - low + 1, &perCode);
    // Searches from the highest keycode down for a key with no symbol at any level, so no key in
    // use is changed.
    for (int k = high; k >= low && code == 0; --k) {
      bool empty = true;
      for (int i = 0; i < perCode; ++i) empty = empty && map[(k - low) * perCode + i] == NoSymbol;
      if (empty) code = static_cast<KeyCode>(k);
    }
    if (map != nullptr) XFree(map);
    if (code == 0) return 0;
    // The same symbol at both levels makes the key give this character with or without Shift.
    KeySym both[2] = {keysym, keysym};
    XChangeKeyboardMapping(d, code, 2, both, 1);
    XSync(d, False);
    return code;
  }
  // Shift is wanted only if the symbol sits on the second level alone: true for 'A' on the usual
  // letter key, false for 'a'.
  shift = XkbKeycodeToKeysym(d, code, 0, 0) != keysym && XkbKeycodeToKeysym(d, code, 0, 1) == keysym;
  return code;
}

bool VeskInWindow::key(unsigned long keysym, bool down) {
  bool shift = false;
  const unsigned code = keycodeFor(keysym, shift);
  if (code == 0) return false;
  Display* d = server_.display();
  const unsigned shiftCode = XKeysymToKeycode(d, XK_Shift_L);
  // Shift goes down before the key and comes up after it, so each press needs its matching release
  // or Shift stays held.
  if (shift && down) XTestFakeKeyEvent(d, shiftCode, True, CurrentTime);
  XTestFakeKeyEvent(d, code, down ? True : False, CurrentTime);
  if (shift && !down) XTestFakeKeyEvent(d, shiftCode, False, CurrentTime);
  XFlush(d);
  return true;
}

bool VeskInWindow::typeCharacter(char32_t c) {
  // Printable Latin-1 characters are their own keysyms; others are the code point with 0x1000000
  // added, so U+0416 becomes 0x1000416.
  const unsigned long keysym = (c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF) ? c : 0x1000000UL | c;
  if (!key(keysym, true)) return false;
  sleepMs(10);
  return key(keysym, false);
}

void VeskInWindow::flush() { XFlush(server_.display()); }

// Gives the exit status, or 128 plus the signal number (137 for SIGKILL). A result of -1 means the
// time ran out or there was no child to wait for.
int VeskInWindow::waitForExit(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return -1;
  const auto end = Clock::now() + timeout;
  int status = 0;
  while (Clock::now() < end) {
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      // The child is reaped now, so the destructor must not signal its number.
      pid_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    sleepMs(20);
  }
  return -1;
}

unsigned long keysymOf(const std::string& name) {
  struct Named {
    const char* name;
    unsigned long keysym;
  };
  static constexpr Named kKeys[] = {
      {"Enter", XK_Return}, {"Esc", XK_Escape}, {"Tab", XK_Tab},     {"Backspace", XK_BackSpace},
      {"Del", XK_Delete},   {"Up", XK_Up},      {"Down", XK_Down},   {"Left", XK_Left},
      {"Right", XK_Right},  {"Home", XK_Home},  {"End", XK_End},     {"PgUp", XK_Prior},
      {"PgDn", XK_Next},    {"F8", XK_F8},      {"F10", XK_F10},
  };
  for (const Named& k : kKeys)
    if (name == k.name) return k.keysym;
  // 0 is X's NoSymbol and marks an unknown name.
  return 0;
}

}  // namespace test_support
