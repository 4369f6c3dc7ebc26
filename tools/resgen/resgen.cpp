// Builds vesk.res, the program's resource file: the button faces, the title picture, the
// background tile and the about and help pages, each at its fixed offset and in its
// layout (src/screen/resource_layout.h).
//
//     vesk_resgen PAGES_DIR OUTPUT
//     vesk_resgen --icon SIZE OUTPUT.png
//
// Everything is drawn here in the program's 16 colours: the pictures from geometry, the
// pages from the Russian texts in PAGES_DIR (UTF-8) with the program's own fonts. A page
// text that does not fit its strips, or a character without a code-page-866 form, stops
// the build with a message naming the file and line. The desktop icon is the gear set of
// the title picture, cut out with its shadow and scaled to SIZE pixels square.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/cp866.h"
#include "icon.h"
#include "screen/fonts.h"
#include "screen/resource_layout.h"

namespace {

using namespace resources;
using resgen::IconSource;
using resgen::iconPng;

// The colours by their index in the program's table: a ramp of bluish greys 1..7 and
// 9..14 (dark to light), dark blue 8, yellow 15.
enum Colour : std::uint8_t {
  BLACK = 0, GREY1 = 1, GREY2 = 2, GREY3 = 3, GREY4 = 4, GREY5 = 5, GREY6 = 6, GREY7 = 7,
  DARK_BLUE = 8, GREY9 = 9, GREY10 = 10, GREY11 = 11, GREY12 = 12, GREY13 = 13, GREY14 = 14,
  YELLOW = 15,
};

constexpr double PI = 3.14159265358979323846;

// A picture of colour indices.
struct Canvas {
  int width = 0, height = 0;
  std::vector<std::uint8_t> px;
  Canvas(int w, int h, std::uint8_t fill = BLACK) : width(w), height(h), px(static_cast<std::size_t>(w * h), fill) {}
  void set(int x, int y, std::uint8_t c) {
    if (x >= 0 && y >= 0 && x < width && y < height) px[static_cast<std::size_t>(y * width + x)] = c;
  }
  std::uint8_t at(int x, int y) const { return px[static_cast<std::size_t>(y * width + x)]; }
};

// Plane by plane: plane 0's rows of width/8 bytes, then planes 1, 2, 3.
std::string planeByPlane(const Canvas& c) {
  const int w = c.width / 8;
  std::string out(static_cast<std::size_t>(4 * w * c.height), '\0');
  for (int p = 0; p < 4; ++p)
    for (int y = 0; y < c.height; ++y)
      for (int b = 0; b < w; ++b) {
        unsigned v = 0;
        for (int bit = 0; bit < 8; ++bit)
          if ((c.at(8 * b + bit, y) >> p) & 1) v |= 0x80u >> bit;
        out[static_cast<std::size_t>((p * c.height + y) * w + b)] = static_cast<char>(v);
      }
  return out;
}

// Row-interleaved: for each row, plane 0, 1, 2, 3, width/8 bytes each.
std::string rowInterleaved(const Canvas& c) {
  const int w = c.width / 8;
  std::string out(static_cast<std::size_t>(4 * w * c.height), '\0');
  for (int y = 0; y < c.height; ++y)
    for (int p = 0; p < 4; ++p)
      for (int b = 0; b < w; ++b) {
        unsigned v = 0;
        for (int bit = 0; bit < 8; ++bit)
          if ((c.at(8 * b + bit, y) >> p) & 1) v |= 0x80u >> bit;
        out[static_cast<std::size_t>((y * 4 + p) * w + b)] = static_cast<char>(v);
      }
  return out;
}

// Ordered dithering between two colours: `level` 0..1 of the second one.
std::uint8_t dither(int x, int y, double level, std::uint8_t a, std::uint8_t b) {
  static constexpr int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  return level * 16.0 > bayer[y & 3][x & 3] + 0.5 ? b : a;
}

// A small hash for the grain of the tile.
unsigned hash(int x, int y) {
  unsigned h = static_cast<unsigned>(x) * 374761393u + static_cast<unsigned>(y) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

// ---- text -------------------------------------------------------------------------------

void drawGlyph(Canvas& c, int x, int y, const screen::Font& font, std::uint8_t ch, std::uint8_t colour,
               int scale = 1) {
  const std::uint8_t* g = font.glyph(ch);
  for (int r = 0; r < font.height; ++r)
    for (int bit = 0; bit < 8; ++bit)
      if (g[r] & (0x80u >> bit))
        for (int dy = 0; dy < scale; ++dy)
          for (int dx = 0; dx < scale; ++dx) c.set(x + bit * scale + dx, y + r * scale + dy, colour);
}

void drawString(Canvas& c, int x, int y, const screen::Font& font, std::string_view cp, std::uint8_t colour,
                int scale = 1) {
  for (std::size_t i = 0; i < cp.size(); ++i)
    drawGlyph(c, x + static_cast<int>(i) * 8 * scale, y, font, static_cast<std::uint8_t>(cp[i]), colour, scale);
}

// A bitmap of one text, smoothed while it is enlarged (Scale2x applied `passes` times),
// so large letters keep their diagonals.
struct Bitmap {
  int w = 0, h = 0;
  std::vector<std::uint8_t> on;
  bool get(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h && on[static_cast<std::size_t>(y * w + x)]; }
};

Bitmap textBitmap(const screen::Font& font, std::string_view cp) {
  Bitmap b;
  b.w = 8 * static_cast<int>(cp.size());
  b.h = font.height;
  b.on.assign(static_cast<std::size_t>(b.w * b.h), 0);
  for (std::size_t i = 0; i < cp.size(); ++i) {
    const std::uint8_t* g = font.glyph(static_cast<std::uint8_t>(cp[i]));
    for (int r = 0; r < font.height; ++r)
      for (int bit = 0; bit < 8; ++bit)
        if (g[r] & (0x80u >> bit)) b.on[static_cast<std::size_t>(r * b.w + static_cast<int>(i) * 8 + bit)] = 1;
  }
  return b;
}

Bitmap scale2x(const Bitmap& s) {
  Bitmap d;
  d.w = 2 * s.w;
  d.h = 2 * s.h;
  d.on.assign(static_cast<std::size_t>(d.w * d.h), 0);
  for (int y = 0; y < s.h; ++y)
    for (int x = 0; x < s.w; ++x) {
      const bool p = s.get(x, y), a = s.get(x, y - 1), b = s.get(x + 1, y), c = s.get(x - 1, y),
                 dd = s.get(x, y + 1);
      bool e0 = p, e1 = p, e2 = p, e3 = p;
      if (b != c && a != dd) {
        e0 = c == a ? c : p;
        e1 = a == b ? b : p;
        e2 = c == dd ? c : p;
        e3 = dd == b ? b : p;
      }
      d.on[static_cast<std::size_t>((2 * y) * d.w + 2 * x)] = e0;
      d.on[static_cast<std::size_t>((2 * y) * d.w + 2 * x + 1)] = e1;
      d.on[static_cast<std::size_t>((2 * y + 1) * d.w + 2 * x)] = e2;
      d.on[static_cast<std::size_t>((2 * y + 1) * d.w + 2 * x + 1)] = e3;
    }
  return d;
}

void drawBitmap(Canvas& c, const Bitmap& b, int x, int y, std::uint8_t colour) {
  for (int j = 0; j < b.h; ++j)
    for (int i = 0; i < b.w; ++i)
      if (b.get(i, j)) c.set(x + i, y + j, colour);
}

// Text in a colour with a darker copy behind it, down and to the right.
void drawShadowed(Canvas& c, const Bitmap& b, int x, int y, int offset, std::uint8_t colour, std::uint8_t shadow) {
  drawBitmap(c, b, x + offset, y + offset, shadow);
  drawBitmap(c, b, x, y, colour);
}

std::string cp(std::string_view utf8, const std::string& where) {
  auto converted = cp866::fromUtf8(utf8);
  if (!converted) {
    std::fprintf(stderr, "vesk_resgen: %s: text without a code-page-866 form\n", where.c_str());
    std::exit(1);
  }
  return *converted;
}

// ---- button faces -------------------------------------------------------------------------

// A square key with a bevel: raised at rest, sunk and lit while pressed.
Canvas buttonFace(int size, bool pressed) {
  Canvas c(size, size, GREY7);
  const int bevel = size >= 32 ? 3 : 2;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const bool corner = (x == 0 || x == size - 1) && (y == 0 || y == size - 1);
      if (corner) {
        c.set(x, y, GREY4);
        continue;
      }
      if (x == 0 || y == 0 || x == size - 1 || y == size - 1) {
        c.set(x, y, GREY1);  // the outline
        continue;
      }
      const int fromTopLeft = std::min(x, y), fromBottomRight = std::min(size - 1 - x, size - 1 - y);
      std::uint8_t col = pressed ? GREY9 : GREY11;
      if (fromTopLeft <= bevel && fromTopLeft <= fromBottomRight) col = pressed ? GREY4 : GREY14;
      else if (fromBottomRight <= bevel) col = pressed ? GREY12 : GREY4;
      c.set(x, y, col);
    }
  // A round lamp in the middle: dark at rest, yellow while pressed.
  const double mid = (size - 1) / 2.0 + (pressed ? 1.0 : 0.0);
  const double r = size / 6.0;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const double d = std::hypot(x - mid, y - mid);
      if (d <= r + 1.0 && d > r) c.set(x, y, pressed ? GREY3 : GREY5);
      if (d <= r) {
        const bool highlight = std::hypot(x - (mid - r / 3), y - (mid - r / 3)) < r / 2.5;
        c.set(x, y, pressed ? (highlight ? GREY14 : YELLOW) : (highlight ? GREY9 : GREY3));
      }
    }
  return c;
}

// ---- the title picture: the program's name and a planetary gear set ---------------------

struct Gear {
  double cx, cy;    // centre
  double pitch;     // pitch radius
  int teeth;
  double phase;     // angle of the middle of a tooth space, radians
  bool internal;    // the ring: teeth point inwards
  double module;
};

// Position of angle a in the tooth pattern: 0 = middle of a space, 0.5 = middle of a tooth.
double toothPhase(const Gear& g, double a) {
  double f = (a - g.phase) * g.teeth / (2 * PI);
  f -= std::floor(f);
  return f;
}

bool inTeeth(const Gear& g, double x, double y) {
  const double dx = x - g.cx, dy = y - g.cy;
  const double rho = std::hypot(dx, dy), a = std::atan2(dy, dx);
  const double add = g.module, ded = 1.25 * g.module;
  if (!g.internal) {
    if (rho <= g.pitch - ded) return true;
    if (rho > g.pitch + add) return false;
    const double t = (rho - (g.pitch - ded)) / (add + ded);  // 0 at the root, 1 at the tip
    const double half = 0.27 - 0.13 * t;
    return std::fabs(toothPhase(g, a) - 0.5) < half;
  }
  if (rho >= g.pitch + ded) return true;
  if (rho < g.pitch - add) return false;
  const double t = ((g.pitch + ded) - rho) / (add + ded);
  const double half = 0.27 - 0.13 * t;
  return std::fabs(toothPhase(g, a) - 0.5) < half;
}

// `setCover`, when given, gets 2 where the gear set is drawn, 1 where its shadow falls.
Canvas titlePicture(Canvas* setCover = nullptr) {
  Canvas c(640, 480);
  // Background: dark at the top, lighter towards the bottom, dithered.
  const std::uint8_t ramp[] = {GREY1, GREY2, GREY3, GREY4};
  for (int y = 0; y < 480; ++y) {
    const double v = 3.0 * y / 479.0;
    const int i = std::min(2, static_cast<int>(v));
    for (int x = 0; x < 640; ++x) c.set(x, y, dither(x, y, v - i, ramp[i], ramp[i + 1]));
  }

  // The gear set, drawn as regions first and shaded afterwards.
  enum Region : std::uint8_t { NONE, RING, PLANET, SUN, CARRIER, PIN, SHAFT, HUB };
  const double cx = 468, cy = 248;
  const double m = 4.6;
  const int zs = 24, zp = 18, zr = 60;  // zr = zs + 2 zp; (zs + zr) / 3 whole: three planets fit
  const double rs = m * zs / 2, rp = m * zp / 2, rr = m * zr / 2;
  Gear sun{cx, cy, rs, zs, 0.0, false, m};
  std::vector<Gear> planets;
  std::array<double, 3> planetAngle{};
  for (int i = 0; i < 3; ++i) {
    const double a = -PI / 2 + i * 2 * PI / 3 + 0.35;
    planetAngle[static_cast<std::size_t>(i)] = a;
    const double px = cx + (rs + rp) * std::cos(a), py = cy + (rs + rp) * std::sin(a);
    // A sun tooth at the line of centres meets a planet space: phases add up to one half.
    const double sunAt = toothPhase(sun, a);
    const double phase = a + PI - (0.5 - sunAt) * 2 * PI / zp;
    planets.push_back({px, py, rp, zp, phase, false, m});
  }
  // The ring's spaces meet the planet's teeth where the first planet touches it.
  const Gear& p0 = planets[0];
  const double a0 = planetAngle[0];
  const double ringPhase = a0 - (toothPhase(p0, a0) - 0.5) * 2 * PI / zr;
  Gear ring{cx, cy, rr, zr, ringPhase, true, m};
  const double ringOuter = rr + 4.2 * m;

  Canvas region(640, 480, NONE);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const double X = x + 0.5, Y = y + 0.5;
      const double rho = std::hypot(X - cx, Y - cy);
      std::uint8_t r = NONE;
      if (rho <= ringOuter && inTeeth(ring, X, Y)) r = RING;
      for (const auto& p : planets)
        if (inTeeth(p, X, Y)) r = PLANET;
      if (inTeeth(sun, X, Y)) r = SUN;
      // The carrier: three arms from the hub to the planet pins, over the gears.
      for (int i = 0; i < 3; ++i) {
        const auto& p = planets[static_cast<std::size_t>(i)];
        const double ux = p.cx - cx, uy = p.cy - cy, len = std::hypot(ux, uy);
        const double t = ((X - cx) * ux + (Y - cy) * uy) / (len * len);
        const double dist = std::fabs((X - cx) * uy - (Y - cy) * ux) / len;
        if (t > 0 && t < 1 && dist < 8) r = CARRIER;
        if (std::hypot(X - p.cx, Y - p.cy) < 15) r = CARRIER;
        if (std::hypot(X - p.cx, Y - p.cy) < 7) r = PIN;
      }
      if (rho < 26) r = HUB;
      if (rho < 11) r = SHAFT;
      region.set(x, y, r);
    }
  auto base = [](std::uint8_t r) -> std::uint8_t {
    switch (r) {
      case RING: return GREY6;
      case PLANET: return GREY10;
      case SUN: return GREY12;
      case CARRIER: return DARK_BLUE;
      case HUB: return DARK_BLUE;
      case PIN: return GREY13;
      case SHAFT: return GREY1;
      default: return BLACK;
    }
  };
  for (int y = 1; y < 479; ++y)
    for (int x = 1; x < 639; ++x) {
      const std::uint8_t r = region.at(x, y);
      if (r == NONE) {
        // A soft shadow of the set on the background.
        if (region.at(x - 1, y - 1) == NONE && x >= 6 && y >= 5 && region.at(x - 6, y - 5) != NONE) {
          c.set(x, y, BLACK);
          if (setCover) setCover->set(x, y, 1);
        }
        continue;
      }
      if (setCover) setCover->set(x, y, 2);
      std::uint8_t col = base(r);
      const bool litEdge = region.at(x - 1, y) != r || region.at(x, y - 1) != r;
      const bool darkEdge = region.at(x + 1, y) != r || region.at(x, y + 1) != r;
      if (darkEdge) col = r == CARRIER || r == HUB ? GREY1 : GREY2;
      else if (litEdge) col = r == CARRIER || r == HUB ? GREY11 : GREY14;
      // A lighter band on the ring's face.
      if (r == RING && !darkEdge && !litEdge) {
        const double rho = std::hypot(x - cx, y - cy);
        if (rho > ringOuter - 3) col = GREY4;
        else if (rho > rr + 1.6 * m && rho < rr + 2.2 * m) col = GREY7;
      }
      if ((r == PLANET || r == SUN) && !darkEdge && !litEdge) {
        // The bore and a ring on each wheel's face.
        for (const auto& p : planets)
          if (r == PLANET && std::fabs(std::hypot(x - p.cx, y - p.cy) - 24) < 0.8) col = GREY7;
        if (r == SUN && std::fabs(std::hypot(x - cx, y - cy) - 40) < 0.8) col = GREY9;
      }
      c.set(x, y, col);
    }

  const std::string where = "title";

  // The program's name, large, and what it is for.
  const std::string name = cp("VESK", where);
  Bitmap big = scale2x(scale2x(scale2x(textBitmap(screen::FONT16_BOLD, name))));
  drawShadowed(c, big, 28, 40, 5, YELLOW, BLACK);
  Bitmap sub1 = scale2x(textBitmap(screen::FONT16_BOLD, cp("Планетарные", where)));
  Bitmap sub2 = scale2x(textBitmap(screen::FONT16_BOLD, cp("коробки передач", where)));
  drawShadowed(c, sub1, 30, 196, 2, GREY14, BLACK);
  drawShadowed(c, sub2, 30, 232, 2, GREY14, BLACK);
  const char* lines[] = {"Кинематическое исследование", "и синтез многоскоростных",
                         "планетарных коробок передач:", "режимы, передаточные отношения,",
                         "скорости, моменты, КПД,", "планарность схемы."};
  int y = 292;
  for (const char* l : lines) {
    drawString(c, 31, y + 1, screen::FONT16_THIN, cp(l, where), BLACK);
    drawString(c, 30, y, screen::FONT16_THIN, cp(l, where), GREY12);
    y += 18;
  }
  // Member names under the drawing.
  drawString(c, 300, 414, screen::FONT16_THIN, cp("солнце, сателлиты, эпицикл, водило", where), GREY11);
  const std::string hint = cp("Нажмите любую клавишу или кнопку мыши", where);
  drawString(c, (640 - 8 * static_cast<int>(hint.size())) / 2, 452, screen::FONT16_BOLD, hint, YELLOW);
  for (int x = 20; x < 620; ++x) c.set(x, 444, GREY6);
  return c;
}

// ---- the background tile: a plate with small gear wheels ---------------------------------

Canvas backgroundTile() {
  Canvas c(8 * TILE_WIDTH, TILE_ROWS);
  for (int y = 0; y < TILE_ROWS; ++y) {
    const int yy = y % TILE_STEP_ROWS;  // the last row lies under the next tile's first
    for (int x = 0; x < c.width; ++x) {
      const unsigned h = hash(x, yy);
      std::uint8_t col = (h % 7 == 0) ? GREY4 : GREY3;
      if (h % 53 == 0) col = GREY2;
      c.set(x, y, col);
    }
  }
  // One small wheel in the upper half and half-wheels at the sides of the lower half,
  // so that the wheels stand staggered across the screen.
  auto wheel = [&](double wx, double wy) {
    Gear g{wx, wy, 8.5, 10, 0.0, false, 1.6};
    for (int y = 0; y < TILE_ROWS; ++y)
      for (int x = 0; x < c.width; ++x)
        for (int shift = -32; shift <= 32; shift += 32) {
          const double X = x + 0.5 + shift, Y = (y % TILE_STEP_ROWS) + 0.5;
          if (!inTeeth(g, X, Y)) continue;
          const double rho = std::hypot(X - wx, Y - wy);
          const bool up = !inTeeth(g, X - 1, Y - 1), down = !inTeeth(g, X + 1, Y + 1);
          std::uint8_t col = GREY4;
          if (up) col = GREY5;
          if (down) col = GREY2;
          if (rho < 3.2) col = GREY3;
          c.set(x, y, col);
        }
  };
  wheel(16.0, 21.0);
  wheel(0.0, 63.0);
  return c;
}

// ---- pages --------------------------------------------------------------------------------

constexpr int PAGE_WIDTH = 8 * STRIP_WIDTH;  // 400
constexpr int MARGIN = 8;
constexpr int TEXT_COLUMNS = (PAGE_WIDTH - 2 * MARGIN) / 8;  // 48
constexpr int LINE_PITCH = 16;
constexpr std::uint8_t PAPER = GREY14, INK = GREY1, HEADING_INK = DARK_BLUE, RULE_INK = GREY9;

std::vector<std::string> wrap(const std::string& text, int width, int hanging) {
  std::vector<std::string> out;
  std::istringstream words(text);
  std::string word, line;
  while (words >> word) {
    const std::size_t limit = static_cast<std::size_t>(out.empty() ? width : width - hanging);
    if (!line.empty() && line.size() + 1 + word.size() > limit) {
      out.push_back(line);
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  if (!line.empty()) out.push_back(line);
  for (std::size_t i = 1; i < out.size(); ++i) out[i] = std::string(static_cast<std::size_t>(hanging), ' ') + out[i];
  return out;
}

// Renders one topic into a page `height` rows high. The markup, line by line:
//   "# text"   a heading, centred, bold        "## text"  a heading, left, bold
//   "| text"   a line as it stands (tables, grids; may run to 48 characters)
//   "- text"   a list item, wrapped with a hanging indent
//   "---"      a thin rule                     ""         the end of a paragraph
//   anything else: paragraph text, joined and wrapped to 48 characters.
struct RenderedPage {
  Canvas page;
  int usedRows;
};

RenderedPage renderPage(const std::string& path, int height) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "vesk_resgen: cannot read %s\n", path.c_str());
    std::exit(1);
  }
  // Drawn on a taller sheet first, so an overflow can say by how much.
  const int sheet = 4 * height;
  Canvas page(PAGE_WIDTH, sheet, PAPER);
  int y = 6;
  std::string paragraph;
  bool item = false;
  int lineNo = 0;
  auto fail = [&](const char* what) {
    std::fprintf(stderr, "vesk_resgen: %s:%d: %s\n", path.c_str(), lineNo, what);
    std::exit(1);
  };
  auto emit = [&](const std::string& cpLine, const screen::Font& font, std::uint8_t ink, int x) {
    if (y + LINE_PITCH > sheet) fail("the text runs far past the last strip of its pages");
    drawString(page, x, y, font, cpLine, ink);
    y += LINE_PITCH;
  };
  auto flush = [&]() {
    if (paragraph.empty()) return;
    const std::string text = cp(paragraph, path + ":" + std::to_string(lineNo));
    for (const auto& l : wrap(text, TEXT_COLUMNS, item ? 2 : 0)) emit(l, screen::FONT16_THIN, INK, MARGIN);
    paragraph.clear();
    item = false;
  };
  std::string line;
  while (std::getline(in, line)) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string where = path + ":" + std::to_string(lineNo);
    if (line.rfind("## ", 0) == 0) {
      flush();
      y += 4;
      emit(cp(line.substr(3), where), screen::FONT16_BOLD, HEADING_INK, MARGIN);
    } else if (line.rfind("# ", 0) == 0) {
      flush();
      const std::string h = cp(line.substr(2), where);
      if (static_cast<int>(h.size()) > TEXT_COLUMNS) fail("heading longer than 48 characters");
      emit(h, screen::FONT16_BOLD, HEADING_INK, (PAGE_WIDTH - 8 * static_cast<int>(h.size())) / 2);
      for (int x = MARGIN; x < PAGE_WIDTH - MARGIN; ++x) page.set(x, y, HEADING_INK);
      y += 5;
    } else if (line.rfind("|", 0) == 0) {
      flush();
      std::string body = line.substr(1);
      if (!body.empty() && body[0] == ' ') body.erase(0, 1);
      const std::string text = cp(body, where);
      if (static_cast<int>(text.size()) > TEXT_COLUMNS) fail("a \"|\" line longer than 48 characters");
      emit(text, screen::FONT16_BOLD, INK, MARGIN);
    } else if (line == "---") {
      flush();
      if (y + 8 > sheet) fail("the text runs far past the last strip of its pages");
      for (int x = MARGIN; x < PAGE_WIDTH - MARGIN; ++x) page.set(x, y + 3, RULE_INK);
      y += 8;
    } else if (line.rfind("- ", 0) == 0) {
      flush();
      item = true;
      paragraph = "\u2219 " + line.substr(2);
    } else if (line.empty()) {
      flush();
      y += 6;
    } else {
      paragraph += (paragraph.empty() ? "" : " ") + line;
    }
  }
  flush();
  if (y > height) {
    std::fprintf(stderr, "vesk_resgen: %s: the text needs %d pixel rows, its strips hold %d\n",
                 path.c_str(), y, height);
    std::exit(1);
  }
  Canvas fitted(PAGE_WIDTH, height, PAPER);
  std::copy(page.px.begin(), page.px.begin() + PAGE_WIDTH * height, fitted.px.begin());
  return {fitted, y};
}

// The page cut into 400 x 12 strips, records first..last of the file.
void putStrips(std::string& file, const Canvas& page, int first) {
  for (int n = first; n < first + page.height / STRIP_ROWS; ++n) {
    Canvas strip(PAGE_WIDTH, STRIP_ROWS);
    for (int y = 0; y < STRIP_ROWS; ++y)
      for (int x = 0; x < PAGE_WIDTH; ++x) strip.set(x, y, page.at(x, (n - first) * STRIP_ROWS + y));
    file.replace(static_cast<std::size_t>(STRIP_BYTES) * static_cast<std::size_t>(n - 1), STRIP_BYTES,
                 planeByPlane(strip));
  }
}

int stripsOf(int first, int last) { return last - first + 1; }

// The gear set of the title picture in the smallest square that holds it and its shadow;
// the shadow is a half-clear black.
IconSource titleGearSet() {
  Canvas cover(640, 480, 0);
  const Canvas title = titlePicture(&cover);
  int left = cover.width, top = cover.height, right = -1, bottom = -1;
  for (int y = 0; y < cover.height; ++y)
    for (int x = 0; x < cover.width; ++x)
      if (cover.at(x, y) != 0) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  IconSource icon;
  icon.side = std::max(right - left, bottom - top) + 1;
  const int x0 = (left + right + 1 - icon.side) / 2, y0 = (top + bottom + 1 - icon.side) / 2;
  for (int y = y0; y < y0 + icon.side; ++y)
    for (int x = x0; x < x0 + icon.side; ++x) {
      const bool inside = x >= 0 && y >= 0 && x < cover.width && y < cover.height;
      const std::uint8_t k = inside ? cover.at(x, y) : 0;
      icon.colour.push_back(inside ? title.at(x, y) : std::uint8_t{BLACK});
      icon.cover.push_back(k == 2 ? 1.0f : k == 1 ? 0.5f : 0.0f);
    }
  return icon;
}

// Whole or not at all: the bytes go to a temporary file beside `out`, then take its name.
int writeWhole(const std::string& out, const std::string& bytes) {
  const std::string temp = out + ".part";
  {
    std::ofstream o(temp, std::ios::binary | std::ios::trunc);
    o.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!o) {
      std::fprintf(stderr, "vesk_resgen: cannot write %s\n", temp.c_str());
      return 1;
    }
  }
  if (std::rename(temp.c_str(), out.c_str()) != 0) {
    std::fprintf(stderr, "vesk_resgen: cannot rename %s to %s\n", temp.c_str(), out.c_str());
    return 1;
  }
  return 0;
}

int writeIcon(const std::string& size, const std::string& out) {
  const IconSource source = titleGearSet();
  char* end = nullptr;
  const long n = std::strtol(size.c_str(), &end, 10);
  if (end == size.c_str() || *end != '\0' || n < 16 || n > source.side) {
    std::fprintf(stderr, "vesk_resgen: the icon size is 16..%d pixels, not %s\n", source.side, size.c_str());
    return 2;
  }
  const std::string png = iconPng(source, static_cast<int>(n));
  if (png.empty()) {
    std::fprintf(stderr, "vesk_resgen: cannot make the %ld-pixel icon\n", n);
    return 1;
  }
  return writeWhole(out, png);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--icon") return writeIcon(argv[2], argv[3]);
  const bool report = argc == 4 && std::string(argv[3]) == "--report";
  if (argc != 3 && !report) {
    std::fprintf(stderr, "usage: vesk_resgen PAGES_DIR OUTPUT [--report]\n"
                         "       vesk_resgen --icon SIZE OUTPUT.png\n");
    return 2;
  }
  const std::string pages = argv[1];
  std::string file(static_cast<std::size_t>(RESOURCE_FILE_BYTES), '\0');

  // The shared strip 441 is a blank of paper: the end of one topic, the top of the next.
  const int ratioStrips = stripsOf(RATIO_HELP_PAGES.first, RATIO_HELP_PAGES.last) - 1;
  const int blockStrips = stripsOf(BLOCK_HELP_PAGES.first, BLOCK_HELP_PAGES.last) - 1;
  struct Topic { const char* name; int first; int strips; };
  const Topic topics[] = {
      {"about.txt", ABOUT_PAGES.first, stripsOf(ABOUT_PAGES.first, ABOUT_PAGES.last)},
      {"scheme.txt", SCHEME_HELP_PAGES.first, stripsOf(SCHEME_HELP_PAGES.first, SCHEME_HELP_PAGES.last)},
      {"study.txt", STUDY_HELP_PAGES.first, stripsOf(STUDY_HELP_PAGES.first, STUDY_HELP_PAGES.last)},
      {"ratios.txt", RATIO_HELP_PAGES.first, ratioStrips},
      {"block.txt", BLOCK_HELP_PAGES.first + 1, blockStrips},
  };
  putStrips(file, Canvas(PAGE_WIDTH, STRIP_ROWS, PAPER), RATIO_HELP_PAGES.last);
  for (const auto& t : topics) {
    const auto rendered = renderPage(pages + "/" + t.name, t.strips * STRIP_ROWS);
    if (report) std::printf("%-12s %4d of %4d rows\n", t.name, rendered.usedRows, t.strips * STRIP_ROWS);
    putStrips(file, rendered.page, t.first);
  }

  std::string buttons;
  buttons += planeByPlane(buttonFace(8 * MAIN_BUTTON_WIDTH, false));
  buttons += planeByPlane(buttonFace(8 * MAIN_BUTTON_WIDTH, true));
  buttons += planeByPlane(buttonFace(8 * SCHEME_BUTTON_WIDTH, false));
  buttons += planeByPlane(buttonFace(8 * SCHEME_BUTTON_WIDTH, true));
  if (static_cast<int>(buttons.size()) != MENU_PICTURES_BYTES) return 3;
  file.replace(MENU_PICTURES_OFFSET, MENU_PICTURES_BYTES, buttons);
  file.replace(TITLE_OFFSET, TITLE_BYTES, rowInterleaved(titlePicture()));
  file.replace(TILE_OFFSET, TILE_BYTES, rowInterleaved(backgroundTile()));

  return writeWhole(argv[2], file);
}
