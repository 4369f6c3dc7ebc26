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
  freePointer(p);
  if (!wasVisible) p.mouseHide();
}

void pollButtonColumn(Platform& p, int x, int y, int width, int count, int height, int& hit) {
  hit = 0;
  if (count <= 0 || width <= 0 || height <= 0) return;
  auto outline = [&](int k, bool raised) {
    int top = y + (k - 1) * height, bottom = top + height - 1, right = x + width - 1;
    int light = raised ? 11 : 7, dark = raised ? 4 : 7;
    drawHLine(p, light, top, x, right);
    drawLine(p, x, top, x, bottom, light);
    drawHLine(p, dark, bottom, x, right);
    drawLine(p, right, top, right, bottom, dark);
  };
  int shown = 0;
  for (;;) {
    MouseState m = p.mouseState();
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

void editField(Platform& p, FieldKind kind, int column, int row, std::span<char> text, int& length,
               int colour, int& mode) {
  length = length < 0 ? -length : length;
  int n = std::min({length, static_cast<int>(text.size()), MAX_FIELD_LENGTH});
  bool vertical = kind == FieldKind::Vertical;
  const Font& font = vertical ? FONT8_ROTATED : FONT13;
  if (n <= 0) {
    mode = FIELD_ENTER;
    return;
  }
  bool crossExits = mode < 0;
  int permutation = mode < 0 ? -mode : mode;
  std::array<char, MAX_FIELD_LENGTH> work{}, entry{};
  std::copy_n(text.begin(), n, work.begin());
  entry = work;

  // Cell i: byte column and top pixel row.
  auto cellColumn = [&](int i) { return vertical ? column : column + i; };
  auto cellTop = [&](int i) { return vertical ? row * 8 - i * 8 : row * 13; };
  int fx0 = column * 8, fx1 = vertical ? fx0 + 7 : (column + n) * 8 - 1;
  int fy0 = vertical ? cellTop(n - 1) : cellTop(0), fy1 = vertical ? row * 8 + 7 : cellTop(0) + 12;
  auto cellAt = [&](int x, int y) {
    if (x < fx0 || x > fx1 || y < fy0 || y > fy1) return -1;
    return vertical ? (row * 8 + 7 - y) / 8 : (x - fx0) / 8;
  };

  auto showText = [&](bool traced) {
    std::string_view s(work.data(), static_cast<std::size_t>(n));
    if (traced) {
      if (vertical)
        drawVerticalText(p, column, row, 0, s, n, colour);
      else
        drawText13(p, column, row, s, n, colour);
      return;
    }
    for (int i = 0; i < n; ++i)
      drawCell(p, cellColumn(i), cellTop(i), font, static_cast<std::uint8_t>(work[static_cast<std::size_t>(i)]), colour);
    p.markDirty();
  };
  auto sync = [&] { std::copy_n(work.begin(), n, text.begin()); };

  CellSave cursorCell;
  int cursor = 0;
  // The cell recoloured by the mode's plane order; a cell that order leaves as it was
  // (black on yellow has the same bit in every plane) is shown inverted instead.
  auto showCursor = [&] {
    cursorCell.save(p, cellColumn(cursor), cellTop(cursor), 1, font.height);
    int perm = permutation >= 1 && permutation <= 24 ? permutation : 1;
    const auto& order = PLANE_ORDERS[static_cast<std::size_t>(perm - 1)];
    bool changes = false;
    for (int pl = 0; pl < 4 && !changes; ++pl)
      changes = cursorCell.planes[static_cast<std::size_t>(pl)] != cursorCell.planes[order[static_cast<std::size_t>(pl)]];
    cursorCell.put(p, order, changes ? 0 : 0xFF);
  };
  auto hideCursor = [&] { cursorCell.restore(p); };

  showText(true);
  if (n > 1 && p.mousePresent()) {
    confinePointer(p, fx0, fy0, fx1, fy1);
    p.mouseSetPosition((fx0 + fx1) / 2, (fy0 + fy1) / 2);
  }
  forgetClicks(p);  // the click that opened the field is no click in it
  bool rightDown = false;  // a right press seen here: its release is Enter
  showCursor();

  int result = 0;
  while (result == 0) {
    KeyEvent k = pollKey(p);
    int newCursor = cursor;
    bool changed = false;
    if (k.kind == KeyEvent::CHARACTER) {
      std::uint8_t c = k.code;
      if (c == key::CHAR_ENTER) {
        result = FIELD_ENTER;
      } else if (c == key::CHAR_ESC) {
        work = entry;
        newCursor = 0;
        changed = true;
      } else if (c == key::CHAR_TAB) {
        if (crossExits) result = FIELD_TAB;
      } else if (c == key::CHAR_BACKSPACE) {
        if (cursor > 0) {
          for (int i = cursor - 1; i < n - 1; ++i) work[static_cast<std::size_t>(i)] = work[static_cast<std::size_t>(i + 1)];
          work[static_cast<std::size_t>(n - 1)] = ' ';
          newCursor = cursor - 1;
          changed = true;
        }
      } else if (c == key::CHAR_BLANK) {
        if (cursor < n - 1) {
          for (int i = n - 1; i > cursor; --i) work[static_cast<std::size_t>(i)] = work[static_cast<std::size_t>(i - 1)];
          work[static_cast<std::size_t>(cursor)] = ' ';
          newCursor = cursor + 1;
          changed = true;
        }
      } else if (c >= 32) {
        work[static_cast<std::size_t>(cursor)] = static_cast<char>(kind == FieldKind::Letter ? latinLookAlike(c) : c);
        if (cursor < n - 1) newCursor = cursor + 1;
        changed = true;
      }
    } else if (k.kind == KeyEvent::EXTENDED) {
      std::uint8_t s = k.code;
      std::uint8_t back = vertical ? key::SCAN_DOWN : key::SCAN_LEFT;
      std::uint8_t forward = vertical ? key::SCAN_UP : key::SCAN_RIGHT;
      if (s == key::SCAN_F10) {
        result = FIELD_F10;
      } else if (s == back) {
        newCursor = std::max(cursor - 1, 0);
      } else if (s == forward) {
        newCursor = std::min(cursor + 1, n - 1);
      } else if (s == key::SCAN_HOME) {
        newCursor = 0;
      } else if (s == key::SCAN_END) {
        newCursor = n - 1;
      } else if (s == key::SCAN_DEL) {
        for (int i = cursor; i < n - 1; ++i) work[static_cast<std::size_t>(i)] = work[static_cast<std::size_t>(i + 1)];
        work[static_cast<std::size_t>(n - 1)] = ' ';
        changed = true;
      } else if (crossExits) {
        if (!vertical && s == key::SCAN_UP) result = FIELD_UP;
        if (!vertical && s == key::SCAN_DOWN) result = FIELD_DOWN;
        if (vertical && s == key::SCAN_RIGHT) result = FIELD_RIGHT;
        if (vertical && s == key::SCAN_LEFT) result = FIELD_LEFT;
      }
    } else {
      ButtonCount left = p.mousePresses(MouseButton::Left);
      if (left.count > 0) {
        int at = cellAt(left.x, left.y);
        if (at >= 0 && at < n) newCursor = at;
      }
      if (p.mousePresses(MouseButton::Right).count > 0) rightDown = true;
      if (p.mouseReleases(MouseButton::Right).count > 0 && rightDown) result = FIELD_ENTER;
    }
    if (result != 0) break;
    if (changed || newCursor != cursor) {
      hideCursor();
      if (changed) {
        sync();
        showText(false);
      }
      cursor = newCursor;
      showCursor();
    }
  }

  hideCursor();
  if (result != FIELD_ENTER) work = entry;
  sync();
  showText(true);
  freePointer(p);
  p.mouseSetPosition(320, 240);
  mode = result;
}

}  // namespace

void editTextField(Platform& p, int column, int row, std::span<char> text, int& length, int colour,
                   int& mode) {
  editField(p, FieldKind::Horizontal, column, row, text, length, colour, mode);
}

void editLetterField(Platform& p, int column, int row, std::span<char> text, int& length,
                     int colour, int& mode) {
  editField(p, FieldKind::Letter, column, row, text, length, colour, mode);
}

void editVerticalField(Platform& p, int column, int row, std::span<char> text, int& length,
                       int colour, int& mode) {
  editField(p, FieldKind::Vertical, column, row, text, length, colour, mode);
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
  ListEnd end = ListEnd::Chosen;
  for (;;) {
    KeyEvent k = pollKey(p);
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
    MouseState m = p.mouseState();
    if (m.x != last.x || m.y != last.y) moveTo(lineAt(m.x, m.y));
    last = m;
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
