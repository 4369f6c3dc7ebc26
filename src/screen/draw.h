// The drawing layer under every screen: video mode and palette, text in the built-in
// fonts, lines, circles and rounded boxes, saved rectangles and four-plane pictures,
// and the extended-memory block operations.
//
// Everything writes the four bit planes of the platform a byte (8 pixels) at a time
// through a bit mask, the way the VGA's set/reset and bit-mask registers did, and
// marks the platform dirty. Texts are code-page-866 bytes; every text drawn is also
// handed to the platform's trace. Positions are as the screens give them:
//   column  byte column 0..79 (pixel x = 8 x column)
//   row     a text row of the font's height, or a pixel row where it says so
// Colour bytes: background c div 16, foreground c mod 16 for opaque cells; transparent
// glyphs use c mod 16.
//
// Nothing here keeps state. Drawing that would leave the screen is cut at its edges
// (the planes are never written outside their 640 x 480 pixels).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/platform.h"
#include "screen/fonts.h"

namespace screen {

using platform::Platform;

// ---- mode, palette, text page ------------------------------------------------------
void setVideoMode(Platform& p, int mode);  // 18: 640 x 480 x 16, 3: 80 x 25 text
void setDacColour(Platform& p, int reg, int red, int green, int blue);  // 6-bit components
void restoreStandardPalette(Platform& p);
void saveTextScreen(Platform& p, std::uint8_t* buffer4000);
void restoreTextScreen(Platform& p, const std::uint8_t* buffer4000);
// The program's colour table: a ramp of bluish greys 1..14, dark blue 8, yellow 15.
void setProgramColours(Platform& p);

// ---- text --------------------------------------------------------------------------
// `length` characters are drawn; a text shorter than that is padded with blanks. Font
// and colour codes inside a text count in the length but take no place on the screen.
inline constexpr char CODE_FONT_THIN = 1, CODE_COLOURS_A = 2, CODE_FONT_MEDIUM = 3,
                      CODE_COLOURS_B = 4, CODE_FONT_LOW = 5, CODE_FONT_BOLD = 15,
                      CODE_SKIP_FIVE = 20;

// Opaque FONT16_THIN cells at a 16-pixel text row.
void drawText16(Platform& p, int column, int row, std::string_view text, int length, int colour);
// Opaque cells; code 2 selects colours A, 4 colours B, 1/3/5/15 the 16-row fonts, 20
// skips itself and the next four characters.
void drawRichText16(Platform& p, int column, int row, std::string_view text, int length,
                    int colourA, int colourB);
// Transparent glyphs at pixel (8 column + offsetX, 16 row + offsetY), FONT16_THIN until
// a font code (1, 3, 5, 15) selects another.
void drawTextAtPixel(Platform& p, int column, int row, int offsetX, int offsetY,
                     std::string_view text, int length, int colour);
// Opaque 8 x 8 cells at an 8-pixel text row: FONT8_THIN, code 3 FONT8_BOLD, code 1 back.
void drawText8(Platform& p, int column, int row, std::string_view text, int length, int colour);
// Opaque FONT13 cells at a 13-pixel text row.
void drawText13(Platform& p, int column, int row, std::string_view text, int length, int colour);
// Opaque FONT8_ROTATED cells reading upwards: the first character in the 8-pixel text row
// `row`, each next one 8 + pitch (pitch 0..3) pixels higher; stops at the top edge.
void drawVerticalText(Platform& p, int column, int row, int pitch, std::string_view text,
                      int length, int colour);

// One opaque cell of any font with its top-left pixel row given; no trace. The fields
// and the test helpers draw single cells with it.
void drawCell(Platform& p, int column, int pixelRow, const Font& font, std::uint8_t ch, int colour);

// ---- shapes ------------------------------------------------------------------------
void putPixel(Platform& p, int x, int y, int colour);
void drawHLine(Platform& p, int colour, int y, int x1, int x2);
void drawLine(Platform& p, int x1, int y1, int x2, int y2, int colour);
void drawCircle(Platform& p, int cx, int cy, int radius, int colour);
void fillDisc(Platform& p, int cx, int cy, int radius, int colour);
// Angles in degrees, counter-clockwise from the positive x axis (screen y points down,
// so 90 is straight up); the arc runs from `startDegrees` to `endDegrees`. The angles come
// last, after the colour, as with the circle and the disc.
void drawArc(Platform& p, int cx, int cy, int radius, int colour, int startDegrees, int endDegrees);
void fillRoundedBox(Platform& p, int y1, int y2, int x1, int x2, int radius, int colour);
// `thickness` nested outlines, each one pixel further inside.
void frameRoundedBox(Platform& p, int y1, int y2, int x1, int x2, int radius, int colour,
                     int thickness);
// The program's window: the filled box, its shadow (colour 4, thickness 6, 4 pixels right
// and 3 down) and its frame (colour 9, thickness 5).
void drawStandardWindow(Platform& p, int y1, int y2, int x1, int x2, int radius, int colour);

// ---- rectangles and pictures --------------------------------------------------------
// A saved rectangle in extended memory is row-interleaved: for each pixel row, plane 0,
// 1, 2, 3, `width` bytes each. The pictures of the executable use the same layout.
//
// Saves into a new block; handle 0 when the block could not be had, and then the
// matching restore does nothing.
void saveRectToXms(Platform& p, int column, int row, int width, int height, std::uint16_t& handle);
// Copies the block back and frees it; the handle becomes 0.
void restoreRectFromXms(Platform& p, int column, int row, int width, int height,
                        std::uint16_t& handle);
// The block's picture with its planes in order `colourSet` 0..23 (0 keeps them) and the
// planes whose bit is set in `inversionMask` inverted. The block is kept.
void drawXmsPicture(Platform& p, int column, int row, int width, int height, std::uint16_t handle,
                    int colourSet, int inversionMask);

// Four caller buffers, one per plane, each `width` x `height` bytes row by row.
using PlaneBuffers = std::array<std::uint8_t*, 4>;
using ConstPlaneBuffers = std::array<const std::uint8_t*, 4>;
void saveRectToMemory(Platform& p, int column, int row, int width, int height,
                      const PlaneBuffers& planes);
void restoreRectFromMemory(Platform& p, int column, int row, int width, int height,
                           const ConstPlaneBuffers& planes);
// Permutation 1..24 of the planes (1 is the identity; others count as 1): screen plane i
// receives picture plane PLANE_ORDERS[permutation - 1][i].
void drawPlanarPicture(Platform& p, int column, int row, int width, int height, int permutation,
                       const ConstPlaneBuffers& planes);
extern const std::array<std::array<std::uint8_t, 4>, 24> PLANE_ORDERS;

// A button picture stored plane by plane (plane 0's rows, then planes 1, 2, 3) at pixel
// row `row` x `height`.
void drawButtonPicture(Platform& p, int column, int row, int width, int height,
                       const std::uint8_t* picture);
// Moves the block (pixel rows `row` .. row + height - 1) by `direction` pixel rows: down
// when positive, up when negative. Rows the block leaves keep what they showed.
void scrollRect(Platform& p, int column, int row, int width, int height, int direction);

// ---- extended-memory blocks (error 0 or the driver's code; handle 0 = no block) ------
void xmsInit(Platform& p, int& status);  // 0 present, 128 absent
void xmsAllocate(Platform& p, int sizeKb, std::uint16_t& handle, int& error);
void xmsFree(Platform& p, std::uint16_t& handle, int& error);
void xmsStore(Platform& p, const void* memory, std::uint16_t handle, std::uint32_t offset,
              std::uint32_t length, int& error);
void xmsFetch(Platform& p, void* memory, std::uint16_t handle, std::uint32_t offset,
              std::uint32_t length, int& error);

// ---- the one way out on an internal failure ----------------------------------------
// Back to text mode with the standard palette, the message (code page 866) on standard
// output, and the process ends with `exitCode`.
[[noreturn]] void fatalStop(Platform& p, std::string_view message, int exitCode = 1);

}  // namespace screen
