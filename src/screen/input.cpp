// Mouse, keyboard, menus, buttons, fields, the list chooser and the pager.
//
// The platform applies one input event per poll. Loops of the mouse alone poll its
// state once a round and so see every press and release. Loops that read keys as well
// poll more than once a round, so they take clicks from the driver's press and release
// counts, which gather what happens between polls; they empty the counts as they start,
// so that a click an earlier screen took from the button state is not seen again. A
// loop stops polling as soon as it has what it waits for.
#include "screen/input.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include "common/cp866.h"
#include "screen/draw.h"
#include "screen/fonts.h"

namespace screen {

using platform::ButtonCount;
using platform::KeyPress;
using platform::MouseButton;
using platform::MouseState;
namespace key = platform::key;

// ---- mouse --------------------------------------------------------------------------

int mouseReset(Platform& p) { return p.mouseReset(); }
void mouseShow(Platform& p) { p.mouseShow(); }
void mouseHide(Platform& p) { p.mouseHide(); }
MouseState mouseGetState(Platform& p) { return p.mouseState(); }
ButtonCount mouseGetPresses(Platform& p, MouseButton b) { return p.mousePresses(b); }
ButtonCount mouseGetReleases(Platform& p, MouseButton b) { return p.mouseReleases(b); }
void mouseSetPosition(Platform& p, int x, int y) { p.mouseSetPosition(x, y); }
void mouseSetXRange(Platform& p, int minX, int maxX) { p.mouseSetXRange(minX, maxX); }
void mouseSetYRange(Platform& p, int minY, int maxY) { p.mouseSetYRange(minY, maxY); }

void mouseWaitState(Platform& p, int buttons) {
  while (p.mouseState().buttons == buttons) {
  }
}

// ---- keyboard and clock -------------------------------------------------------------

KeyPress readKey(Platform& p) { return p.readKey(); }

KeyEvent pollKey(Platform& p) {
  KeyPress k;
  if (!p.pollKey(k)) return {};
  if (k.ch == 0) return KeyEvent{KeyEvent::EXTENDED, k.scan};
  return KeyEvent{KeyEvent::CHARACTER, k.ch};
}

void flushKeyboard(Platform& p) { p.flushKeyboard(); }
void delayTicks(Platform& p, int ticks) { p.delayTicks(ticks); }

namespace {

void freePointer(Platform& p) {
  p.mouseSetXRange(0, platform::SCREEN_WIDTH - 1);
  p.mouseSetYRange(0, platform::SCREEN_HEIGHT - 1);
}

void confinePointer(Platform& p, int x0, int y0, int x1, int y1) {
  p.mouseSetXRange(x0, x1);
  p.mouseSetYRange(y0, y1);
}

// Empties the press and release counts of both buttons.
void forgetClicks(Platform& p) {
  p.mousePresses(MouseButton::Left);
  p.mouseReleases(MouseButton::Left);
  p.mousePresses(MouseButton::Right);
  p.mouseReleases(MouseButton::Right);
}

// Until no button is down, from the state last seen.
void waitAllUp(Platform& p, MouseState m) {
  while (m.buttons != 0) m = p.mouseState();
}

// A rectangle of pixels kept in four small plane buffers (at most 80 bytes x 16 rows),
// for cursors and highlights that must not show in the window trace.
struct CellSave {
  int column = 0, row = 0, width = 0, height = 0;
  std::array<std::array<std::uint8_t, 80 * 16>, 4> planes{};
  bool valid = false;

  void save(Platform& p, int c, int r, int w, int h) {
    column = c, row = r, width = std::clamp(w, 0, 80), height = std::clamp(h, 0, 16);
    for (int pl = 0; pl < 4; ++pl)
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          int py = row + y, px = column + x;
          bool on = py >= 0 && py < platform::SCREEN_HEIGHT && px >= 0 && px < platform::BYTES_PER_ROW;
          planes[static_cast<std::size_t>(pl)][static_cast<std::size_t>(y * width + x)] =
              on ? p.plane(pl)[py * platform::BYTES_PER_ROW + px] : 0;
        }
    valid = true;
  }
  // Writes the saved pixels back with screen plane i taken from saved plane order[i] and
  // every plane xor-ed with `invert`.
  void put(Platform& p, const std::array<std::uint8_t, 4>& order, std::uint8_t invert) const {
    if (!valid) return;
    for (int pl = 0; pl < 4; ++pl)
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          int py = row + y, px = column + x;
          if (py < 0 || py >= platform::SCREEN_HEIGHT || px < 0 || px >= platform::BYTES_PER_ROW) continue;
          p.plane(pl)[py * platform::BYTES_PER_ROW + px] = static_cast<std::uint8_t>(
              planes[order[static_cast<std::size_t>(pl)]][static_cast<std::size_t>(y * width + x)] ^ invert);
        }
    p.markDirty();
  }
  void restore(Platform& p) const { put(p, PLANE_ORDERS[0], 0); }
};

}  // namespace

// ---- waits --------------------------------------------------------------------------

void waitForKeyOrClick(Platform& p) {
  forgetClicks(p);
  for (;;) {
    if (pollKey(p).kind != KeyEvent::NONE) {
      waitAllUp(p, p.mouseStateNow());  // a key typed with a button held waits for it too
      return;
    }
    MouseState m = p.mouseState();
    bool clicked = p.mousePresses(MouseButton::Left).count > 0;
    clicked = p.mousePresses(MouseButton::Right).count > 0 || clicked;
    if (m.buttons != 0 || clicked) {
      waitAllUp(p, p.mouseState());
      return;
    }
  }
}

void waitButtonRelease(Platform& p, int buttons) {
  MouseState m = p.mouseState();
  int x = m.x, y = m.y;
  while (m.buttons == buttons) {
    p.mouseSetPosition(x, y);
    m = p.mouseState();
  }
}

// ---- menus and buttons ---------------------------------------------------------------

void runMenu(Platform& p, std::span<const int> columns, std::span<const int> rows, int width,
             int height, int count, const std::uint8_t* released, const std::uint8_t* pressed,
             int& choice) {
  int n = std::min({count, static_cast<int>(columns.size()), static_cast<int>(rows.size())});
  for (int i = 0; i < n; ++i) drawButtonPicture(p, columns[static_cast<std::size_t>(i)], rows[static_cast<std::size_t>(i)], width, height, released);
  // Asked without a driver reset: a menu that is only drawn leaves the pointer as it was.
  if (!p.mousePresent()) {
    choice = -1;
    return;
  }
  if (choice == -1 || n <= 0) return;
  choice = std::clamp(choice, 1, n);
  bool wasVisible = p.mouseVisible();
  p.mouseReset();

  int x0 = platform::SCREEN_WIDTH, y0 = platform::SCREEN_HEIGHT, x1 = 0, y1 = 0;
  for (int i = 0; i < n; ++i) {
    int c = columns[static_cast<std::size_t>(i)], r = rows[static_cast<std::size_t>(i)];
    x0 = std::min(x0, c * 8);
    x1 = std::max(x1, (c + width) * 8 - 1);
    y0 = std::min(y0, r * height);
    y1 = std::max(y1, (r + 1) * height - 1);
  }
  confinePointer(p, x0, y0, x1, y1);
  p.mouseSetPosition((x0 + x1) / 2, (y0 + y1) / 2);
  p.mouseShow();

  auto itemAt = [&](int x, int y) {
    for (int i = 0; i < n; ++i) {
      int c = columns[static_cast<std::size_t>(i)], r = rows[static_cast<std::size_t>(i)];
      if (x >= c * 8 && x < (c + width) * 8 && y >= r * height && y < (r + 1) * height) return i + 1;
    }
    return 0;
  };
  auto draw = [&](int item, const std::uint8_t* picture) {
    drawButtonPicture(p, columns[static_cast<std::size_t>(item - 1)], rows[static_cast<std::size_t>(item - 1)], width, height, picture);
  };

  int held = 0;  // the item drawn pressed
  // Left button down at the previous poll. A button still held from the screen before
  // has not gone down over an item: it must be let go and pressed again.
  bool wasDown = (p.mouseStateNow().buttons & 1) != 0;
  for (;;) {
    MouseState m = p.mouseState();
    bool down = (m.buttons & 1) != 0;
    int under = itemAt(m.x, m.y);
    if (held == 0) {
      if (down && !wasDown && under != 0) {
        held = under;
        draw(held, pressed);
      }
    } else if (!down) {
      draw(held, released);
      waitAllUp(p, m);
      choice = held;
      break;
    } else if (under != held) {
      draw(held, released);
      held = 0;  // and wait for a new press
    }
    wasDown = down;
  }
  // Keys typed at a menu that takes none would otherwise land in the next field.
  p.flushKeyboard();
  freePointer(p);
  if (!wasVisible) p.mouseHide();
}

void pollButtonColumn(Platform& p, int x, int y, int width, int count, int height, int& hit) {
  pollButtonColumn(p, p.mouseState(), x, y, width, count, height, hit);
}

void pollButtonColumn(Platform& p, MouseState m, int x, int y, int width, int count, int height, int& hit) {
  hit = 0;
  if (count <= 0 || width <= 0 || height <= 0) return;
  // The outline comes off in the background colour 7, except where it crossed a line
  // or a letter of the screen: those pixels are put back as they were.
  std::vector<std::array<int, 3>> under;
  auto outline = [&](int k, bool raised) {
    int top = y + (k - 1) * height, bottom = top + height - 1, right = x + width - 1;
    if (!raised) {
      for (const auto& [px, py, colour] : under) putPixel(p, px, py, colour);
      under.clear();
      return;
    }
    auto keep = [&](int px, int py) { under.push_back({px, py, p.pixel(px, py)}); };
    for (int px = x; px <= right; ++px) keep(px, top), keep(px, bottom);
    for (int py = top + 1; py < bottom; ++py) keep(x, py), keep(right, py);
    drawHLine(p, 11, top, x, right);
    drawLine(p, x, top, x, bottom, 11);
    drawHLine(p, 4, bottom, x, right);
    drawLine(p, right, top, right, bottom, 4);
  };
  int shown = 0;
  for (;; m = p.mouseState()) {
    bool inside = m.x >= x && m.x < x + width && m.y >= y && m.y < y + count * height;
    if (!inside) {
      if (shown) outline(shown, false);
      return;
    }
    int k = (m.y - y) / height + 1;
    if (k != shown) {
      if (shown) outline(shown, false);
      outline(k, true);
      shown = k;
    }
    if (m.buttons == 1) {
      // The button sinks one pixel row until the button is let go.
      int c0 = std::max(x, 0) / 8, c1 = std::min(x + width - 1, platform::SCREEN_WIDTH - 1) / 8;
      int top = y + (k - 1) * height;
      int rowsLeft = height + 1;
      std::vector<CellSave> parts;
      for (int r = top; rowsLeft > 0; r += 16, rowsLeft -= 16) {
        parts.emplace_back();
        parts.back().save(p, c0, r, c1 - c0 + 1, std::min(16, rowsLeft));
      }
      scrollRect(p, c0, top, c1 - c0 + 1, height, 1);
      waitAllUp(p, m);
      for (const auto& part : parts) part.restore(p);
      outline(k, false);
      hit = k;
      return;
    }
  }
}

// ---- edit fields ----------------------------------------------------------------------

std::uint8_t latinLookAlike(std::uint8_t ch) {
  using namespace cp866::literals;
  static constexpr std::string_view kCyrillic = "АВЕКМНОРСТХаекорсх"_cp;
  static constexpr std::string_view kLatin = "ABEKMHOPCTXaekopcx";
  for (std::size_t i = 0; i < kCyrillic.size(); ++i)
    if (static_cast<std::uint8_t>(kCyrillic[i]) == ch) return static_cast<std::uint8_t>(kLatin[i]);
  return ch;
}

namespace {

enum class FieldKind { Horizontal, Letter, Vertical };

// One run of an edit field: its geometry, its working copy of the text and the cursor.
// The text goes back to the caller's span after every change (so a script that ends
// mid-edit leaves what was typed), and as it was on entry unless the field ends with
// Enter.
class FieldSession {
 public:
  FieldSession(Platform& p, FieldKind kind, int column, int row, std::span<char> text, int n,
               int colour, FieldCursor cursorStyle)
      : p_(p), kind_(kind), vertical_(kind == FieldKind::Vertical), column_(column), row_(row),
        text_(text), n_(n), colour_(colour), style_(cursorStyle),
        font_(vertical_ ? FONT8_ROTATED : FONT13) {
    std::copy_n(text.begin(), n, work_.begin());
    entry_ = work_;
    fx0_ = column * 8;
    fx1_ = vertical_ ? fx0_ + 7 : (column + n) * 8 - 1;
    fy0_ = vertical_ ? cellTop(n - 1) : cellTop(0);
    fy1_ = vertical_ ? row * 8 + 7 : cellTop(0) + 12;
  }

  FieldExit run() {
    open();
    std::optional<FieldExit> exit;
    while (!exit) {
      const KeyEvent k = pollKey(p_);
      Step step{cursor_, false, std::nullopt};
      if (k.kind == KeyEvent::CHARACTER) step = onCharacter(k.code);
      else if (k.kind == KeyEvent::EXTENDED) step = onExtended(k.code);
      else step = onMouse();
      exit = step.exit;
      if (!exit) show(step);
    }
    close(*exit);
    return *exit;
  }

 private:
  // What one key or click did: where the cursor goes, whether the text changed, and
  // the exit it asks for.
  struct Step {
    int cursor;
    bool changed;
    std::optional<FieldExit> exit;
  };

  // Cell i: byte column and top pixel row.
  int cellColumn(int i) const { return vertical_ ? column_ : column_ + i; }
  int cellTop(int i) const { return vertical_ ? row_ * 8 - i * 8 : row_ * 13; }
  int cellAt(int x, int y) const {
    if (x < fx0_ || x > fx1_ || y < fy0_ || y > fy1_) return -1;
    return vertical_ ? (row_ * 8 + 7 - y) / 8 : (x - fx0_) / 8;
  }
  char& at(int i) { return work_[static_cast<std::size_t>(i)]; }

  void open() {
    showText(true);
    if (n_ > 1 && p_.mousePresent()) {
      confinePointer(p_, fx0_, fy0_, fx1_, fy1_);
      p_.mouseSetPosition((fx0_ + fx1_) / 2, (fy0_ + fy1_) / 2);
    }
    forgetClicks(p_);  // the click that opened the field is no click in it
    showCursor();
  }

  void close(FieldExit exit) {
    hideCursor();
    if (exit != FieldExit::Enter) work_ = entry_;
    sync();
    showText(true);
    freePointer(p_);
    p_.mouseSetPosition(320, 240);
  }

  // Traced: the whole field as one text; otherwise cell by cell, untraced (a redraw).
  void showText(bool traced) {
    const std::string_view s(work_.data(), static_cast<std::size_t>(n_));
    if (traced) {
      if (vertical_)
        drawVerticalText(p_, column_, row_, 0, s, n_, colour_);
      else
        drawText13(p_, column_, row_, s, n_, colour_);
      return;
    }
    for (int i = 0; i < n_; ++i)
      drawCell(p_, cellColumn(i), cellTop(i), font_, static_cast<std::uint8_t>(at(i)), colour_);
    p_.markDirty();
  }

  void sync() { std::copy_n(work_.begin(), n_, text_.begin()); }

  // The cell recoloured by the style's plane order; a cell that order leaves as it was
  // (black on yellow has the same bit in every plane) is shown inverted instead.
  void showCursor() {
    cursorCell_.save(p_, cellColumn(cursor_), cellTop(cursor_), 1, font_.height);
    const int perm = style_.permutation >= 1 && style_.permutation <= 24 ? style_.permutation : 1;
    const auto& order = PLANE_ORDERS[static_cast<std::size_t>(perm - 1)];
    bool changes = false;
    for (int pl = 0; pl < 4 && !changes; ++pl)
      changes = cursorCell_.planes[static_cast<std::size_t>(pl)] != cursorCell_.planes[order[static_cast<std::size_t>(pl)]];
    cursorCell_.put(p_, order, changes ? 0 : 0xFF);
  }
  void hideCursor() { cursorCell_.restore(p_); }

  void show(const Step& step) {
    if (!step.changed && step.cursor == cursor_) return;
    hideCursor();
    if (step.changed) {
      sync();
      showText(false);
    }
    cursor_ = step.cursor;
    showCursor();
  }

  // The cells from `from` on move one place towards the start; the last becomes blank.
  void closeUp(int from) {
    for (int i = from; i < n_ - 1; ++i) at(i) = at(i + 1);
    at(n_ - 1) = ' ';
  }

  Step onCharacter(std::uint8_t c) {
    Step step{cursor_, false, std::nullopt};
    if (c == key::CHAR_ENTER) {
      step.exit = FieldExit::Enter;
    } else if (c == key::CHAR_ESC) {
      work_ = entry_;
      step = {0, true, std::nullopt};
    } else if (c == key::CHAR_TAB) {
      if (style_.crossExits) step.exit = FieldExit::Tab;
    } else if (c == key::CHAR_BACKSPACE) {
      if (cursor_ > 0) {
        closeUp(cursor_ - 1);
        step = {cursor_ - 1, true, std::nullopt};
      }
    } else if (c == key::CHAR_BLANK) {
      if (cursor_ < n_ - 1) {
        for (int i = n_ - 1; i > cursor_; --i) at(i) = at(i - 1);
        at(cursor_) = ' ';
        step = {cursor_ + 1, true, std::nullopt};
      }
    } else if (c >= 32) {
      at(cursor_) = static_cast<char>(kind_ == FieldKind::Letter ? latinLookAlike(c) : c);
      step = {cursor_ < n_ - 1 ? cursor_ + 1 : cursor_, true, std::nullopt};
    }
    return step;
  }

  Step onExtended(std::uint8_t s) {
    Step step{cursor_, false, std::nullopt};
    const std::uint8_t back = vertical_ ? key::SCAN_DOWN : key::SCAN_LEFT;
    const std::uint8_t forward = vertical_ ? key::SCAN_UP : key::SCAN_RIGHT;
    if (s == key::SCAN_F10) {
      step.exit = FieldExit::F10;
    } else if (s == back) {
      step.cursor = std::max(cursor_ - 1, 0);
    } else if (s == forward) {
      step.cursor = std::min(cursor_ + 1, n_ - 1);
    } else if (s == key::SCAN_HOME) {
      step.cursor = 0;
    } else if (s == key::SCAN_END) {
      step.cursor = n_ - 1;
    } else if (s == key::SCAN_DEL) {
      closeUp(cursor_);
      step.changed = true;
    } else if (style_.crossExits) {
      step.exit = crossExit(s);
    }
    return step;
  }

  // The arrows across the field's direction, which leave it when the style allows.
  std::optional<FieldExit> crossExit(std::uint8_t s) const {
    if (!vertical_ && s == key::SCAN_UP) return FieldExit::Up;
    if (!vertical_ && s == key::SCAN_DOWN) return FieldExit::Down;
    if (vertical_ && s == key::SCAN_RIGHT) return FieldExit::Right;
    if (vertical_ && s == key::SCAN_LEFT) return FieldExit::Left;
    return std::nullopt;
  }

  // A left click puts the cursor on its cell; a right press and its release is Enter.
  Step onMouse() {
    Step step{cursor_, false, std::nullopt};
    const ButtonCount left = p_.mousePresses(MouseButton::Left);
    if (left.count > 0) {
      const int cell = cellAt(left.x, left.y);
      if (cell >= 0 && cell < n_) step.cursor = cell;
    }
    if (p_.mousePresses(MouseButton::Right).count > 0) rightDown_ = true;
    if (p_.mouseReleases(MouseButton::Right).count > 0 && rightDown_) step.exit = FieldExit::Enter;
    return step;
  }

  Platform& p_;
  const FieldKind kind_;
  const bool vertical_;
  const int column_, row_;
  const std::span<char> text_;
  const int n_;
  const int colour_;
  const FieldCursor style_;
  const Font& font_;
  int fx0_ = 0, fx1_ = 0, fy0_ = 0, fy1_ = 0;  // the field's pixel rectangle
  std::array<char, MAX_FIELD_LENGTH> work_{}, entry_{};
  CellSave cursorCell_;
  int cursor_ = 0;
  bool rightDown_ = false;  // a right press seen here: its release is Enter
};

FieldExit editField(Platform& p, FieldKind kind, int column, int row, std::span<char> text, int& length,
                    int colour, FieldCursor cursor) {
  length = length < 0 ? -length : length;
  const int n = std::min({length, static_cast<int>(text.size()), MAX_FIELD_LENGTH});
  if (n <= 0) return FieldExit::Enter;
  return FieldSession(p, kind, column, row, text, n, colour, cursor).run();
}

}  // namespace

FieldExit editTextField(Platform& p, int column, int row, std::span<char> text, int& length, int colour,
                        FieldCursor cursor) {
  return editField(p, FieldKind::Horizontal, column, row, text, length, colour, cursor);
}

FieldExit editLetterField(Platform& p, int column, int row, std::span<char> text, int& length,
                          int colour, FieldCursor cursor) {
  return editField(p, FieldKind::Letter, column, row, text, length, colour, cursor);
}

FieldExit editVerticalField(Platform& p, int column, int row, std::span<char> text, int& length,
                            int colour, FieldCursor cursor) {
  return editField(p, FieldKind::Vertical, column, row, text, length, colour, cursor);
}

// ---- list chooser ---------------------------------------------------------------------

ListEnd runFileList(Platform& p, int column, int firstRow, int count, int width, int& current) {
  if (count <= 0 || width <= 0) return ListEnd::F10;
  width = std::min(width, 80);
  current = std::clamp(current, 1, count);
  int x0 = column * 8, x1 = (column + width) * 8 - 1;
  int y0 = firstRow * 13, y1 = (firstRow + count) * 13 - 1;
  auto lineAt = [&](int x, int y) {
    if (x < x0 || x > x1 || y < y0 || y > y1) return 0;
    return (y - y0) / 13 + 1;
  };
  CellSave line;
  auto highlight = [&](int i) {
    line.save(p, column, (firstRow + i - 1) * 13, width, 13);
    line.put(p, PLANE_ORDERS[0], 0xFF);
  };
  highlight(current);
  confinePointer(p, x0, y0, x1, y1);
  p.mouseSetPosition((x0 + x1) / 2, (firstRow + current - 1) * 13 + 6);
  MouseState last{0, (x0 + x1) / 2, (firstRow + current - 1) * 13 + 6};
  forgetClicks(p);

  auto moveTo = [&](int i) {
    if (i == current || i < 1 || i > count) return;
    line.restore(p);
    current = i;
    highlight(current);
  };
  // The highlight goes where the pointer has gone, from wherever it was last seen.
  auto follow = [&](MouseState m) {
    if (m.x != last.x || m.y != last.y) moveTo(lineAt(m.x, m.y));
    last = m;
  };
  ListEnd end = ListEnd::Chosen;
  for (;;) {
    KeyEvent k = pollKey(p);
    // Moves that came in before the key count first: Enter and F8 act on the line the
    // pointer was taken to, which is the one the question then names.
    follow(p.mouseStateNow());
    if (k.kind == KeyEvent::CHARACTER && k.code == key::CHAR_ENTER) break;
    if (k.kind == KeyEvent::EXTENDED) {
      if (k.code == key::SCAN_F8) {
        end = ListEnd::F8;
        break;
      }
      if (k.code == key::SCAN_F10) {
        end = ListEnd::F10;
        break;
      }
      if (k.code == key::SCAN_UP) moveTo(current - 1);
      if (k.code == key::SCAN_DOWN) moveTo(current + 1);
      continue;
    }
    follow(p.mouseState());
    ButtonCount press = p.mousePresses(MouseButton::Left);
    if (press.count > 0 && lineAt(press.x, press.y) != 0) {
      moveTo(lineAt(press.x, press.y));
      waitAllUp(p, p.mouseState());
      break;
    }
  }
  line.restore(p);
  freePointer(p);
  return end;
}

// ---- strip pager ----------------------------------------------------------------------

int pagerTopAfterKey(int top, std::uint8_t scan, int strips, int first, int last) {
  int maxTop = std::max(first, last - strips + 1);
  switch (scan) {
    case key::SCAN_UP: --top; break;
    case key::SCAN_DOWN: ++top; break;
    case key::SCAN_PGUP: top -= strips; break;
    case key::SCAN_PGDN: top += strips; break;
    default: break;
  }
  return std::clamp(top, first, maxTop);
}

void showTextPages(Platform& p, int column, int row, int width, int strips, int stripHeight,
                   platform::RecordFile& file, int first, int last, int colour) {
  using namespace cp866::literals;
  width = std::max(width, 10);
  strips = std::max(strips, 3);
  int stripWidth = width - 2;
  long stripBytes = static_cast<long>(stripWidth) * stripHeight * 4;
  if (stripBytes > PAGER_STRIP_BUFFER) fatalStop(p, "pict_xms");
  if (stripHeight <= 0) return;
  if (last < first) last = first;
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::max<long>(PAGER_STRIP_BUFFER, file.recordLength())), 0);
  int top0 = row * 8;

  auto drawWindow = [&](int top) {
    for (int s = 0; s < strips; ++s) {
      int record = top + s;
      int y = top0 + s * stripHeight;
      if (record <= last && file.isOpen() && file.read(record, buffer.data())) {
        std::size_t planeSize = static_cast<std::size_t>(stripWidth) * static_cast<std::size_t>(stripHeight);
        ConstPlaneBuffers planes{buffer.data(), buffer.data() + planeSize, buffer.data() + 2 * planeSize,
                                 buffer.data() + 3 * planeSize};
        drawPlanarPicture(p, column + 1, y, stripWidth, stripHeight, 1, planes);
      } else {
        for (int r = 0; r < stripHeight; ++r) drawHLine(p, colour >> 4, y + r, (column + 1) * 8, (column + 1 + stripWidth) * 8 - 1);
      }
    }
  };
  // The hint line under the strips: the two arrows, PgUp, PgDn and the way out.
  static constexpr std::string_view kHint = "\x18\x19  PgUp  PgDn  Esc-Exit";
  int hintRow = (top0 + strips * stripHeight + 7) / 8;
  drawText8(p, column + 1, hintRow, kHint, std::min<int>(static_cast<int>(kHint.size()), stripWidth), colour);

  int top = first;
  drawWindow(top);
  forgetClicks(p);
  for (;;) {
    KeyEvent k = pollKey(p);
    if (k.kind == KeyEvent::CHARACTER && k.code == key::CHAR_ESC) break;
    if (k.kind == KeyEvent::EXTENDED) {
      int next = pagerTopAfterKey(top, k.code, strips, first, last);
      if (next != top) {
        top = next;
        drawWindow(top);
      }
      continue;
    }
    if (p.mousePresses(MouseButton::Left).count > 0) break;
  }
}

}  // namespace screen
