// PNG pictures read back for tests, whatever their colour type and depth (the program
// writes 4-bit palette images): the pixels as 0xRRGGBB, so two pictures compare by what
// they show, not by how they are stored.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

struct Picture {
  int width = 0, height = 0;
  int colourType = -1;  // as stored: PNG_COLOR_TYPE_*
  int bitDepth = 0;
  std::vector<std::uint32_t> palette;  // as stored, 0xRRGGBB; empty without one
  std::vector<std::uint32_t> rgb;      // row by row
  std::uint32_t at(int x, int y) const { return rgb[static_cast<std::size_t>(y * width + x)]; }
};

// Nothing when the file is missing or not a PNG.
std::optional<Picture> readPicture(const std::string& path);

// "" when both show the same pixels, else where the first difference lies.
std::string pictureDifference(const Picture& a, const Picture& b);

// Compares a picture file with its golden file; on a difference (or a missing golden
// file) the actual picture is copied beside the golden one as NAME.actual.png and the
// difference is returned.
std::string compareWithGolden(const std::string& actualPath, const std::string& goldenPath);

}  // namespace test_support
