// The one door between the program and the machine.
//
// Everything the old program got from its PC — the VGA planes and palette, the mouse
// driver, the BIOS keyboard and clock, extended memory — is offered here, and nowhere
// else: only the backends (sdl_backend.cpp, headless_backend.cpp) talk to SDL, the
// terminal or the script file. The rest of the program holds a `Platform&` and
// cannot reach the machine any other way.
//
// Input flows through one door, pushEvent(). The SDL backend pushes what the window
// system delivers; the headless backend pushes the lines of a script. Events are applied
// to the mouse and keyboard state one at a time, when the program polls, so a click is
// seen as a press and then a release, as a person makes it.
//
// Every query answers at once, from the state as of the last event applied. The next
// event is applied only after several polls since the last one (more while typed keys
// are still unread), so a screen that asks for the pointer, then the buttons, then the
// keys sees each event in all of its queries. The one wait is in step(): after those
// polls, with nothing queued, the program presents the frame and sleeps until the next
// event, a frame held back to the display's pace, or, while a button is held, the next
// clock tick, so that screens can repeat what a held button does. The headless backend
// only moves its virtual clock there.
//
// The program's pointer is the system pointer: the program's warps, and the moves its
// ranges cut short, are handed to the backend, which moves the real pointer there.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr int SCREEN_WIDTH = 640;
inline constexpr int SCREEN_HEIGHT = 480;
inline constexpr int BYTES_PER_ROW = 80;                          // 8 pixels a byte
inline constexpr int PLANE_BYTES = BYTES_PER_ROW * SCREEN_HEIGHT;  // one bit plane
inline constexpr int TEXT_PAGE_BYTES = 4000;                       // 80 x 25 cells + attributes
inline constexpr int VIDEO_MODE_GRAPHICS = 18;                     // 640 x 480 x 16
inline constexpr int VIDEO_MODE_TEXT = 3;                          // 80 x 25 text
inline constexpr double TICKS_PER_SECOND = 18.2;
inline constexpr int POINTER_WIDTH = 11;   // the arrow drawn over the frame
inline constexpr int POINTER_HEIGHT = 16;

// Scan codes and character codes of the keys the program knows (BIOS style).
namespace key {
inline constexpr std::uint8_t SCAN_UP = 0x48, SCAN_DOWN = 0x50, SCAN_LEFT = 0x4B,
                              SCAN_RIGHT = 0x4D, SCAN_HOME = 0x47, SCAN_END = 0x4F,
                              SCAN_DEL = 0x53, SCAN_PGUP = 0x49, SCAN_PGDN = 0x51,
                              SCAN_F10 = 0x44, SCAN_F8 = 0x42;
inline constexpr std::uint8_t CHAR_ENTER = 13, CHAR_ESC = 27, CHAR_TAB = 9, CHAR_BACKSPACE = 8,
                              CHAR_BLANK = 32;
// Scan codes that come with the ordinary keys above.
inline constexpr std::uint8_t SCAN_ENTER = 0x1C, SCAN_ESC = 0x01, SCAN_TAB = 0x0F,
                              SCAN_BACKSPACE = 0x0E;
}  // namespace key

// A key as the BIOS reports it: an extended key has character code 0 and its scan code;
// an ordinary key has its code-page-866 character code (the scan code may be 0).
struct KeyPress {
  std::uint8_t scan = 0;
  std::uint8_t ch = 0;
};

enum class MouseButton : int { Left = 0, Right = 1 };

struct MouseState {
  int buttons = 0;  // bit 0 left, bit 1 right
  int x = 0;        // 0..639
  int y = 0;        // 0..479
};

// Presses or releases of one button since the last query of the same kind.
struct ButtonCount {
  int count = 0;
  int x = 0;  // position of the last one
  int y = 0;
};

struct InputEvent {
  enum class Kind {
    MouseMove,   // pointer to (x, y), confined to the current ranges
    MouseDown,   // button pressed at the current position
    MouseUp,     // button released
    Key,         // key into the type-ahead buffer
    Wait,        // `ticks` clock ticks pass (virtual time in the headless backend)
    Snapshot,    // headless only: write the screen as `name`.png
    Close,       // the window's close button, SIGINT, SIGTERM, or the end of a script
  };
  Kind kind = Kind::MouseMove;
  int x = 0;
  int y = 0;
  MouseButton button = MouseButton::Left;
  KeyPress key{};
  int ticks = 0;
  std::string name;
  // A press or release that carries the pointer position of its own (x, y): the click
  // is judged there, whatever moves were or were not seen before it.
  bool positioned = false;
};

// Handle-based extended-memory blocks with the conventions the program was written
// for: an error argument that is 0 on success, handle 0 = no block, lengths rounded
// down to even, 32-bit offsets, blocks larger than 64 KB.
//
// The total capacity is VESK_XMS_KB kilobytes (default 16384); VESK_XMS_KB=none makes
// the driver absent. Tests use it to make an allocation fail.
class ExtendedMemory {
 public:
  explicit ExtendedMemory(long capacityKb, bool present);
  static ExtendedMemory fromEnvironment();
  // The capacity a VESK_XMS_KB value asks for: null or empty gives the default, "none"
  // no driver, a decimal number of kilobytes that many; anything else the default.
  static ExtendedMemory fromSetting(const char* value);
  static constexpr long DEFAULT_CAPACITY_KB = 16384;

  int init() const;  // 0 when present, 128 when absent
  void allocate(int sizeKb, std::uint16_t& handle, int& error);
  void free(std::uint16_t& handle, int& error);
  void store(const void* memory, std::uint16_t handle, std::uint32_t offset, std::uint32_t length,
             int& error);
  void fetch(void* memory, std::uint16_t handle, std::uint32_t offset, std::uint32_t length,
             int& error);

  bool present() const { return present_; }
  long capacityKb() const { return capacityKb_; }
  long usedKb() const { return usedKb_; }
  int blockCount() const;

 private:
  struct Block {
    std::vector<std::uint8_t> bytes;
    int sizeKb = 0;
  };
  // The bytes of a transfer of `length` (already even) at `offset`, or null with the
  // driver's error when the request is refused.
  std::uint8_t* transferArea(std::uint16_t handle, std::uint32_t offset, std::uint32_t length,
                             int& error);

  long capacityKb_;
  bool present_;
  long usedKb_ = 0;
  std::vector<std::unique_ptr<Block>> blocks_;  // index = handle - 1
};

// Error codes reported through the error argument (driver style).
namespace xms_error {
inline constexpr int NOT_PRESENT = 0x80;
inline constexpr int OUT_OF_MEMORY = 0xA0;
inline constexpr int BAD_HANDLE = 0xA2;
inline constexpr int BAD_RANGE = 0xA7;
}  // namespace xms_error

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
};

class Platform {
 public:
  virtual ~Platform();

  // ---- video -------------------------------------------------------------------
  // Bit plane p (0..3): 80 bytes a row, 480 rows, most significant bit leftmost.
  // Whoever writes into a plane calls markDirty() afterwards.
  std::uint8_t* plane(int p) { return planes_[static_cast<std::size_t>(p)].data(); }
  const std::uint8_t* plane(int p) const { return planes_[static_cast<std::size_t>(p)].data(); }
  void markDirty() { dirty_ = true; }
  // Shows the frame now if anything changed, without waiting for input (polls do this
  // by themselves when they find nothing new).
  void refresh() {
    if (frameChanged()) present();
  }

  // 18 clears the planes; 3 shows a black window (the text page is kept, not drawn).
  // Either loads the default palette, as the BIOS does.
  void setVideoMode(int mode);
  int videoMode() const { return videoMode_; }
  void setDacColour(int reg, int red, int green, int blue);  // 6-bit components
  void setPaletteRegister(int colourIndex, int dacRegister);
  void restoreStandardPalette();
  Rgb colour(int colourIndex) const;  // 8-bit RGB of a colour index as now set
  void saveTextScreen(std::uint8_t* buffer4000) const;
  void restoreTextScreen(const std::uint8_t* buffer4000);

  // The picture as 640 x 480 0xFFRRGGBB pixels, without the mouse pointer.
  void renderRgb(std::uint32_t* pixels) const;
  // Colour index 0..15 of one pixel.
  int pixel(int x, int y) const;
  // The colour indices of pixel row `row`, two pixels a byte, the left one in the high
  // nibble (320 bytes); all 0 outside graphics mode.
  void packedIndexRow(int row, std::uint8_t* out) const;
  // The frame as the user sees it: renderRgb() with the pointer on top when shown.
  void renderFrame(std::uint32_t* pixels) const;
  // The same for one rectangle only (clipped to the screen); the other pixels of the
  // 640 x 480 buffer are left as they are.
  void renderFrameArea(std::uint32_t* pixels, int x, int y, int width, int height) const;

  // ---- the input door ----------------------------------------------------------
  void pushEvent(const InputEvent& event);

  // ---- mouse driver --------------------------------------------------------------
  int mouseReset();  // number of buttons, 0 when there is no mouse
  void mouseShow();
  void mouseHide();
  MouseState mouseState();
  ButtonCount mousePresses(MouseButton button);
  ButtonCount mouseReleases(MouseButton button);
  void mouseSetPosition(int x, int y);
  void mouseSetXRange(int minX, int maxX);
  void mouseSetYRange(int minY, int maxY);
  bool mouseVisible() const { return mousePresent_ && pointerShown_ > 0; }
  // Whether there is a mouse at all (yes unless told otherwise; VESK_MOUSE=none at start
  // says no). Without one mouseReset() gives 0, no pointer is drawn and the pointer and
  // button events of the backends are dropped, so the buttons never read as down.
  void setMousePresent(bool present) { mousePresent_ = present; }
  bool mousePresent() const { return mousePresent_; }
  // The mouse state as it stands, without applying a queued event as mouseState() does.
  MouseState mouseStateNow() const { return mouse_; }

  // ---- keyboard --------------------------------------------------------------------
  KeyPress readKey();            // waits
  bool pollKey(KeyPress& key);   // does not wait (beyond the idle sleep); false when none
  void flushKeyboard();

  // ---- clock -------------------------------------------------------------------------
  std::uint32_t ticks() const;   // 18.2 per second since start
  void delayTicks(int ticks);

  // ---- extended memory ---------------------------------------------------------------
  ExtendedMemory& xms() { return xms_; }

  // ---- life cycle --------------------------------------------------------------------
  // The exit path to run when the user closes the window, or on SIGINT or SIGTERM, or
  // when a script is used up. The program installs one that saves the current scheme
  // and ends the process; without one the process ends with status 0 (or the failure
  // status below). From the request on, the mouse buttons read as released: nobody is
  // left to let them go, and the exit path waits for that.
  void setCloseHandler(std::function<void()> handler);
  bool closeRequested() const { return closeRequested_; }
  // A run that cannot go on as asked (its trace or a snapshot cannot be written) is
  // closed with a message; the status the process is to end with, 0 while none.
  int failureStatus() const { return failureStatus_; }
  // From now on SIGINT and SIGTERM become a close request seen by the next poll
  // (createPlatform does this; tests that make their own platform need not).
  static void installSignalHandlers();
  // From now on such a signal also writes a byte to `fd` (non-blocking; -1: no more).
  static void wakeOnSignal(int fd);

  // ---- trace (--trace, or the sink of createHeadless; no-ops otherwise) -----------------
  bool tracing() const { return trace_ != nullptr || traceFile_ != nullptr; }
  // One text drawn: operation name, x (column or pixel), y (row or pixel), font name,
  // colour byte, the text in code page 866 (written as UTF-8).
  void traceText(std::string_view op, int x, int y, std::string_view font, int colour,
                 std::string_view cp866Text);
  // A window opened or closed over the rectangle of byte columns and pixel rows.
  void traceWindow(bool open, int column, int row, int widthBytes, int heightRows);
  void traceLine(std::string_view utf8Line);

  // The trace goes to this file as well, each line flushed (the program may end
  // through exit() from its close handler). A line that cannot be written ends the run
  // with status 2, and the file, being incomplete, is removed when it is a regular file.
  void setTraceFile(std::FILE* file, std::string path);

  // Where snapshots go (headless).
  const std::string& snapshotDirectory() const { return snapDir_; }

 protected:
  explicit Platform(ExtendedMemory xms);

  // The program has found nothing new: show the frame if it changed (or when it is
  // due), then wait for the backend to push an event. Returning without one is fine:
  // the program polls again.
  virtual void waitForInput() = 0;
  virtual void present() = 0;
  virtual std::uint32_t nowTicks() const = 0;
  virtual void sleepTicks(int ticks) = 0;
  virtual void writeSnapshot(const std::string& name);
  // Backends that have input waiting elsewhere hand it in here, never waiting.
  virtual void takeInput() {}
  // How many polls must follow an event before the next one is applied, or the program
  // waits for one; the headless backend counts its polls itself.
  virtual int pollsPerEvent() const { return 1; }
  // The program put its pointer at (x, y) (a warp, or a move kept inside the ranges):
  // the system pointer is to go there too.
  virtual void warpSystemPointer(int /*x*/, int /*y*/) {}
  // Pointer moves still queued: a warp makes them stale.
  void dropQueuedMoves();

  // Applies the next queued event, or waits for one; the heart of every poll.
  void step();
  void applyEvent(const InputEvent& event);
  void requestClose();
  // Ends the run: the message on standard error, `status` kept for the process, and a
  // close request.
  void failRun(int status, const std::string& message);

  void setTraceSink(std::function<void(std::string_view)> sink);
  void setSnapshotDirectory(std::string dir) { snapDir_ = std::move(dir); }

  // Whether the picture on show is out of date: something was drawn, or the pointer
  // moved, appeared or vanished since the last framePresented().
  bool frameChanged() const;
  // Rows [firstRow, endRow) and plane bytes [firstByte, endByte) of the planes as
  // pixels of the 640 x 480 buffer, in the colours now set.
  void renderPlanes(std::uint32_t* pixels, int firstByte, int endByte, int firstRow,
                    int endRow) const;
  void framePresented();
  // Keys typed but not yet read by the program.
  std::size_t pendingKeys() const { return keyBuffer_.size(); }

  bool dirty_ = true;
  int pointerShown_ = 0;  // the driver's show counter: shown when > 0

 private:
  std::array<std::array<std::uint8_t, PLANE_BYTES>, 4> planes_{};
  std::array<std::uint8_t, TEXT_PAGE_BYTES> textPage_{};
  std::array<Rgb, 256> dac_{};          // 6-bit components
  std::array<std::uint8_t, 16> paletteRegisters_{};
  int videoMode_ = VIDEO_MODE_TEXT;

  // The pointer where the program puts it, and where the system pointer was last
  // reported or sent.
  void placePointer(int x, int y);
  void rangesChanged();

  std::deque<InputEvent> queue_;
  int pollsSinceEvent_ = 0;
  MouseState mouse_{};
  int systemX_ = -1, systemY_ = -1;
  bool mousePresent_ = true;
  int minX_ = 0, maxX_ = SCREEN_WIDTH - 1, minY_ = 0, maxY_ = SCREEN_HEIGHT - 1;
  std::array<ButtonCount, 2> presses_{}, releases_{};
  std::deque<KeyPress> keyBuffer_;

  ExtendedMemory xms_;
  std::function<void()> closeHandler_;
  bool closeRequested_ = false;
  bool inCloseHandler_ = false;
  bool announcingClose_ = false;
  int failureStatus_ = 0;
  std::function<void(std::string_view)> trace_;
  std::FILE* traceFile_ = nullptr;
  std::string tracePath_;
  std::string snapDir_ = ".";
  MouseState shownMouse_{-1, -1, -1};  // pointer as last presented (buttons: visibility)
};

// What the command line (read by the batch floor) asks of the platform.
struct Options {
  std::string scriptPath;    // --script FILE: headless, scripted input
  std::string snapshotDir;   // --snap-dir DIR
  std::string tracePath;     // --trace FILE
  bool headless() const { return !scriptPath.empty(); }
};

// The largest script --script takes: far more than any session a person could type.
inline constexpr std::size_t MAX_SCRIPT_BYTES = 1024 * 1024;

// The window, or the headless backend when a script is given. A script that cannot be
// read, is too large or has a bad line, is reported through `error` (naming the line)
// and gives null; so does a window that cannot open (no display found among them).
std::unique_ptr<Platform> createPlatform(const Options& options, std::string& error);

// The window, through the window module (window_platform.cpp says where it is looked
// for; `modulePath` names one file instead). Without a display it fails unless
// SDL_VIDEODRIVER is set: SDL_VIDEODRIVER=dummy gives a window that shows nothing, for
// benchmarks and tests.
std::unique_ptr<Platform> createWindow(std::string& error, const std::string& modulePath = "");

// A headless platform for tests: the script text (same format as --script files), the
// snapshot folder, and a trace sink that receives each trace line (may be empty).
std::unique_ptr<Platform> createHeadless(std::string_view scriptText, std::string& error,
                                         std::string snapshotDir = ".",
                                         std::function<void(std::string_view)> traceSink = {});

}  // namespace platform
