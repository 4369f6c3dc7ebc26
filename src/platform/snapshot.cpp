// Pictures of the screen as PNG files, written with libpng: the headless backend's
// `snap` lines end here. The screen has 16 colours, so the file is a 4-bit palette
// image of the colour indices (no filtering, which does nothing for such pictures but
// cost time), about a quarter of the time and size of the same picture as RGB.
//
// A snapshot that cannot be written whole ends the run (status 2) and leaves no file.
#include <png.h>

#include <array>
#include <cerrno>
#include <csetjmp>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/platform.h"

namespace platform {

namespace {

struct PngPicture {
  std::array<png_color, 16> palette{};
  std::vector<std::uint8_t> rows;  // SCREEN_HEIGHT rows of SCREEN_WIDTH / 2 bytes
};

constexpr std::size_t kRowBytes = SCREEN_WIDTH / 2;

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

void noFlush(png_structp) {}

// The PNG file's bytes, made in memory so that the file is written by the one save that
// every file of the program goes through. libpng reports failures by longjmp;
// everything this owns is made before setjmp.
bool encodePng(PngPicture& picture, std::string& bytes) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  std::vector<png_bytep> rows(SCREEN_HEIGHT);
  for (int y = 0; y < SCREEN_HEIGHT; ++y)
    rows[static_cast<std::size_t>(y)] = picture.rows.data() + static_cast<std::size_t>(y) * kRowBytes;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &bytes, appendBytes, noFlush);
  png_set_IHDR(png, info, SCREEN_WIDTH, SCREEN_HEIGHT, 4, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, picture.palette.data(), static_cast<int>(picture.palette.size()));
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

void Platform::writeSnapshot(const std::string& name) {
  PngPicture picture;
  picture.rows.resize(kRowBytes * SCREEN_HEIGHT);
  for (int y = 0; y < SCREEN_HEIGHT; ++y)
    packedIndexRow(y, picture.rows.data() + static_cast<std::size_t>(y) * kRowBytes);
  // Outside graphics mode the screen is black, whatever the palette says.
  for (int i = 0; i < 16 && videoMode_ == VIDEO_MODE_GRAPHICS; ++i) {
    const Rgb c = colour(i);
    picture.palette[static_cast<std::size_t>(i)] = png_color{c.r, c.g, c.b};
  }
  std::string dir = snapDir_.empty() ? "." : snapDir_;
  if (dir.back() != '/') dir += '/';
  const std::string path = dir + name + ".png";
  // A failed save leaves nothing of its own behind, and an older picture of that name whole.
  std::string bytes;
  SaveStatus saved{ENOMEM};
  if (encodePng(picture, bytes)) saved = saveFile(path, bytes, SaveSync::Skip);
  if (saved.ok()) return;
  traceLine("snap " + name + " failed");
  failRun(2, "cannot write the snapshot " + path + ": " + saved.reason());
}

}  // namespace platform
