// Where each picture lies in vesk.res, the program's resource file, and how it is laid
// out. The generator (tools/resgen) writes the file from these numbers and the program
// reads it by them, so the two cannot disagree.
//
// Two picture layouts: plane by plane (plane 0's rows, then planes 1, 2, 3: the button
// faces and the page strips) and row-interleaved (for each row plane 0, 1, 2, 3: the title
// and the tile, copied to the screen as saved rectangles).
#pragma once

#include <cstdint>

namespace resources {

inline constexpr const char* RESOURCE_FILE_NAME = "vesk.res";

// The four button faces, one block of 1600 bytes.
inline constexpr std::int32_t MENU_PICTURES_OFFSET = 1274400;
inline constexpr int MENU_PICTURES_BYTES = 1600;
inline constexpr int MAIN_BUTTON_WIDTH = 4, MAIN_BUTTON_HEIGHT = 32;      // 512 bytes each
inline constexpr int SCHEME_BUTTON_WIDTH = 3, SCHEME_BUTTON_HEIGHT = 24;  // 288 bytes each
inline constexpr int MAIN_RELEASED_AT = 0, MAIN_PRESSED_AT = 512;
inline constexpr int SCHEME_RELEASED_AT = 1024, SCHEME_PRESSED_AT = 1312;

// The title picture, the whole screen.
inline constexpr std::int32_t TITLE_OFFSET = 1276000;
inline constexpr int TITLE_WIDTH = 80, TITLE_ROWS = 480;
inline constexpr std::int32_t TITLE_BYTES = 4 * TITLE_WIDTH * TITLE_ROWS;  // 153600

// The background tile behind the main menu.
inline constexpr std::int32_t TILE_OFFSET = 1429600;
inline constexpr int TILE_WIDTH = 4, TILE_ROWS = 86;
inline constexpr std::int32_t TILE_BYTES = 4 * TILE_WIDTH * TILE_ROWS;  // 1376
inline constexpr int TILE_COLUMNS_ACROSS = 20, TILE_ROWS_DOWN = 6, TILE_STEP_ROWS = 85;

// Page strips: record n (from 1) at 2400 (n - 1), 400 x 12 pixels, plane by plane.
inline constexpr int STRIP_WIDTH = 50, STRIP_ROWS = 12;
inline constexpr int STRIP_BYTES = 4 * STRIP_WIDTH * STRIP_ROWS;  // 2400

// The whole file: everything above, the tile last.
inline constexpr std::int32_t RESOURCE_FILE_BYTES = TILE_OFFSET + TILE_BYTES;  // 1430976

struct PageRange {
  int first;
  int last;
};
inline constexpr PageRange ABOUT_PAGES{121, 171};
inline constexpr PageRange SCHEME_HELP_PAGES{172, 331};
inline constexpr PageRange STUDY_HELP_PAGES{332, 371};
inline constexpr PageRange RATIO_HELP_PAGES{372, 441};
inline constexpr PageRange BLOCK_HELP_PAGES{441, 531};  // strip 441 is shared with the ratios

static_assert(STRIP_BYTES * BLOCK_HELP_PAGES.last <= MENU_PICTURES_OFFSET);
static_assert(MENU_PICTURES_OFFSET + MENU_PICTURES_BYTES <= TITLE_OFFSET);
static_assert(TITLE_OFFSET + TITLE_BYTES <= TILE_OFFSET);

}  // namespace resources
