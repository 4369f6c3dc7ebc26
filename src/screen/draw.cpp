// Drawing on the four bit planes. Every write goes through writeMasked() or
// writeOpaque(): one byte of every plane, the bits of a mask, as the VGA's bit-mask and
// set/reset registers did, so a glyph row or eight pixels of a line cost one write per
// plane.
#include "screen/draw.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/cp866.h"
#include "screen/program_colours.h"

namespace screen {

namespace {

// Short names for the plane geometry: eight pixels share a byte, so byte column and pixel x are
// always a factor of 8 apart.
constexpr int W = platform::SCREEN_WIDTH;
constexpr int H = platform::SCREEN_HEIGHT;
constexpr int ROW_BYTES = platform::BYTES_PER_ROW;

// The pixels of `mask` in byte `offset` of every plane take colour c mod 16.
inline void writeMasked(Platform& p, int offset, std::uint8_t mask, int colour) {
  // Bit pl of the colour decides whether plane pl gets the masked bits set or cleared. Colour 9
  // (binary 1001) sets them in planes 0 and 3 and clears them in 1 and 2. Bits outside the mask
  // keep their value, which is what makes transparent drawing possible. The offset is not checked
  // here, so callers clip first.
  for (int pl = 0; pl < 4; ++pl) {
    std::uint8_t* b = p.plane(pl) + offset;
    if ((colour >> pl) & 1)
      *b = static_cast<std::uint8_t>(*b | mask);
    else
      *b = static_cast<std::uint8_t>(*b & ~mask);
  }
}

// Eight pixels: glyph bits in the foreground colour, the others in the background.
inline void writeOpaque(Platform& p, int offset, std::uint8_t bits, int fg, int bg) {
  // Both colours are merged into one byte per plane, so the old contents need not be read. Where a
  // plane's bit is set in both fg and bg the byte becomes 0xFF; where it is set in neither, 0.
  for (int pl = 0; pl < 4; ++pl) {
    std::uint8_t v = 0;
    if ((fg >> pl) & 1) v = static_cast<std::uint8_t>(v | bits);
    if ((bg >> pl) & 1) v = static_cast<std::uint8_t>(v | ~bits);
    p.plane(pl)[offset] = v;
  }
}

// Guards the byte offset: without the column test, column 80 would land in the first byte of the
// next row.
inline bool onScreenByte(int column, int y) { return column >= 0 && column < ROW_BYTES && y >= 0 && y < H; }

// Reading past the end of the text gives a blank, which is how the drawing loops pad short texts.
// The index must not be negative.
std::uint8_t charAt(std::string_view text, int i) {
  return i < static_cast<int>(text.size()) ? static_cast<std::uint8_t>(text[static_cast<std::size_t>(i)])
                                           : std::uint8_t{' '};
}

// Exactly `length` characters, cut or blank-filled, so that the trace shows what the cells show.
std::string padded(std::string_view text, int length) {
  std::string s;
  for (int i = 0; i < length; ++i) s += static_cast<char>(charAt(text, i));
  return s;
}

// Draws just the set bits of a glyph at any pixel x, splitting each glyph row over two
// neighbouring bytes when x is not a multiple of 8. Each half is clipped by itself, so a glyph
// half off the left or right edge still shows its other half.
void transparentGlyph(Platform& p, int x, int y, const Font& font, std::uint8_t ch, int colour) {
  const std::uint8_t* g = font.glyph(ch);
  // Division rounded down also for negative x, since plain integer division would round towards
  // zero. For x = -3 the column is -1 and the shift 5; for x = 13 they are 1 and 5.
  int column = x >= 0 ? x / 8 : -((7 - x) / 8);
  int shift = x - column * 8;
  for (int r = 0; r < font.height; ++r) {
    int py = y + r;
    if (py < 0 || py >= H || g[r] == 0) continue;
    auto left = static_cast<std::uint8_t>(g[r] >> shift);
    if (left && onScreenByte(column, py)) writeMasked(p, py * ROW_BYTES + column, left, colour);
    // With shift 0 the glyph row fits in one byte and there is no right part.
    if (shift > 0) {
      auto right = static_cast<std::uint8_t>(g[r] << (8 - shift));
      if (right && onScreenByte(column + 1, py))
        writeMasked(p, py * ROW_BYTES + column + 1, right, colour);
    }
  }
}

// A null result means that c is no font code, so callers use this both as the test and as the
// lookup.
const Font* font16ForCode(std::uint8_t c) {
  switch (c) {
    case CODE_FONT_THIN: return &FONT16_THIN;
    case CODE_FONT_MEDIUM: return &FONT16_MEDIUM;
    case CODE_FONT_LOW: return &FONT16_LOW;
    case CODE_FONT_BOLD: return &FONT16_BOLD;
    default: return nullptr;
  }
}

// Largest integer whose square does not exceed v, 0 for negative v: 24 gives 4, 25 gives 5. The
// two loops correct the floating-point root should it be off by one.
int isqrt(int v) {
  if (v <= 0) return 0;
  int r = static_cast<int>(std::sqrt(static_cast<double>(v)));
  while (r * r > v) --r;
  while ((r + 1) * (r + 1) <= v) ++r;
  return r;
}

// The pixels of row y inside a box with quarter-disc corners.
bool roundedSpan(int y, int y1, int y2, int x1, int x2, int radius, int& a, int& b) {
  // Gives the inclusive span a..b for one row, or false when the row has none. The radius is cut
  // to half the box's width and height, so opposite corners cannot overlap.
  if (y < y1 || y > y2 || x1 > x2) return false;
  int r = std::max(0, std::min({radius, (x2 - x1) / 2, (y2 - y1) / 2}));
  // dy is the distance into a corner zone, 0 on the straight part; dx is the indent it causes. For
  // y 0..20, x 0..40 and radius 5, row 0 has dy 5 and runs 5..35, row 2 has dy 3 and runs 1..39,
  // and row 5 is full width.
  int dy = y < y1 + r ? y1 + r - y : y > y2 - r ? y - (y2 - r) : 0;
  int dx = dy > 0 ? r - isqrt(r * r - dy * dy) : 0;
  a = x1 + dx;
  b = x2 - dx;
  return a <= b;
}

// Lets callers give opposite edges in either order; the span arithmetic relies on y1 <= y2 and x1
// <= x2.
void ordered(int& y1, int& y2, int& x1, int& x2) {
  if (y1 > y2) std::swap(y1, y2);
  if (x1 > x2) std::swap(x1, x2);
}

// Clips a rectangle of byte columns and pixel rows to the screen.
struct Clip {
  int c0, c1, r0, r1;  // [c0, c1) columns, [r0, r1) rows
  bool empty() const { return c0 >= c1 || r0 >= r1; }
};
// Negative sizes count as 0. A rectangle at column -2 with width 5 becomes columns 0..2; c0 -
// column = 2 is then how many bytes the copy routines skip in each row of the caller's picture.
Clip clipRect(int column, int row, int width, int height) {
  return Clip{std::max(column, 0), std::min(column + std::max(width, 0), ROW_BYTES), std::max(row, 0),
              std::min(row + std::max(height, 0), H)};
}

// Lists the 24 orders of four planes in lexicographic order, from 0123 (index 0, the identity) to
// 3210 (index 23). The index is part of the interface, as callers choose an order by number.
constexpr std::array<std::array<std::uint8_t, 4>, 24> makeOrders() {
  std::array<std::array<std::uint8_t, 4>, 24> out{};
  std::array<std::uint8_t, 4> a{0, 1, 2, 3};
  for (int n = 0; n < 24; ++n) {
    out[static_cast<std::size_t>(n)] = a;
    // next permutation in lexicographic order
    int i = 2;
    while (i >= 0 && a[static_cast<std::size_t>(i)] >= a[static_cast<std::size_t>(i + 1)]) --i;
    // No ascending pair is left, which happens after 3210 has been stored as the last entry.
    if (i < 0) break;
    // Takes the rightmost element larger than a[i], swaps the two and reverses the tail. From
    // 0132: i = 1, j = 3, the swap gives 0231 and the reversal 0213.
    int j = 3;
    while (a[static_cast<std::size_t>(j)] <= a[static_cast<std::size_t>(i)]) --j;
    std::swap(a[static_cast<std::size_t>(i)], a[static_cast<std::size_t>(j)]);
    for (int l = i + 1, r = 3; l < r; ++l, --r) std::swap(a[static_cast<std::size_t>(l)], a[static_cast<std::size_t>(r)]);
  }
  return out;
}

}  // namespace

const std::array<std::array<std::uint8_t, 4>, 24> PLANE_ORDERS = makeOrders();

// ---- mode, palette, text page ------------------------------------------------------

void setVideoMode(Platform& p, int mode) { p.setVideoMode(mode); }
void setDacColour(Platform& p, int reg, int red, int green, int blue) { p.setDacColour(reg, red, green, blue); }
void restoreStandardPalette(Platform& p) { p.restoreStandardPalette(); }
void saveTextScreen(Platform& p, std::uint8_t* buffer4000) { p.saveTextScreen(buffer4000); }
void restoreTextScreen(Platform& p, const std::uint8_t* buffer4000) { p.restoreTextScreen(buffer4000); }

// A colour number reaches the screen in two steps, through its palette register to a DAC register,
// so both are set for each table entry. Colour 0 is pointed at DAC register 0 and made black
// before the table is applied.
void setProgramColours(Platform& p) {
  p.setPaletteRegister(0, 0);
  p.setDacColour(0, 0, 0, 0);
  for (const auto& e : PROGRAM_COLOURS) {
    p.setPaletteRegister(e.colour, e.reg);
    p.setDacColour(e.reg, e.r, e.g, e.b);
  }
}

// ---- text --------------------------------------------------------------------------

void drawCell(Platform& p, int column, int pixelRow, const Font& font, std::uint8_t ch, int colour) {
  // A column off the screen drops the whole cell, while rows are tested one by one below, so a
  // cell cut by the top or bottom edge still shows its visible rows.
  if (column < 0 || column >= ROW_BYTES) return;
  const std::uint8_t* g = font.glyph(ch);
  // Colour byte 0x1F, for example, is foreground 15 on background 1.
  int fg = colour & 15, bg = (colour >> 4) & 15;
  for (int r = 0; r < font.height; ++r) {
    int y = pixelRow + r;
    if (y < 0 || y >= H) continue;
    writeOpaque(p, y * ROW_BYTES + column, g[r], fg, bg);
  }
}

namespace {
// Common body of the fixed-font texts. The row is counted in font heights, so row 2 starts at
// pixel row 32 with a 16-row font and at 26 with a 13-row one. A length of 0 or less draws nothing
// and traces an empty text.
void cellsText(Platform& p, const char* op, int column, int row, const Font& font,
               std::string_view text, int length, int colour) {
  for (int i = 0; i < length; ++i) drawCell(p, column + i, row * font.height, font, charAt(text, i), colour);
  p.markDirty();
  if (p.tracing()) p.traceText(op, column, row, font.name, colour, padded(text, std::max(length, 0)));
}
}  // namespace

void drawText16(Platform& p, int column, int row, std::string_view text, int length, int colour) {
  cellsText(p, "drawText16", column, row, FONT16_THIN, text, length, colour);
}

void drawText13(Platform& p, int column, int row, std::string_view text, int length, int colour) {
  cellsText(p, "drawText13", column, row, FONT13, text, length, colour);
}

void drawRichText16(Platform& p, int column, int row, std::string_view text, int length,
                    int colourA, int colourB) {
  // The index i runs over the characters including codes, `at` over the cells drawn. Consecutive
  // characters of one font and colour gather in `run` and are traced together.
  const Font* font = &FONT16_THIN;
  int colour = colourA;
  int at = column;
  std::string run;
  int runStart = column;
  // Must be called before font or colour changes, because it reports the run with the values still
  // in force. An empty run leaves no trace, so adjacent codes do no harm.
  auto flush = [&] {
    if (!run.empty() && p.tracing()) p.traceText("drawRichText16", runStart, row, font->name, colour, run);
    run.clear();
    runStart = at;
  };
  for (int i = 0; i < length; ++i) {
    std::uint8_t c = charAt(text, i);
    if (c == CODE_COLOURS_A || c == CODE_COLOURS_B) {
      flush();
      colour = c == CODE_COLOURS_A ? colourA : colourB;
    } else if (const Font* f = font16ForCode(c)) {
      flush();
      font = f;
    } else if (c == CODE_SKIP_FIVE) {
      // Together with the loop's own increment this passes over five characters: a code at index 3
      // makes index 8 the next one read. The run is not flushed, since the cells before and after
      // the skip adjoin on the screen.
      i += 4;
    } else {
      drawCell(p, at, row * 16, *font, c, colour);
      run += static_cast<char>(c);
      ++at;
    }
  }
  // The last run has no code after it to flush it.
  flush();
  p.markDirty();
}

void drawTextAtPixel(Platform& p, int column, int row, int offsetX, int offsetY,
                     std::string_view text, int length, int colour) {
  const Font* font = &FONT16_THIN;
  // Positions are kept in pixels from here on, and the trace receives pixels too, unlike the
  // cell-based texts.
  int x = column * 8 + offsetX;
  int y = row * 16 + offsetY;
  std::string run;
  int runX = x;
  auto flush = [&] {
    if (!run.empty() && p.tracing()) p.traceText("drawTextAtPixel", runX, y, font->name, colour & 15, run);
    run.clear();
    runX = x;
  };
  for (int i = 0; i < length; ++i) {
    std::uint8_t c = charAt(text, i);
    // Font codes are the only ones recognised here; the colour and skip codes are drawn as
    // ordinary glyphs and take 8 pixels.
    if (const Font* f = font16ForCode(c)) {
      flush();
      font = f;
      continue;
    }
    transparentGlyph(p, x, y, *font, c, colour & 15);
    run += static_cast<char>(c);
    x += 8;
  }
  flush();
  p.markDirty();
}

void drawText8(Platform& p, int column, int row, std::string_view text, int length, int colour) {
  const Font* font = &FONT8_THIN;
  int at = column;
  std::string run;
  int runStart = column;
  auto flush = [&] {
    if (!run.empty() && p.tracing()) p.traceText("drawText8", runStart, row, font->name, colour, run);
    run.clear();
    runStart = at;
  };
  for (int i = 0; i < length; ++i) {
    std::uint8_t c = charAt(text, i);
    // Two fonts exist at this size, so just codes 1 and 3 act; any other code takes a cell like a
    // normal character.
    if (c == CODE_FONT_THIN || c == CODE_FONT_MEDIUM) {
      flush();
      font = c == CODE_FONT_THIN ? &FONT8_THIN : &FONT8_BOLD;
      continue;
    }
    drawCell(p, at, row * 8, *font, c, colour);
    run += static_cast<char>(c);
    ++at;
  }
  flush();
  p.markDirty();
}

void drawVerticalText(Platform& p, int column, int row, int pitch, std::string_view text,
                      int length, int colour) {
  int step = 8 + std::clamp(pitch, 0, 3);
  int top = row * 8;
  std::string shown;
  // Goes upwards until the text ends or a cell would start above the screen. With row 2 and pitch
  // 1 the cells start at pixel rows 16 and 7; the next would be -2, so two characters are drawn.
  // The trace gets these alone, not the requested length.
  for (int i = 0; i < length && top >= 0; ++i, top -= step) {
    drawCell(p, column, top, FONT8_ROTATED, charAt(text, i), colour);
    shown += static_cast<char>(charAt(text, i));
  }
  p.markDirty();
  if (p.tracing()) p.traceText("drawVerticalText", column, row, FONT8_ROTATED.name, colour, shown);
}

// ---- shapes ------------------------------------------------------------------------

namespace {
// Silently drops points off the screen, so the shape routines need no clipping of their own. It
// does not mark the platform dirty; the public routines do that once per shape.
inline void pixelRaw(Platform& p, int x, int y, int colour) {
  if (x < 0 || x >= W || y < 0 || y >= H) return;
  // The leftmost pixel of a byte is its highest bit: x = 10 is byte 1, mask 0x20.
  writeMasked(p, y * ROW_BYTES + x / 8, static_cast<std::uint8_t>(0x80 >> (x % 8)), colour);
}

// Both ends are inclusive and may come in either order; the part outside the screen is cut off.
void hlineRaw(Platform& p, int colour, int y, int x1, int x2) {
  if (y < 0 || y >= H) return;
  if (x1 > x2) std::swap(x1, x2);
  x1 = std::max(x1, 0);
  x2 = std::min(x2, W - 1);
  if (x1 > x2) return;
  int b1 = x1 / 8, b2 = x2 / 8;
  // Masks for the partly covered end bytes. For x 3..12 they are 0x1F in byte 0 and 0xF8 in byte
  // 1.
  auto first = static_cast<std::uint8_t>(0xFF >> (x1 % 8));
  auto last = static_cast<std::uint8_t>(0xFF << (7 - x2 % 8));
  int base = y * ROW_BYTES;
  // When both ends share a byte the masks are intersected, otherwise pixels outside the line would
  // be painted: x 2..5 gives 0x3F & 0xFC = 0x3C.
  if (b1 == b2) {
    writeMasked(p, base + b1, static_cast<std::uint8_t>(first & last), colour);
    return;
  }
  writeMasked(p, base + b1, first, colour);
  for (int b = b1 + 1; b < b2; ++b) writeMasked(p, base + b, 0xFF, colour);
  writeMasked(p, base + b2, last, colour);
}

// Integer midpoint circle. It walks one eighth from (radius, 0) to the diagonal and mirrors each
// point into the other seven; err tells whether x must step inwards. Radius 3 visits (3,0), (3,1)
// and (2,2). Points on the axes and diagonals are plotted more than once, so `plot` must tolerate
// repeats.
template <typename Plot>
void circlePoints(int radius, Plot plot) {
  int x = radius, y = 0, err = 1 - radius;
  while (x >= y) {
    plot(x, y);
    plot(y, x);
    plot(-y, x);
    plot(-x, y);
    plot(-x, -y);
    plot(-y, -x);
    plot(y, -x);
    plot(x, -y);
    ++y;
    if (err < 0) {
      err += 2 * y + 1;
    } else {
      --x;
      err += 2 * (y - x) + 1;
    }
  }
}
}  // namespace

void putPixel(Platform& p, int x, int y, int colour) {
  pixelRaw(p, x, y, colour);
  p.markDirty();
}

void drawHLine(Platform& p, int colour, int y, int x1, int x2) {
  hlineRaw(p, colour, y, std::max(x1, 0), std::max(x2, 0));
  p.markDirty();
}

void drawLine(Platform& p, int x1, int y1, int x2, int y2, int colour) {
  // Bresenham's line for all directions. dy is held negative so that one error term serves both
  // axes, and a pass may step in x, in y or in both. From (0,0) to (3,1) it plots (0,0), (1,0),
  // (2,1), (3,1).
  int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
  int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    pixelRaw(p, x1, y1, colour);
    // The test comes after plotting, so both end points are drawn and a line of zero length is one
    // pixel.
    if (x1 == x2 && y1 == y2) break;
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x1 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y1 += sy;
    }
  }
  p.markDirty();
}

void drawCircle(Platform& p, int cx, int cy, int radius, int colour) {
  if (radius < 0) return;
  circlePoints(radius, [&](int dx, int dy) { pixelRaw(p, cx + dx, cy + dy, colour); });
  p.markDirty();
}

void fillDisc(Platform& p, int cx, int cy, int radius, int colour) {
  if (radius < 0) return;
  for (int dy = -radius; dy <= radius; ++dy) {
    // Half-width of the row: for radius 5 and dy = 3 it is 4, so the row covers nine pixels.
    int dx = isqrt(radius * radius - dy * dy);
    hlineRaw(p, colour, cy + dy, cx - dx, cx + dx);
  }
  p.markDirty();
}

void drawArc(Platform& p, int cx, int cy, int radius, int colour, int startDegrees, int endDegrees) {
  if (radius < 0) return;
  // Must be decided before the angles are reduced: 0 to 360 would otherwise become 0 to 0 and lose
  // nearly the whole circle.
  bool full = endDegrees - startDegrees >= 360 || startDegrees - endDegrees >= 360;
  double s = std::fmod(static_cast<double>(startDegrees), 360.0);
  if (s < 0) s += 360.0;
  double e = std::fmod(static_cast<double>(endDegrees), 360.0);
  if (e < 0) e += 360.0;
  // An arc across the zero direction gets its end above 360: 350 to 10 becomes 350 to 370. A point
  // at 5 degrees then matches through the second test below, as 365.
  if (e < s) e += 360.0;
  circlePoints(radius, [&](int dx, int dy) {
    // dy is negated because screen y grows downwards while the angles run counter-clockwise.
    double a = std::atan2(static_cast<double>(-dy), static_cast<double>(dx)) * 180.0 / M_PI;
    if (a < 0) a += 360.0;
    if (full || (a >= s && a <= e) || (a + 360.0 >= s && a + 360.0 <= e))
      pixelRaw(p, cx + dx, cy + dy, colour);
  });
  p.markDirty();
}

void fillRoundedBox(Platform& p, int y1, int y2, int x1, int x2, int radius, int colour) {
  ordered(y1, y2, x1, x2);
  // The loop is cut to the screen, but the span is computed from the uncut box, so a box partly
  // off the screen keeps its true corner shape.
  for (int y = std::max(y1, 0); y <= std::min(y2, H - 1); ++y) {
    int a = 0, b = 0;
    if (roundedSpan(y, y1, y2, x1, x2, radius, a, b)) hlineRaw(p, colour, y, a, b);
  }
  p.markDirty();
}

void frameRoundedBox(Platform& p, int y1, int y2, int x1, int x2, int radius, int colour,
                     int thickness) {
  ordered(y1, y2, x1, x2);
  int t = std::max(thickness, 0);
  if (t == 0) return;
  // The ring between the box and the box t pixels further in, whose corners share the
  // centres of the outer ones: solid, with no gaps between neighbouring outlines.
  int innerRadius = std::max(0, std::min({radius, (x2 - x1) / 2, (y2 - y1) / 2}) - t);
  // Rows that also cross the inner box get a left and a right piece; the others lie in the top or
  // bottom bar and are filled across. For y 0..20, x 0..40, radius 5, thickness 2, row 10 gives
  // 0..1 and 39..40, while row 1 gives 2..38.
  for (int y = std::max(y1, 0); y <= std::min(y2, H - 1); ++y) {
    int a = 0, b = 0, c = 0, d = 0;
    if (!roundedSpan(y, y1, y2, x1, x2, radius, a, b)) continue;
    if (roundedSpan(y, y1 + t, y2 - t, x1 + t, x2 - t, innerRadius, c, d)) {
      hlineRaw(p, colour, y, a, c - 1);
      hlineRaw(p, colour, y, d + 1, b);
    } else {
      hlineRaw(p, colour, y, a, b);
    }
  }
  p.markDirty();
}

void drawStandardWindow(Platform& p, int y1, int y2, int x1, int x2, int radius, int colour) {
  // The order matters because the three overlap: the shadow is a ring that also runs over the
  // filled interior, so the fill has to come first, and the frame goes last to lie on top of the
  // shadow.
  fillRoundedBox(p, y1, y2, x1, x2, radius, colour);
  frameRoundedBox(p, y1 + 3, y2 + 3, x1 + 4, x2 + 4, radius, 4, 6);
  frameRoundedBox(p, y1, y2, x1, x2, radius, 9, 5);
}

// ---- rectangles and pictures --------------------------------------------------------

void saveRectToXms(Platform& p, int column, int row, int width, int height, std::uint16_t& handle) {
  // Traced before anything can fail, as in the matching restore, so the trace shows the pair even
  // if no block was obtained.
  p.traceWindow(true, column, row, width, height);
  handle = 0;
  if (width <= 0 || height <= 0) return;
  std::uint32_t size = 4u * static_cast<std::uint32_t>(width) * static_cast<std::uint32_t>(height);
  int error = 0;
  // Size in whole kilobytes, rounded up: 10 columns by 20 rows need 800 bytes and take 1 KB. An
  // exact multiple of 1024 takes one more.
  p.xms().allocate(static_cast<int>(size / 1024 + 1), handle, error);
  if (error != 0) {
    handle = 0;
    return;
  }
  // The buffer has the full requested size even if the rectangle is cut by the screen edge, so
  // offsets stay the same on restore; the parts off the screen are stored as 0.
  std::vector<std::uint8_t> data(size, 0);
  Clip c = clipRect(column, row, width, height);
  if (!c.empty())
    for (int y = c.r0; y < c.r1; ++y)
      for (int pl = 0; pl < 4; ++pl)
        std::memcpy(&data[static_cast<std::size_t>(((y - row) * 4 + pl) * width + (c.c0 - column))],
                    p.plane(pl) + y * ROW_BYTES + c.c0, static_cast<std::size_t>(c.c1 - c.c0));
  p.xms().store(data.data(), handle, 0, size, error);
  // A block that could not be filled is given back at once, and handle 0 keeps the restore from
  // copying it to the screen.
  if (error != 0) p.xms().free(handle, error), handle = 0;
}

namespace {
// Writes a row-interleaved picture of the block onto the screen.
bool blockToScreen(Platform& p, int column, int row, int width, int height, std::uint16_t handle,
                   const std::array<std::uint8_t, 4>& order, int invert) {
  // False means that there was no picture to show; a picture lying wholly off the screen still
  // counts as success.
  if (handle == 0 || width <= 0 || height <= 0) return false;
  std::uint32_t size = 4u * static_cast<std::uint32_t>(width) * static_cast<std::uint32_t>(height);
  std::vector<std::uint8_t> data(size, 0);
  int error = 0;
  p.xms().fetch(data.data(), handle, 0, size, error);
  if (error != 0) return false;
  Clip c = clipRect(column, row, width, height);
  if (c.empty()) return true;
  for (int y = c.r0; y < c.r1; ++y)
    for (int pl = 0; pl < 4; ++pl) {
      // Row first, then plane, then byte. With width 10, plane 3 of picture row 2 starts at (2 * 4
      // + 3) * 10 = 110.
      const std::uint8_t* src =
          &data[static_cast<std::size_t>(((y - row) * 4 + order[static_cast<std::size_t>(pl)]) * width + (c.c0 - column))];
      std::uint8_t* dst = p.plane(pl) + y * ROW_BYTES + c.c0;
      // The inversion bit belongs to the screen plane, after reordering, not to the plane of the
      // picture it came from.
      std::uint8_t x = ((invert >> pl) & 1) ? 0xFF : 0x00;
      for (int i = 0; i < c.c1 - c.c0; ++i) dst[i] = static_cast<std::uint8_t>(src[i] ^ x);
    }
  p.markDirty();
  return true;
}
}  // namespace

void restoreRectFromXms(Platform& p, int column, int row, int width, int height,
                        std::uint16_t& handle) {
  p.traceWindow(false, column, row, width, height);
  if (handle == 0) return;
  blockToScreen(p, column, row, width, height, handle, PLANE_ORDERS[0], 0);
  int error = 0;
  // Freed whether or not the copy succeeded, so a handle serves for one restore; a second call
  // finds 0 and does nothing.
  p.xms().free(handle, error);
  handle = 0;
}

void drawXmsPicture(Platform& p, int column, int row, int width, int height, std::uint16_t handle,
                    int colourSet, int inversionMask) {
  // Values out of range fall back to the unchanged picture instead of indexing outside
  // PLANE_ORDERS. The number counts from 0 here, but from 1 in drawPlanarPicture.
  if (colourSet < 0 || colourSet > 23) colourSet = 0;
  if (inversionMask < 0 || inversionMask > 15) inversionMask = 0;
  blockToScreen(p, column, row, width, height, handle, PLANE_ORDERS[static_cast<std::size_t>(colourSet)],
                inversionMask);
}

void saveRectToMemory(Platform& p, int column, int row, int width, int height,
                      const PlaneBuffers& planes) {
  p.traceWindow(true, column, row, width, height);
  Clip c = clipRect(column, row, width, height);
  // Each buffer must hold width x height bytes. Bytes for parts off the screen are not written and
  // keep what the caller had there.
  if (c.empty()) return;
  for (int pl = 0; pl < 4; ++pl)
    for (int y = c.r0; y < c.r1; ++y)
      std::memcpy(planes[static_cast<std::size_t>(pl)] + (y - row) * width + (c.c0 - column),
                  p.plane(pl) + y * ROW_BYTES + c.c0, static_cast<std::size_t>(c.c1 - c.c0));
}

namespace {
void planesToScreen(Platform& p, int column, int row, int width, int height,
                    const ConstPlaneBuffers& planes, const std::array<std::uint8_t, 4>& order) {
  Clip c = clipRect(column, row, width, height);
  if (c.empty()) return;
  for (int pl = 0; pl < 4; ++pl) {
    // The order is indexed by the screen plane and yields the picture plane to read, the same
    // direction as in blockToScreen.
    const std::uint8_t* src = planes[order[static_cast<std::size_t>(pl)]];
    for (int y = c.r0; y < c.r1; ++y)
      std::memcpy(p.plane(pl) + y * ROW_BYTES + c.c0, src + (y - row) * width + (c.c0 - column),
                  static_cast<std::size_t>(c.c1 - c.c0));
  }
  p.markDirty();
}
}  // namespace

void restoreRectFromMemory(Platform& p, int column, int row, int width, int height,
                           const ConstPlaneBuffers& planes) {
  p.traceWindow(false, column, row, width, height);
  planesToScreen(p, column, row, width, height, planes, PLANE_ORDERS[0]);
}

void drawPlanarPicture(Platform& p, int column, int row, int width, int height, int permutation,
                       const ConstPlaneBuffers& planes) {
  if (permutation < 1 || permutation > 24) permutation = 1;
  planesToScreen(p, column, row, width, height, planes,
                 PLANE_ORDERS[static_cast<std::size_t>(permutation - 1)]);
}

void drawButtonPicture(Platform& p, int column, int row, int width, int height,
                       const std::uint8_t* picture) {
  if (picture == nullptr || width <= 0 || height <= 0) return;
  std::size_t planeSize = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  // The picture must hold 4 x width x height bytes. The row counts in picture heights: row 3 of a
  // 16-row button starts at pixel row 48.
  ConstPlaneBuffers planes{picture, picture + planeSize, picture + 2 * planeSize, picture + 3 * planeSize};
  planesToScreen(p, column, row * height, width, height, planes, PLANE_ORDERS[0]);
}

void scrollRect(Platform& p, int column, int row, int width, int height, int direction) {
  if (direction == 0 || height <= 0) return;
  // Only the columns are clipped here; rows are checked one by one in copyRow, since source and
  // target rows can leave the screen separately.
  Clip c = clipRect(column, 0, width, H);
  if (c.empty()) return;
  auto copyRow = [&](int from, int to) {
    if (from < 0 || from >= H || to < 0 || to >= H) return;
    for (int pl = 0; pl < 4; ++pl)
      std::memmove(p.plane(pl) + to * ROW_BYTES + c.c0, p.plane(pl) + from * ROW_BYTES + c.c0,
                   static_cast<std::size_t>(c.c1 - c.c0));
  };
  // Rows are copied starting from the side the block moves towards, so none is overwritten before
  // it has been read. For rows 10..14 moved down by 2, 14 goes to 16 first; starting at the top,
  // row 10 would replace row 12 before its copy.
  if (direction > 0)
    for (int y = row + height - 1; y >= row; --y) copyRow(y, y + direction);
  else
    for (int y = row; y < row + height; ++y) copyRow(y, y + direction);
  p.markDirty();
}

// ---- extended-memory blocks --------------------------------------------------------

void xmsInit(Platform& p, int& status) { status = p.xms().init(); }
void xmsAllocate(Platform& p, int sizeKb, std::uint16_t& handle, int& error) {
  p.xms().allocate(sizeKb, handle, error);
}
void xmsFree(Platform& p, std::uint16_t& handle, int& error) { p.xms().free(handle, error); }
void xmsStore(Platform& p, const void* memory, std::uint16_t handle, std::uint32_t offset,
              std::uint32_t length, int& error) {
  p.xms().store(memory, handle, offset, length, error);
}
void xmsFetch(Platform& p, void* memory, std::uint16_t handle, std::uint32_t offset,
              std::uint32_t length, int& error) {
  p.xms().fetch(memory, handle, offset, length, error);
}

[[noreturn]] void fatalStop(Platform& p, std::string_view message, int exitCode) {
  // Text mode and palette come back before the message is printed, so that it appears on a
  // readable screen.
  p.setVideoMode(platform::VIDEO_MODE_TEXT);
  p.restoreStandardPalette();
  std::string text = cp866::toUtf8(message);
  std::fprintf(stdout, "%s\n", text.c_str());
  // A null argument flushes all open output streams. std::exit then ends the process without
  // running destructors of the callers' local objects.
  std::fflush(nullptr);
  std::exit(exitCode);
}

}  // namespace screen
