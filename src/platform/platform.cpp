// The machine as the program sees it: the four VGA bit planes and the palette, the
// mouse driver's state, the keyboard's type-ahead buffer, and the queue through which
// the backends hand in input. Backends fill the queue and show the planes; everything
// the program observes is decided here, so both backends behave alike.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/cp866.h"
#include "platform/platform.h"

namespace platform {

namespace {

std::atomic<int> gCloseSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

// Where a signal also writes one byte, so a wait that does not end on signals (the
// window system's) is woken; -1 when nothing waits that way.
std::atomic<int> gSignalWakeFd{-1};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void onCloseSignal(int) {
  gCloseSignal.store(1);
  const int saved = errno;
  if (const int fd = gSignalWakeFd.load(); fd >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(fd, &byte, 1);  // the pipe may be full: fine
  }
  errno = saved;
}

// Eight pixels of one plane byte, each bit moved to the lowest bit of its own nibble
// (leftmost pixel in the highest nibble), so four planes combine into eight colour
// indices with three shifts and ors.
struct NibbleSpread {
  std::array<std::uint32_t, 256> v{};
  constexpr NibbleSpread() {
    for (int b = 0; b < 256; ++b) {
      std::uint32_t out = 0;
      for (int bit = 0; bit < 8; ++bit)
        if (b & (1 << bit)) out |= 1u << (4 * bit);
      v[static_cast<std::size_t>(b)] = out;
    }
  }
};
constexpr NibbleSpread kSpread{};

std::uint8_t widen6(int v) {
  v &= 63;
  return static_cast<std::uint8_t>((v << 2) | (v >> 4));
}

const char* buttonName(MouseButton b) { return b == MouseButton::Left ? "left" : "right"; }

// The pointer: an arrow 11 pixels wide and 16 high; 'X' black outline, 'o' white body.
constexpr const char* kArrow[] = {
    "X",           "XX",          "XoX",         "XooX",        "XoooX",      "XooooX",
    "XoooooX",     "XooooooX",    "XoooooooX",   "XooooooooX",  "XoooooXXXXX", "XooXooX",
    "XoX XooX",    "XX  XooX",    "X    XooX",   "      XX",
};

}  // namespace

// ---- extended memory ----------------------------------------------------------------

ExtendedMemory::ExtendedMemory(long capacityKb, bool present)
    : capacityKb_(std::max(0L, capacityKb)), present_(present) {}

ExtendedMemory ExtendedMemory::fromSetting(const char* value) {
  if (value == nullptr || *value == '\0') return ExtendedMemory(DEFAULT_CAPACITY_KB, true);
  if (std::strcmp(value, "none") == 0) return ExtendedMemory(0, false);
  long kb = 0;
  const char* p = value;
  for (; *p >= '0' && *p <= '9'; ++p) {
    kb = kb * 10 + (*p - '0');
    if (kb > 4L * 1024 * 1024) return ExtendedMemory(DEFAULT_CAPACITY_KB, true);  // 4 GB
  }
  if (*p != '\0') return ExtendedMemory(DEFAULT_CAPACITY_KB, true);
  return ExtendedMemory(kb, true);
}

ExtendedMemory ExtendedMemory::fromEnvironment() { return fromSetting(std::getenv("VESK_XMS_KB")); }

int ExtendedMemory::init() const { return present_ ? 0 : 128; }

int ExtendedMemory::blockCount() const {
  return static_cast<int>(std::count_if(blocks_.begin(), blocks_.end(),
                                        [](const auto& b) { return b != nullptr; }));
}

void ExtendedMemory::allocate(int sizeKb, std::uint16_t& handle, int& error) {
  error = 0;
  handle = 0;
  if (!present_) {
    error = xms_error::NOT_PRESENT;
    return;
  }
  if (sizeKb < 0 || usedKb_ + sizeKb > capacityKb_) {
    error = xms_error::OUT_OF_MEMORY;
    return;
  }
  auto slot = std::find(blocks_.begin(), blocks_.end(), nullptr);
  if (slot == blocks_.end()) {
    if (blocks_.size() >= 0xFFFF) {
      error = xms_error::OUT_OF_MEMORY;
      return;
    }
    blocks_.emplace_back();
    slot = blocks_.end() - 1;
  }
  auto block = std::make_unique<Block>();
  block->bytes.assign(static_cast<std::size_t>(sizeKb) * 1024, 0);
  block->sizeKb = sizeKb;
  *slot = std::move(block);
  usedKb_ += sizeKb;
  handle = static_cast<std::uint16_t>(slot - blocks_.begin() + 1);
}

void ExtendedMemory::free(std::uint16_t& handle, int& error) {
  error = 0;
  if (!present_) {
    error = xms_error::NOT_PRESENT;
    return;
  }
  if (handle == 0 || handle > blocks_.size() || !blocks_[handle - 1u]) {
    error = xms_error::BAD_HANDLE;
    return;
  }
  usedKb_ -= blocks_[handle - 1u]->sizeKb;
  blocks_[handle - 1u].reset();
  while (!blocks_.empty() && !blocks_.back()) blocks_.pop_back();
  handle = 0;
}

std::uint8_t* ExtendedMemory::transferArea(std::uint16_t handle, std::uint32_t offset,
                                           std::uint32_t length, int& error) {
  error = 0;
  if (!present_) {
    error = xms_error::NOT_PRESENT;
    return nullptr;
  }
  if (handle == 0 || handle > blocks_.size() || !blocks_[handle - 1u]) {
    error = xms_error::BAD_HANDLE;
    return nullptr;
  }
  auto& bytes = blocks_[handle - 1u]->bytes;
  if (std::uint64_t{offset} + length > bytes.size()) {
    error = xms_error::BAD_RANGE;
    return nullptr;
  }
  return bytes.data() + offset;
}

void ExtendedMemory::store(const void* memory, std::uint16_t handle, std::uint32_t offset,
                           std::uint32_t length, int& error) {
  length &= ~1u;
  std::uint8_t* area = transferArea(handle, offset, length, error);
  if (area != nullptr && length > 0) std::memcpy(area, memory, length);
}

void ExtendedMemory::fetch(void* memory, std::uint16_t handle, std::uint32_t offset,
                           std::uint32_t length, int& error) {
  length &= ~1u;
  const std::uint8_t* area = transferArea(handle, offset, length, error);
  if (area != nullptr && length > 0) std::memcpy(memory, area, length);
}

// ---- platform -----------------------------------------------------------------------

Platform::Platform(ExtendedMemory xms) : xms_(std::move(xms)) { restoreStandardPalette(); }

Platform::~Platform() {
  if (traceFile_ != nullptr) std::fclose(traceFile_);
}

void Platform::setVideoMode(int mode) {
  // As the BIOS does: a mode set clears the screen and loads the default palette.
  videoMode_ = mode;
  for (auto& p : planes_) p.fill(0);
  restoreStandardPalette();
  dirty_ = true;
}

void Platform::setDacColour(int reg, int red, int green, int blue) {
  if (reg < 0 || reg > 255) return;
  dac_[static_cast<std::size_t>(reg)] = Rgb{static_cast<std::uint8_t>(red & 63),
                                            static_cast<std::uint8_t>(green & 63),
                                            static_cast<std::uint8_t>(blue & 63)};
  dirty_ = true;
}

void Platform::setPaletteRegister(int colourIndex, int dacRegister) {
  if (colourIndex < 0 || colourIndex > 15) return;
  paletteRegisters_[static_cast<std::size_t>(colourIndex)] =
      static_cast<std::uint8_t>(dacRegister & 63);
  dirty_ = true;
}

void Platform::restoreStandardPalette() {
  // The EGA-compatible DAC table: bits 0..2 add 42 to blue, green, red, bits 3..5 add 21.
  for (int v = 0; v < 64; ++v) {
    auto comp = [v](int primary, int secondary) {
      return static_cast<std::uint8_t>(((v >> primary) & 1) * 42 + ((v >> secondary) & 1) * 21);
    };
    dac_[static_cast<std::size_t>(v)] = Rgb{comp(2, 5), comp(1, 4), comp(0, 3)};
  }
  constexpr std::array<std::uint8_t, 16> kStandard = {0,  1,  2,  3,  4,  5,  20, 7,
                                                      56, 57, 58, 59, 60, 61, 62, 63};
  paletteRegisters_ = kStandard;
  dirty_ = true;
}

Rgb Platform::colour(int colourIndex) const {
  const Rgb& d = dac_[paletteRegisters_[static_cast<std::size_t>(colourIndex & 15)]];
  return Rgb{widen6(d.r), widen6(d.g), widen6(d.b)};
}

void Platform::saveTextScreen(std::uint8_t* buffer4000) const {
  std::memcpy(buffer4000, textPage_.data(), TEXT_PAGE_BYTES);
}

void Platform::restoreTextScreen(const std::uint8_t* buffer4000) {
  std::memcpy(textPage_.data(), buffer4000, TEXT_PAGE_BYTES);
  dirty_ = true;
}

void Platform::renderRgb(std::uint32_t* pixels) const {
  if (videoMode_ != VIDEO_MODE_GRAPHICS) {
    std::fill(pixels, pixels + SCREEN_WIDTH * SCREEN_HEIGHT, 0xFF000000u);
    return;
  }
  renderPlanes(pixels, 0, SCREEN_WIDTH / 8, 0, SCREEN_HEIGHT);
}

void Platform::renderPlanes(std::uint32_t* pixels, int firstByte, int endByte, int firstRow,
                            int endRow) const {
  std::array<std::uint32_t, 16> lut{};
  for (int i = 0; i < 16; ++i) {
    Rgb c = colour(i);
    lut[static_cast<std::size_t>(i)] = 0xFF000000u | (std::uint32_t{c.r} << 16) |
                                       (std::uint32_t{c.g} << 8) | c.b;
  }
  const std::uint8_t* p0 = planes_[0].data();
  const std::uint8_t* p1 = planes_[1].data();
  const std::uint8_t* p2 = planes_[2].data();
  const std::uint8_t* p3 = planes_[3].data();
  for (int row = firstRow; row < endRow; ++row)
    for (int i = row * BYTES_PER_ROW + firstByte; i < row * BYTES_PER_ROW + endByte; ++i) {
      std::uint32_t idx = kSpread.v[p0[i]] | (kSpread.v[p1[i]] << 1) |
                          (kSpread.v[p2[i]] << 2) | (kSpread.v[p3[i]] << 3);
      std::uint32_t* out = pixels + i * 8;
      for (int k = 0; k < 8; ++k) out[k] = lut[(idx >> (28 - 4 * k)) & 15];
    }
}

void Platform::packedIndexRow(int row, std::uint8_t* out) const {
  if (videoMode_ != VIDEO_MODE_GRAPHICS || row < 0 || row >= SCREEN_HEIGHT) {
    std::fill(out, out + SCREEN_WIDTH / 2, std::uint8_t{0});
    return;
  }
  // The spread nibbles of a plane byte are already the packed form, most significant first.
  const std::size_t at = static_cast<std::size_t>(row) * BYTES_PER_ROW;
  for (std::size_t i = at; i < at + BYTES_PER_ROW; ++i) {
    const std::uint32_t idx = kSpread.v[planes_[0][i]] | (kSpread.v[planes_[1][i]] << 1) |
                              (kSpread.v[planes_[2][i]] << 2) | (kSpread.v[planes_[3][i]] << 3);
    for (int k = 0; k < 4; ++k) *out++ = static_cast<std::uint8_t>(idx >> (24 - 8 * k));
  }
}

int Platform::pixel(int x, int y) const {
  if (x < 0 || x >= SCREEN_WIDTH || y < 0 || y >= SCREEN_HEIGHT) return 0;
  std::size_t at = static_cast<std::size_t>(y * BYTES_PER_ROW + x / 8);
  int bit = 7 - x % 8;
  int c = 0;
  for (int p = 0; p < 4; ++p) c |= ((planes_[static_cast<std::size_t>(p)][at] >> bit) & 1) << p;
  return c;
}

bool Platform::frameChanged() const {
  if (dirty_) return true;
  bool visible = mouseVisible() && videoMode_ == VIDEO_MODE_GRAPHICS;
  if ((shownMouse_.buttons == 1) != visible) return true;
  return visible && (shownMouse_.x != mouse_.x || shownMouse_.y != mouse_.y);
}

void Platform::framePresented() {
  dirty_ = false;
  shownMouse_ = MouseState{mouseVisible() && videoMode_ == VIDEO_MODE_GRAPHICS ? 1 : 0, mouse_.x,
                           mouse_.y};
}

void Platform::renderFrame(std::uint32_t* pixels) const {
  renderFrameArea(pixels, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
}

void Platform::renderFrameArea(std::uint32_t* pixels, int x, int y, int width, int height) const {
  const int x0 = std::clamp(x, 0, SCREEN_WIDTH), x1 = std::clamp(x + width, 0, SCREEN_WIDTH);
  const int y0 = std::clamp(y, 0, SCREEN_HEIGHT), y1 = std::clamp(y + height, 0, SCREEN_HEIGHT);
  if (x0 >= x1 || y0 >= y1) return;
  if (videoMode_ != VIDEO_MODE_GRAPHICS) {
    for (int row = y0; row < y1; ++row)
      std::fill(pixels + row * SCREEN_WIDTH + x0, pixels + row * SCREEN_WIDTH + x1, 0xFF000000u);
    return;
  }
  // Whole plane bytes: the area grows to eight-pixel columns, the pointer with it.
  renderPlanes(pixels, x0 / 8, (x1 + 7) / 8, y0, y1);
  const int left = x0 / 8 * 8, right = std::min(SCREEN_WIDTH, (x1 + 7) / 8 * 8);
  if (!mouseVisible()) return;
  for (int row = 0; row < static_cast<int>(std::size(kArrow)); ++row) {
    const int py = mouse_.y + row;
    if (py < y0 || py >= y1) continue;
    for (int col = 0; kArrow[row][col] != '\0'; ++col) {
      const int px = mouse_.x + col;
      const char c = kArrow[row][col];
      if (px < left || px >= right || c == ' ') continue;
      pixels[py * SCREEN_WIDTH + px] = c == 'X' ? 0xFF000000u : 0xFFFFFFFFu;
    }
  }
}

void Platform::wakeOnSignal(int fd) { gSignalWakeFd.store(fd); }

void Platform::installSignalHandlers() {
  struct sigaction sa {};
  sa.sa_handler = onCloseSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a signal should end the idle wait early
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

// ---- input --------------------------------------------------------------------------

void Platform::pushEvent(const InputEvent& event) { queue_.push_back(event); }

void Platform::step() {
  if (gCloseSignal.exchange(0) != 0) {
    requestClose();
    return;
  }
  // The next event waits until every query of the screen's round has seen the last
  // one, as a person's next move comes after the screen has answered the last: a
  // screen that reads the pointer, then its buttons, then the keys judges each event
  // whole. Only then, with nothing queued, does the program sleep.
  if (++pollsSinceEvent_ < pollsPerEvent()) return;
  if (queue_.empty()) takeInput();
  if (queue_.empty()) {
    waitForInput();
    if (queue_.empty()) return;
  }
  pollsSinceEvent_ = 0;
  InputEvent e = std::move(queue_.front());
  queue_.pop_front();
  applyEvent(e);
}

void Platform::dropQueuedMoves() {
  std::erase_if(queue_, [](const InputEvent& e) { return e.kind == InputEvent::Kind::MouseMove; });
}

void Platform::placePointer(int x, int y) {
  mouse_.x = std::clamp(x, minX_, maxX_);
  mouse_.y = std::clamp(y, minY_, maxY_);
  if (!mousePresent_ || (mouse_.x == systemX_ && mouse_.y == systemY_)) return;
  systemX_ = mouse_.x;
  systemY_ = mouse_.y;
  warpSystemPointer(mouse_.x, mouse_.y);
}

void Platform::rangesChanged() { placePointer(mouse_.x, mouse_.y); }

namespace {

// The script name of a key, for the trace; empty for a typed character.
const char* keyName(const KeyPress& k) {
  struct Named {
    std::uint8_t scan, ch;
    const char* name;
  };
  static constexpr Named kNames[] = {
      {key::SCAN_ENTER, key::CHAR_ENTER, "Enter"},
      {key::SCAN_ESC, key::CHAR_ESC, "Esc"},
      {key::SCAN_TAB, key::CHAR_TAB, "Tab"},
      {key::SCAN_BACKSPACE, key::CHAR_BACKSPACE, "Backspace"},
      {key::SCAN_DEL, 0, "Del"},
      {key::SCAN_UP, 0, "Up"},
      {key::SCAN_DOWN, 0, "Down"},
      {key::SCAN_LEFT, 0, "Left"},
      {key::SCAN_RIGHT, 0, "Right"},
      {key::SCAN_HOME, 0, "Home"},
      {key::SCAN_END, 0, "End"},
      {key::SCAN_PGUP, 0, "PgUp"},
      {key::SCAN_PGDN, 0, "PgDn"},
      {key::SCAN_F8, 0, "F8"},
      {key::SCAN_F10, 0, "F10"},
  };
  for (const auto& n : kNames)
    if (n.scan == k.scan && n.ch == k.ch) return n.name;
  return "";
}

// A code-page-866 text as a quoted UTF-8 string: \" and \\ escaped, control codes as \xNN.
std::string quoted(std::string_view cp866Text) {
  std::string out = "\"";
  for (char c : cp866Text) {
    auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (b < 0x20 || b == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", b);
      out += buf;
    } else {
      out += cp866::toUtf8(std::string_view(&c, 1));
    }
  }
  out += '"';
  return out;
}

// Reading a press or release count clears it, as the mouse driver's query does.
ButtonCount takeCount(std::array<ButtonCount, 2>& counts, MouseButton button) {
  auto& c = counts[static_cast<std::size_t>(button)];
  const ButtonCount taken = c;
  c.count = 0;
  return taken;
}

}  // namespace

void Platform::applyEvent(const InputEvent& e) {
  char buf[96];
  bool mouseEvent = e.kind == InputEvent::Kind::MouseMove || e.kind == InputEvent::Kind::MouseDown ||
                    e.kind == InputEvent::Kind::MouseUp;
  if (mouseEvent && !mousePresent_) return;  // no driver to see them
  switch (e.kind) {
    case InputEvent::Kind::MouseMove:
      // Where the system pointer is; kept inside the ranges, it is sent back there.
      systemX_ = e.x;
      systemY_ = e.y;
      placePointer(e.x, e.y);
      if (tracing()) {
        std::snprintf(buf, sizeof buf, "event move %d %d", mouse_.x, mouse_.y);
        traceLine(buf);
      }
      break;
    case InputEvent::Kind::MouseDown:
    case InputEvent::Kind::MouseUp: {
      bool down = e.kind == InputEvent::Kind::MouseDown;
      if (e.positioned) {
        systemX_ = e.x;
        systemY_ = e.y;
        placePointer(e.x, e.y);
      }
      int bit = 1 << static_cast<int>(e.button);
      bool wasDown = (mouse_.buttons & bit) != 0;
      if (down != wasDown) {
        mouse_.buttons ^= bit;
        auto& counts = down ? presses_ : releases_;
        auto& c = counts[static_cast<std::size_t>(e.button)];
        ++c.count;
        c.x = mouse_.x;
        c.y = mouse_.y;
      }
      if (tracing()) {
        std::snprintf(buf, sizeof buf, "event %s %s", down ? "down" : "up", buttonName(e.button));
        traceLine(buf);
      }
      break;
    }
    case InputEvent::Kind::Key:
      // Far roomier than the BIOS buffer's 15 keys: a script types faster than any
      // person, and a lost key would make a run depend on how often the program polls.
      if (keyBuffer_.size() < 256) keyBuffer_.push_back(e.key);
      if (tracing()) {
        const char* name = keyName(e.key);
        if (*name != '\0') {
          traceLine(std::string("event key ") + name);
        } else {
          char c = static_cast<char>(e.key.ch);
          traceLine("event char " + quoted(std::string_view(&c, 1)));
        }
      }
      break;
    case InputEvent::Kind::Wait:
      if (tracing()) {
        std::snprintf(buf, sizeof buf, "event wait %d", e.ticks);
        traceLine(buf);
      }
      if (e.ticks > 0) sleepTicks(e.ticks);
      break;
    case InputEvent::Kind::Snapshot:
      if (tracing()) traceLine("snap " + e.name);
      writeSnapshot(e.name);
      break;
    case InputEvent::Kind::Close:
      requestClose();
      break;
  }
}

void Platform::requestClose() {
  // A failing trace line would ask for a close while this one is being announced.
  if (announcingClose_) return;
  announcingClose_ = true;
  if (tracing()) traceLine("event close");
  announcingClose_ = false;
  closeRequested_ = true;
  mouse_.buttons = 0;
  // The handler's exit path may poll (it waits for the buttons to be let go); a
  // second close request meanwhile must not start it again from inside.
  if (inCloseHandler_) return;
  if (closeHandler_) {
    inCloseHandler_ = true;
    closeHandler_();
    inCloseHandler_ = false;
    return;
  }
  std::fflush(nullptr);
  std::exit(failureStatus_);
}

void Platform::failRun(int status, const std::string& message) {
  std::fprintf(stderr, "vesk: %s\n", message.c_str());
  if (failureStatus_ == 0) failureStatus_ = status;
  requestClose();
}

void Platform::setCloseHandler(std::function<void()> handler) { closeHandler_ = std::move(handler); }

// ---- mouse --------------------------------------------------------------------------

int Platform::mouseReset() {
  if (!mousePresent_) return 0;
  pointerShown_ = 0;
  minX_ = 0;
  maxX_ = SCREEN_WIDTH - 1;
  minY_ = 0;
  maxY_ = SCREEN_HEIGHT - 1;
  presses_ = {};
  releases_ = {};
  placePointer(SCREEN_WIDTH / 2, SCREEN_HEIGHT / 2);
  return 2;
}

void Platform::mouseShow() {
  if (pointerShown_ < 1) ++pointerShown_;
}

void Platform::mouseHide() { --pointerShown_; }

MouseState Platform::mouseState() {
  step();
  return mouse_;
}

ButtonCount Platform::mousePresses(MouseButton button) {
  step();
  return takeCount(presses_, button);
}

ButtonCount Platform::mouseReleases(MouseButton button) {
  step();
  return takeCount(releases_, button);
}

void Platform::mouseSetPosition(int x, int y) { placePointer(x, y); }

void Platform::mouseSetXRange(int minX, int maxX) {
  if (minX > maxX) std::swap(minX, maxX);
  minX_ = std::clamp(minX, 0, SCREEN_WIDTH - 1);
  maxX_ = std::clamp(maxX, 0, SCREEN_WIDTH - 1);
  rangesChanged();
}

void Platform::mouseSetYRange(int minY, int maxY) {
  if (minY > maxY) std::swap(minY, maxY);
  minY_ = std::clamp(minY, 0, SCREEN_HEIGHT - 1);
  maxY_ = std::clamp(maxY, 0, SCREEN_HEIGHT - 1);
  rangesChanged();
}

// ---- keyboard -----------------------------------------------------------------------

KeyPress Platform::readKey() {
  while (keyBuffer_.empty()) step();
  KeyPress k = keyBuffer_.front();
  keyBuffer_.pop_front();
  return k;
}

bool Platform::pollKey(KeyPress& k) {
  if (keyBuffer_.empty()) step();
  if (keyBuffer_.empty()) return false;
  k = keyBuffer_.front();
  keyBuffer_.pop_front();
  return true;
}

void Platform::flushKeyboard() { keyBuffer_.clear(); }

// ---- clock --------------------------------------------------------------------------

std::uint32_t Platform::ticks() const { return nowTicks(); }

void Platform::delayTicks(int n) {
  if (n > 0) sleepTicks(n);
}

// ---- trace --------------------------------------------------------------------------

void Platform::setTraceSink(std::function<void(std::string_view)> sink) { trace_ = std::move(sink); }

void Platform::setTraceFile(std::FILE* file, std::string path) {
  traceFile_ = file;
  tracePath_ = std::move(path);
}

void Platform::traceLine(std::string_view utf8Line) {
  if (trace_) trace_(utf8Line);
  if (traceFile_ == nullptr) return;
  bool written = std::fwrite(utf8Line.data(), 1, utf8Line.size(), traceFile_) == utf8Line.size() &&
                 std::fputc('\n', traceFile_) != EOF && std::fflush(traceFile_) == 0;
  if (written) return;
  const int why = errno;
  std::fclose(traceFile_);
  traceFile_ = nullptr;
  struct stat st {};
  if (stat(tracePath_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) unlink(tracePath_.c_str());
  failRun(2, "cannot write the trace file " + tracePath_ + ": " + std::strerror(why));
}

void Platform::traceText(std::string_view op, int x, int y, std::string_view font, int colour,
                         std::string_view cp866Text) {
  if (!tracing()) return;
  std::string line = "text ";
  line += op;
  char buf[96];
  std::snprintf(buf, sizeof buf, " x=%d y=%d font=", x, y);
  line += buf;
  line += font;
  std::snprintf(buf, sizeof buf, " colour=%d ", colour);
  line += buf;
  line += quoted(cp866Text);
  traceLine(line);
}

void Platform::traceWindow(bool open, int column, int row, int widthBytes, int heightRows) {
  if (!tracing()) return;
  char buf[128];
  std::snprintf(buf, sizeof buf, "window %s col=%d row=%d w=%d h=%d", open ? "open" : "close",
                column, row, widthBytes, heightRows);
  traceLine(buf);
}

}  // namespace platform
