// The program's built-in fonts: 256 glyphs each in code-page-866 order, one byte per
// glyph row, most significant bit leftmost. The tables are generated at build time
// from the console fonts (tools/fontgen) and live in the vesk_fonts library, which the
// resource generator links as well to render the help pages.
#pragma once

#include <cstdint>

namespace screen {

struct Font {
  const char* name;  // as the trace names it, e.g. "FONT16_THIN"
  int height;        // rows per glyph: 16, 13 or 8
  const std::uint8_t* bits;  // 256 x height bytes

  const std::uint8_t* glyph(std::uint8_t ch) const { return bits + ch * height; }
};

extern const Font FONT16_THIN;    // thin letters with serifs
extern const Font FONT16_BOLD;    // bold, full height
extern const Font FONT16_LOW;     // bold small letters in glyph rows 6..14 (menu labels)
extern const Font FONT16_MEDIUM;  // bold, rows 2..13
extern const Font FONT8_THIN;
extern const Font FONT8_BOLD;
extern const Font FONT8_ROTATED;  // quarter turn counter-clockwise: reads bottom to top
extern const Font FONT13;         // plain bold, 8 x 13

}  // namespace screen
