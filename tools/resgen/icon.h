// The desktop icon: a square cut of one of the program's pictures, in its colour indices
// with a cover per pixel, scaled down to an icon-theme size and written as an RGBA PNG.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace resgen {

struct IconSource {
  int side = 0;                      // pixels each way
  std::vector<std::uint8_t> colour;  // the program's colour index, row by row
  std::vector<float> cover;          // 0 clear .. 1 opaque
};

// The picture averaged down to size x size pixels (size at most the side), with the
// colours the program's screen shows; the PNG file's bytes, empty if libpng failed.
std::string iconPng(const IconSource& source, int size);

}  // namespace resgen
