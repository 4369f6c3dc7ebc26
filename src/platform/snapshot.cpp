// Pictures of the screen as PNG files (640 x 480, 8-bit RGB), written with libpng:
// the headless backend's `snap` lines end here.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

#include "platform/platform.h"

namespace platform {

namespace {

bool writePng(const std::string& path, const std::vector<std::uint32_t>& argb) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  // Rows are prepared before setjmp, so the error path owns nothing but png, info and f.
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(SCREEN_WIDTH) * SCREEN_HEIGHT * 3);
  for (std::size_t i = 0; i < argb.size(); ++i) {
    rgb[3 * i] = static_cast<std::uint8_t>(argb[i] >> 16);
    rgb[3 * i + 1] = static_cast<std::uint8_t>(argb[i] >> 8);
    rgb[3 * i + 2] = static_cast<std::uint8_t>(argb[i]);
  }
  std::vector<png_bytep> rows(SCREEN_HEIGHT);
  for (int y = 0; y < SCREEN_HEIGHT; ++y)
    rows[static_cast<std::size_t>(y)] = rgb.data() + static_cast<std::size_t>(y) * SCREEN_WIDTH * 3;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, SCREEN_WIDTH, SCREEN_HEIGHT, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}

}  // namespace

void Platform::writeSnapshot(const std::string& name) {
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(SCREEN_WIDTH) * SCREEN_HEIGHT);
  renderRgb(pixels.data());
  std::string dir = snapDir_.empty() ? "." : snapDir_;
  if (dir.back() != '/') dir += '/';
  std::string path = dir + name + ".png";
  if (!writePng(path, pixels)) {
    std::fprintf(stderr, "vesk: cannot write the snapshot %s\n", path.c_str());
    traceLine("snap " + name + " failed");
  }
}

}  // namespace platform
