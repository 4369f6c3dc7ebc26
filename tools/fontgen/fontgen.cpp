// Build-time font generator: reads the code-page-866 console fonts of the console-data
// package (PSF1 or PSF2, gzip-compressed) and writes the eight glyph tables the screen
// draws with as one C++ source file.
//
//   vesk_fontgen <console font folder> <output .cpp>
//
// The console fonts give three plain shapes (8x16 with serifs, 8x16 sans, 8x14 and
// 8x8); the looks the screens need are derived from them here:
//   thin     - vertical strokes two pixels wide become one pixel wide
//   low      - the 8x8 shapes, stretched to nine rows, placed in rows 6..14
//   medium   - the 8x14 shapes moved down one row (rows 2..13 hold the letters)
//   13 rows  - the 8x14 shapes less one empty (or uniform) row
//   rotated  - the 8x8 shapes turned a quarter turn counter-clockwise
// Box-drawing and block characters keep the full cell in every font, so frames join.
// The few places where the plain shapes follow an older code page are put right first.
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Glyphs {
  int height = 0;
  std::vector<std::uint8_t> bits;  // 256 x height
  std::uint8_t row(int ch, int r) const {
    return bits[static_cast<std::size_t>(ch * height + r)];
  }
};

std::optional<std::vector<std::uint8_t>> readGzip(const std::string& path) {
  gzFile f = gzopen(path.c_str(), "rb");
  if (!f) return std::nullopt;
  std::vector<std::uint8_t> out;
  std::array<std::uint8_t, 8192> buf{};
  int n = 0;
  while ((n = gzread(f, buf.data(), static_cast<unsigned>(buf.size()))) > 0)
    out.insert(out.end(), buf.begin(), buf.begin() + n);
  bool ok = n == 0;
  gzclose(f);
  if (!ok) return std::nullopt;
  return out;
}

std::uint32_t le32(const std::vector<std::uint8_t>& d, std::size_t at) {
  return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | (static_cast<std::uint32_t>(d[at + 3]) << 24);
}

// The first 256 glyphs of a PSF1 or PSF2 font 8 pixels wide; the fonts used are in
// code-page-866 order already.
std::optional<Glyphs> parsePsf(const std::vector<std::uint8_t>& d, std::string& why) {
  Glyphs g;
  std::size_t start = 0;
  if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
    g.height = d[3];
    start = 4;
  } else if (d.size() >= 32 && le32(d, 0) == 0x864AB572u) {
    std::uint32_t header = le32(d, 8), count = le32(d, 16), perGlyph = le32(d, 20),
                  height = le32(d, 24), width = le32(d, 28);
    if (width != 8 || perGlyph != height || count < 256) {
      why = "PSF2 font is not 8 pixels wide with 256 glyphs";
      return std::nullopt;
    }
    g.height = static_cast<int>(height);
    start = header;
  } else {
    why = "not a PSF font";
    return std::nullopt;
  }
  std::size_t need = start + 256u * static_cast<std::size_t>(g.height);
  if (g.height <= 0 || d.size() < need) {
    why = "font file is truncated";
    return std::nullopt;
  }
  g.bits.assign(d.begin() + static_cast<long>(start), d.begin() + static_cast<long>(need));
  return g;
}

std::optional<Glyphs> loadFont(const std::string& folder, const std::string& name, int height) {
  std::string path = folder + "/" + name;
  auto data = readGzip(path);
  if (!data) {
    std::cerr << "vesk_fontgen: cannot read " << path
              << " (the code-page-866 console fonts of Debian's console-data package are "
                 "needed: apt-get install console-data)\n";
    return std::nullopt;
  }
  std::string why;
  auto g = parsePsf(*data, why);
  if (!g) {
    std::cerr << "vesk_fontgen: " << path << ": " << why << "\n";
    return std::nullopt;
  }
  if (g->height != height) {
    std::cerr << "vesk_fontgen: " << path << ": glyphs are " << g->height << " rows high, "
              << height << " expected\n";
    return std::nullopt;
  }
  return g;
}

bool isBoxOrBlock(int ch) { return ch >= 0xB0 && ch <= 0xDF; }

// Runs of exactly two set pixels (the vertical strokes of the console fonts) lose their
// right pixel; longer runs are horizontal strokes and stay.
std::uint8_t thinRow(std::uint8_t b) {
  std::uint8_t out = b;
  for (int bit = 7; bit >= 0;) {
    if (!(b & (1 << bit))) {
      --bit;
      continue;
    }
    int len = 0;
    while (bit - len >= 0 && (b & (1 << (bit - len)))) ++len;
    if (len == 2) out = static_cast<std::uint8_t>(out & ~(1 << (bit - 1)));
    bit -= len;
  }
  return out;
}

Glyphs thin(const Glyphs& src) {
  Glyphs g = src;
  for (int ch = 0; ch < 256; ++ch) {
    if (isBoxOrBlock(ch)) continue;
    for (int r = 0; r < g.height; ++r)
      g.bits[static_cast<std::size_t>(ch * g.height + r)] = thinRow(src.row(ch, r));
  }
  return g;
}

// 8x8 shapes stretched to nine rows at rows 6..14 of a 16-row cell. The row repeated is
// one that equals a neighbour, so no horizontal stroke doubles.
Glyphs low(const Glyphs& small8, const Glyphs& full16) {
  Glyphs g{16, std::vector<std::uint8_t>(256 * 16, 0)};
  for (int ch = 0; ch < 256; ++ch) {
    std::uint8_t* out = &g.bits[static_cast<std::size_t>(ch * 16)];
    if (isBoxOrBlock(ch)) {
      for (int r = 0; r < 16; ++r) out[r] = full16.row(ch, r);
      continue;
    }
    int repeat = 3;
    for (int r : {3, 4, 2, 5, 1, 6})
      if (small8.row(ch, r) == small8.row(ch, r - 1) || small8.row(ch, r) == small8.row(ch, r + 1)) {
        repeat = r;
        break;
      }
    int at = 6;
    for (int r = 0; r < 8; ++r) {
      out[at++] = small8.row(ch, r);
      if (r == repeat) out[at++] = small8.row(ch, r);
    }
  }
  return g;
}

Glyphs medium(const Glyphs& mid14, const Glyphs& full16) {
  Glyphs g{16, std::vector<std::uint8_t>(256 * 16, 0)};
  for (int ch = 0; ch < 256; ++ch) {
    std::uint8_t* out = &g.bits[static_cast<std::size_t>(ch * 16)];
    for (int r = 0; r < 16; ++r)
      out[r] = isBoxOrBlock(ch) ? full16.row(ch, r) : (r >= 1 && r <= 14 ? mid14.row(ch, r - 1) : 0);
    // An accent two rows thick (the dots of Ё) keeps one, so the letter stays in rows 2..13.
    if (!isBoxOrBlock(ch) && out[1] != 0 && out[1] == out[2]) out[1] = 0;
  }
  return g;
}

Glyphs thirteen(const Glyphs& mid14) {
  Glyphs g{13, std::vector<std::uint8_t>(256 * 13, 0)};
  for (int ch = 0; ch < 256; ++ch) {
    // Frames keep their line rows where the neighbouring cells of other heights have them.
    int drop = isBoxOrBlock(ch) || mid14.row(ch, 13) == 0 ? 13 : mid14.row(ch, 0) == 0 ? 0 : 7;
    int at = 0;
    for (int r = 0; r < 14; ++r)
      if (r != drop) g.bits[static_cast<std::size_t>(ch * 13 + at++)] = mid14.row(ch, r);
  }
  return g;
}

// Quarter turn counter-clockwise: the top row becomes the left column and the right
// column the top row, so a line of such cells reads from bottom to top.
Glyphs rotated(const Glyphs& src8) {
  Glyphs g{8, std::vector<std::uint8_t>(256 * 8, 0)};
  for (int ch = 0; ch < 256; ++ch)
    for (int r = 0; r < 8; ++r) {
      std::uint8_t b = 0;
      for (int c = 0; c < 8; ++c)
        if (src8.row(ch, c) & (1 << r)) b = static_cast<std::uint8_t>(b | (0x80 >> c));
      g.bits[static_cast<std::size_t>(ch * 8 + r)] = b;
    }
  return g;
}

// The console fonts of the plain shapes follow the older "alternative" code page at the
// top of the table: where code page 866 has Є є Ї ї Ў ў № ¤ they hold ≥ ≤ ⌠ ⌡ ÷ ≈ ©
// and the like, and the 8x8 font draws a mark at 255, the no-break space. Those places
// are filled from the code-page-866 font (16 and 14 rows) or drawn here (8 rows).
bool isAlternativeOnly(int ch) { return (ch >= 0xF2 && ch <= 0xF7) || ch == 0xFC || ch == 0xFD; }

constexpr std::array<std::array<std::uint8_t, 8>, 8> kCp866Top8 = {{
    {0x3C, 0x66, 0x60, 0x78, 0x60, 0x66, 0x3C, 0x00},  // Є
    {0x00, 0x00, 0x3C, 0x60, 0x78, 0x60, 0x3C, 0x00},  // є
    {0x66, 0x00, 0x3C, 0x18, 0x18, 0x18, 0x3C, 0x00},  // Ї
    {0x66, 0x00, 0x38, 0x18, 0x18, 0x18, 0x3C, 0x00},  // ї
    {0x44, 0x38, 0xC6, 0xC6, 0x7E, 0x06, 0x7C, 0x00},  // Ў
    {0x44, 0x38, 0x00, 0xC6, 0xC6, 0x7E, 0x06, 0x7C},  // ў
    {0x88, 0xCA, 0xAD, 0x9A, 0x88, 0x8B, 0x00, 0x00},  // №
    {0x00, 0xC6, 0x7C, 0x6C, 0x7C, 0xC6, 0x00, 0x00},  // ¤
}};

void toCp866Top(Glyphs& sans16, Glyphs& sans14, Glyphs& sans8, const Glyphs& cp866) {
  auto at = [](Glyphs& g, int ch, int r) -> std::uint8_t& {
    return g.bits[static_cast<std::size_t>(ch * g.height + r)];
  };
  int k = 0;
  for (int ch = 0xF2; ch <= 0xFD; ++ch) {
    if (!isAlternativeOnly(ch)) continue;
    for (int r = 0; r < 16; ++r) at(sans16, ch, r) = cp866.row(ch, r);
    // 14 rows: the 16 less two empty ones, taken from the bottom first.
    std::array<bool, 16> dropped{};
    int drops = 0;
    for (int r : {15, 14, 0, 1, 13, 2})
      if (drops < 2 && cp866.row(ch, r) == 0) dropped[static_cast<std::size_t>(r)] = true, ++drops;
    for (int r = 15; drops < 2; --r)
      if (!dropped[static_cast<std::size_t>(r)]) dropped[static_cast<std::size_t>(r)] = true, ++drops;
    int to = 0;
    for (int r = 0; r < 16; ++r)
      if (!dropped[static_cast<std::size_t>(r)]) at(sans14, ch, to++) = cp866.row(ch, r);
    for (int r = 0; r < 8; ++r) at(sans8, ch, r) = kCp866Top8[static_cast<std::size_t>(k)][static_cast<std::size_t>(r)];
    ++k;
  }
  for (Glyphs* g : {&sans16, &sans14, &sans8})
    for (int r = 0; r < g->height; ++r) at(*g, 0xFF, r) = 0;
}

void emit(std::ostream& out, const char* name, const char* array, const Glyphs& g) {
  out << "static constexpr std::uint8_t " << array << "[" << 256 * g.height << "] = {\n";
  for (int ch = 0; ch < 256; ++ch) {
    out << "   ";
    for (int r = 0; r < g.height; ++r) {
      char hex[8];
      std::snprintf(hex, sizeof hex, " 0x%02X,", g.row(ch, r));
      out << hex;
    }
    out << "  // " << ch << "\n";
  }
  out << "};\n";
  out << "const Font " << name << "{\"" << name << "\", " << g.height << ", " << array << "};\n\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: vesk_fontgen <console font folder> <output .cpp>\n";
    return 2;
  }
  std::string folder = argv[1];
  auto serif16 = loadFont(folder, "cp866-8x16.psf.gz", 16);
  auto sans16 = loadFont(folder, "alt-8x16.psf.gz", 16);
  auto sans14 = loadFont(folder, "alt-8x14.psf.gz", 14);
  auto sans8 = loadFont(folder, "alt-8x8.psf.gz", 8);
  if (!serif16 || !sans16 || !sans14 || !sans8) return 1;
  toCp866Top(*sans16, *sans14, *sans8, *serif16);

  std::ostringstream out;
  out << "// Generated by vesk_fontgen from the console fonts in " << folder
      << "; do not edit.\n#include \"screen/fonts.h\"\n\nnamespace screen {\n\n";
  emit(out, "FONT16_THIN", "kFont16Thin", thin(*serif16));
  emit(out, "FONT16_BOLD", "kFont16Bold", *sans16);
  emit(out, "FONT16_LOW", "kFont16Low", low(*sans8, *sans16));
  emit(out, "FONT16_MEDIUM", "kFont16Medium", medium(*sans14, *sans16));
  emit(out, "FONT8_THIN", "kFont8Thin", thin(*sans8));
  emit(out, "FONT8_BOLD", "kFont8Bold", *sans8);
  emit(out, "FONT8_ROTATED", "kFont8Rotated", rotated(*sans8));
  emit(out, "FONT13", "kFont13", thirteen(*sans14));
  out << "}  // namespace screen\n";

  std::ofstream file(argv[2], std::ios::binary);
  file << out.str();
  if (!file.flush()) {
    std::cerr << "vesk_fontgen: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
