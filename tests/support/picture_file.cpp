// Reading PNG files with libpng, every stored form expanded to 8-bit RGB.
#include "support/picture_file.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <filesystem>

namespace test_support {

namespace {

// Everything libpng's error path must free is made before setjmp.
bool decode(std::FILE* f, Picture& out, std::vector<std::uint8_t>& bytes) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // Covers a failure of either create call; the destroy function accepts null pointers.
  if (info == nullptr) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  // Declared ahead of setjmp so that a longjmp does not skip its destructor.
  std::vector<png_bytep> rows;
  // With no error handlers given, a libpng error in any later call jumps back here with a nonzero
  // value.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  // The stored form is read before the transformations below, because png_read_update_info
  // rewrites info to describe the expanded rows.
  out.width = static_cast<int>(png_get_image_width(png, info));
  out.height = static_cast<int>(png_get_image_height(png, info));
  out.colourType = png_get_color_type(png, info);
  out.bitDepth = png_get_bit_depth(png, info);
  png_colorp palette = nullptr;
  int colours = 0;
  // The palette memory belongs to libpng, so the entries are copied out: red 255, green 128, blue
  // 0 becomes 0xFF8000.
  if (png_get_PLTE(png, info, &palette, &colours) != 0)
    for (int i = 0; i < colours; ++i)
      out.palette.push_back(std::uint32_t{palette[i].red} << 16 | std::uint32_t{palette[i].green} << 8 |
                            palette[i].blue);
  // Together these leave three bytes a pixel for palette, grey, 16-bit and alpha forms alike,
  // which readPicture counts on.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_strip_alpha(png);
  png_set_gray_to_rgb(png);
  // Must follow the transformations and precede png_get_rowbytes: a 640-pixel row of 4-bit indices
  // is 320 bytes stored but 1920 expanded.
  png_read_update_info(png, info);
  const std::size_t rowBytes = png_get_rowbytes(png, info);
  bytes.assign(rowBytes * static_cast<std::size_t>(out.height), 0);
  rows.resize(static_cast<std::size_t>(out.height));
  // The rows point into bytes, so it must not be resized from here on.
  for (int y = 0; y < out.height; ++y) rows[static_cast<std::size_t>(y)] = bytes.data() + rowBytes * y;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

std::optional<Picture> readPicture(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return std::nullopt;
  Picture p;
  std::vector<std::uint8_t> bytes;
  const bool ok = decode(f, p, bytes);
  // Closed before the result is looked at, so a failed decode does not leak the file.
  std::fclose(f);
  if (!ok) return std::nullopt;
  p.rgb.resize(static_cast<std::size_t>(p.width) * p.height);
  // Rows lie end to end without padding, so pixel i starts at byte 3 * i whatever its row.
  for (std::size_t i = 0; i < p.rgb.size(); ++i)
    p.rgb[i] = std::uint32_t{bytes[3 * i]} << 16 | std::uint32_t{bytes[3 * i + 1]} << 8 | bytes[3 * i + 2];
  return p;
}

std::string pictureDifference(const Picture& a, const Picture& b) {
  // Equal sizes let one index serve both pictures in the loop below.
  if (a.width != b.width || a.height != b.height)
    return "sizes differ: " + std::to_string(a.width) + " x " + std::to_string(a.height) + " and " +
           std::to_string(b.width) + " x " + std::to_string(b.height);
  for (std::size_t i = 0; i < a.rgb.size(); ++i)
    if (a.rgb[i] != b.rgb[i]) {
      char buf[96];
      // The index is turned back into a position: at width 640, index 1283 is pixel (3, 2).
      std::snprintf(buf, sizeof buf, "pixel (%d, %d): %06X and %06X", static_cast<int>(i) % a.width,
                    static_cast<int>(i) / a.width, a.rgb[i], b.rgb[i]);
      return buf;
    }
  return "";
}

std::string compareWithGolden(const std::string& actualPath, const std::string& goldenPath) {
  const auto actual = readPicture(actualPath);
  if (!actual) return "cannot read the picture " + actualPath;
  const auto golden = readPicture(goldenPath);
  // A missing golden file gives a non-empty text, so it takes the same path as a real difference
  // and the picture is still copied.
  std::string difference = golden ? pictureDifference(*actual, *golden) : "no golden picture";
  if (difference.empty()) return "";
  std::filesystem::path beside(goldenPath);
  beside.replace_extension(".actual.png");
  // With an error code passed, a failed copy does not throw and the difference is still reported.
  std::error_code ignored;
  std::filesystem::copy_file(actualPath, beside, std::filesystem::copy_options::overwrite_existing, ignored);
  return goldenPath + ": " + difference + " (the picture made is " + beside.string() + ")";
}

}  // namespace test_support
