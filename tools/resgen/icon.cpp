// Icons of the program's pictures. Every output pixel is the area average of the source
// pixels under it, weighted by their cover, so edges come out smooth at any size; the
// colour indices become the RGB the program's window shows for them.
#include "icon.h"

#include <png.h>

#include <array>
#include <cmath>
#include <csetjmp>

#include "screen/program_colours.h"

namespace resgen {

namespace {

using Rgb = std::array<float, 3>;

// 6-bit DAC components widened to 8 bits as the VGA's output does: the top bits repeat.
std::array<Rgb, 16> programRgb() {
  std::array<Rgb, 16> rgb{};
  auto widen = [](int v) { return static_cast<float>((v << 2) | (v >> 4)); };
  for (const auto& c : screen::PROGRAM_COLOURS)
    rgb[static_cast<std::size_t>(c.colour)] = {widen(c.r), widen(c.g), widen(c.b)};
  return rgb;
}

// How much of source pixel `s` lies under output pixel `o`, with `scale` source pixels
// to one output pixel.
float overlap(int s, int o, double scale) {
  const double from = std::max<double>(s, o * scale), to = std::min<double>(s + 1, (o + 1) * scale);
  return to > from ? static_cast<float>(to - from) : 0.0f;
}

std::vector<std::uint8_t> averaged(const IconSource& src, int size) {
  const auto rgb = programRgb();
  const double scale = static_cast<double>(src.side) / size;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(4 * size * size), 0);
  for (int oy = 0; oy < size; ++oy)
    for (int ox = 0; ox < size; ++ox) {
      float sum[4] = {0, 0, 0, 0};
      const int x0 = static_cast<int>(ox * scale), y0 = static_cast<int>(oy * scale);
      const int x1 = std::min(src.side, static_cast<int>(std::ceil((ox + 1) * scale)));
      const int y1 = std::min(src.side, static_cast<int>(std::ceil((oy + 1) * scale)));
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
          const auto at = static_cast<std::size_t>(y * src.side + x);
          const float w = overlap(x, ox, scale) * overlap(y, oy, scale) * src.cover[at];
          const Rgb& c = rgb[src.colour[at] & 15];
          for (int k = 0; k < 3; ++k) sum[k] += w * c[static_cast<std::size_t>(k)];
          sum[3] += w;
        }
      std::uint8_t* p = &out[static_cast<std::size_t>(4 * (oy * size + ox))];
      const float area = static_cast<float>(scale * scale);
      for (int k = 0; k < 3 && sum[3] > 0; ++k) p[k] = static_cast<std::uint8_t>(std::lround(sum[k] / sum[3]));
      p[3] = static_cast<std::uint8_t>(std::lround(255.0f * std::min(1.0f, sum[3] / area)));
    }
  return out;
}

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

void noFlush(png_structp) {}

// libpng reports failures by longjmp, so nothing here may need a destructor.
bool writePng(const std::vector<std::uint8_t>& rgba, int size, std::string& bytes) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &bytes, appendBytes, noFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(size), static_cast<png_uint_32>(size), 8, PNG_COLOR_TYPE_RGBA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < size; ++y)
    png_write_row(png, const_cast<png_bytep>(&rgba[static_cast<std::size_t>(4 * y * size)]));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

std::string iconPng(const IconSource& source, int size) {
  if (size <= 0 || size > source.side) return {};
  std::string bytes;
  if (!writePng(averaged(source, size), size, bytes)) return {};
  return bytes;
}

}  // namespace resgen
