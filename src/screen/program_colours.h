// The program's 16 colours: which DAC register each colour index is mapped to and the
// register's 6-bit red, green and blue. The screens set them at start; the resource
// generator paints the desktop icon with them, so the icon has the colours of the window.
#pragma once

namespace screen {

struct ProgramColour {
  int colour, reg, r, g, b;
};

// Colour 0 is black on register 0; the others follow.
inline constexpr ProgramColour PROGRAM_COLOURS[] = {
    {1, 1, 10, 6, 9},      {2, 2, 10, 10, 16},    {3, 3, 14, 14, 19},    {4, 4, 18, 18, 24},
    {5, 5, 23, 23, 27},    {6, 20, 28, 28, 32},   {7, 7, 33, 33, 36},    {8, 56, 0, 0, 39},
    {9, 57, 38, 38, 42},   {10, 58, 42, 42, 46},  {11, 59, 46, 46, 50},  {12, 60, 50, 50, 55},
    {13, 61, 54, 54, 60},  {14, 62, 58, 58, 63},  {15, 63, 63, 50, 5},
};

}  // namespace screen
