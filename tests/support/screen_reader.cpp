// Reading the screen back for tests: glyph matching against the program's fonts, and
// pixel rectangles.
#include "support/screen_reader.h"

#include <algorithm>
#include <map>

#include "common/cp866.h"

namespace test_support {

using platform::InputEvent;
using platform::Platform;

// Drives a headless platform from a script or pushed events, and reads its pixels back as text,
// blocks or counts. headless() sends each trace line to the shared trace and to a Tapper, which in
// tapped mode answers a click's move with a queued press and release. Reading goes the other way:
// a cell 8 pixels wide becomes a string of row bytes, which is looked up in an index from glyph
// shape to character built for each font.
std::vector<std::string> TestScreen::traceWith(std::string_view part) const {
  std::vector<std::string> out;
  for (const auto& line : *trace)
    if (line.find(part) != std::string::npos) out.push_back(line);
  return out;
}

// Rewrites the script so that clicks keep only their move, and records in tapOfMove_ which moves
// were clicks. "click 100 200" becomes "move 100 200" with the flag true; a lone "move 5 5" stays
// with the flag false.
Tapper::Tapper(std::string_view script) {
  std::vector<std::string> lines;
  // The last line may lack its newline: find then gives npos, min cuts it to the script's size,
  // and end + 1 passes the size and ends the loop.
  for (std::size_t at = 0; at <= script.size();) {
    const std::size_t end = std::min(script.find('\n', at), script.size());
    lines.emplace_back(script.substr(at, end - at));
    at = end + 1;
  }
  // Each click becomes its move alone; its press and release follow the move's event.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string line = lines[i];
    bool tap = false;
    if (line.rfind("click ", 0) == 0) {
      line = "move " + line.substr(6);
      tap = true;
    } else if (line.rfind("move ", 0) == 0 && i + 2 < lines.size() && lines[i + 1] == "down left" &&
               lines[i + 2] == "up left") {
      tap = true;
      // Skips the "down left" and "up left" lines; left in the script, they would press the button
      // a second time.
      i += 2;
    }
    // Plain moves get a flag too, because onTrace finds the flag by counting moves.
    if (line.rfind("move ", 0) == 0) tapOfMove_.push_back(tap);
    script_ += line + "\n";
  }
}

void Tapper::onTrace(std::string_view line) {
  // Until attach() is called this returns at once, without counting the move. Moves beyond the
  // recorded ones are ignored.
  if (platform_ == nullptr || line.rfind("event move ", 0) != 0 || moves_ >= tapOfMove_.size()) return;
  // The count advances for plain moves as well, or the following flags would belong to the wrong
  // moves.
  if (!tapOfMove_[moves_++]) return;
  pushButton(*platform_, true);
  pushButton(*platform_, false);
}

TestScreen headless(std::string_view script, Clicks clicks) {
  TestScreen s;
  s.trace = std::make_shared<std::vector<std::string>>();
  auto tapper = std::make_shared<Tapper>(script);
  const bool tapped = clicks == Clicks::Tapped;
  std::string error;
  // The callback holds its own shared pointers, so the trace and the tapper live on after this
  // function returns.
  auto sink = s.trace;
  s.platform = platform::createHeadless(tapped ? tapper->script() : std::string(script), error, ".",
                                        [sink, tapper](std::string_view line) {
                                          sink->emplace_back(line);
                                          tapper->onTrace(line);
                                        });
  if (!s.platform) throw std::runtime_error("headless platform: " + error);
  // In paced mode the tapper stays unattached and so does nothing; the original script brings its
  // own presses and releases.
  if (tapped) tapper->attach(*s.platform);
  s.platform->setCloseHandler([] { throw ScriptEnded(); });
  s.platform->setVideoMode(platform::VIDEO_MODE_GRAPHICS);
  return s;
}

void pushKey(Platform& p, std::uint8_t scan, std::uint8_t ch) {
  InputEvent e;
  e.kind = InputEvent::Kind::Key;
  e.key = platform::KeyPress{scan, ch};
  p.pushEvent(e);
}

void pushText(Platform& p, std::string_view utf8Text) {
  // Converting to CP866 first gives one byte, and so one key press, per character; the UTF-8 bytes
  // of a Cyrillic letter would come in as two.
  std::string cp = cp866::fromUtf8Lossy(utf8Text);
  for (char c : cp) pushKey(p, 0, static_cast<std::uint8_t>(c));
}

void pushMove(Platform& p, int x, int y) {
  InputEvent e;
  e.kind = InputEvent::Kind::MouseMove;
  e.x = x;
  e.y = y;
  p.pushEvent(e);
}

void pushButton(Platform& p, bool down, platform::MouseButton button) {
  InputEvent e;
  e.kind = down ? InputEvent::Kind::MouseDown : InputEvent::Kind::MouseUp;
  e.button = button;
  p.pushEvent(e);
}

void pushClick(Platform& p, int x, int y, platform::MouseButton button) {
  pushMove(p, x, y);
  pushButton(p, true, button);
  pushButton(p, false, button);
}

namespace {

// Glyph rows -> character, ASCII first so look-alikes read as ASCII.
const std::map<std::string, std::uint8_t>& glyphIndex(const screen::Font& font) {
  // Kept by the font's address and filled on the first use of that font, so later reads only look
  // shapes up.
  static std::map<const screen::Font*, std::map<std::string, std::uint8_t>> cache;
  auto& index = cache[&font];
  if (index.empty()) {
    auto add = [&](int ch) {
      std::string key(reinterpret_cast<const char*>(font.glyph(static_cast<std::uint8_t>(ch))),
                      static_cast<std::size_t>(font.height));
      // emplace keeps the entry that is already there, so the order of the loops below decides
      // which look-alike wins: printable ASCII, then the upper half, then the control codes and
      // 127.
      index.emplace(key, static_cast<std::uint8_t>(ch));
    };
    for (int ch = 32; ch < 127; ++ch) add(ch);
    for (int ch = 128; ch < 256; ++ch) add(ch);
    for (int ch = 0; ch < 32; ++ch) add(ch);
    add(127);
  }
  return index;
}

// Packs the pixels of colour fg into one byte per row, the leftmost in the top bit, to match the
// font's glyph rows. Pixels set at the two ends of a row give 0x80 | 0x01 = 0x81.
std::string cellBits(const Platform& p, int column, int pixelRow, int height, int fg) {
  std::string bits(static_cast<std::size_t>(height), '\0');
  for (int r = 0; r < height; ++r) {
    std::uint8_t b = 0;
    for (int i = 0; i < 8; ++i)
      if (p.pixel(column * 8 + i, pixelRow + r) == fg) b = static_cast<std::uint8_t>(b | (0x80 >> i));
    bits[static_cast<std::size_t>(r)] = static_cast<char>(b);
  }
  return bits;
}

}  // namespace

std::string readCells(const Platform& p, const screen::Font& font, int column, int pixelRow,
                      int length, int colour) {
  const auto& index = glyphIndex(font);
  std::string cp;
  for (int i = 0; i < length; ++i) {
    int c = column + i;
    char found = '?';
    if (colour >= 0) {
      auto it = index.find(cellBits(p, c, pixelRow, font.height, colour));
      if (it != index.end()) found = static_cast<char>(it->second);
    } else {
      // Without a given colour, the cell's distinct colours are gathered; more than two leave the
      // cell as '?'.
      std::vector<int> colours;
      for (int r = 0; r < font.height; ++r)
        for (int x = 0; x < 8; ++x) {
          int v = p.pixel(c * 8 + x, pixelRow + r);
          if (std::find(colours.begin(), colours.end(), v) == colours.end()) colours.push_back(v);
        }
      if (colours.size() == 1) {
        found = ' ';
      } else if (colours.size() == 2) {
        // Nothing tells ink from background, so each colour is tried as the ink. The one met
        // first, that of the top left pixel, wins if both give a known glyph.
        for (int fg : colours) {
          auto it = index.find(cellBits(p, c, pixelRow, font.height, fg));
          if (it != index.end()) {
            found = static_cast<char>(it->second);
            break;
          }
        }
      }
    }
    cp += found;
  }
  return cp866::toUtf8(cp);
}

std::string asRead(const screen::Font& font, std::string_view utf8Text) {
  const auto& index = glyphIndex(font);
  std::string out;
  for (char c : cp866::fromUtf8Lossy(utf8Text)) {
    std::string key(reinterpret_cast<const char*>(font.glyph(static_cast<std::uint8_t>(c))),
                    static_cast<std::size_t>(font.height));
    // at() finds every key, because the index was built from all 256 codes of this same font.
    out += static_cast<char>(index.at(key));
  }
  return cp866::toUtf8(out);
}

std::string readText16(const Platform& p, int column, int row, int length, int colour,
                       const screen::Font& font) {
  return readCells(p, font, column, row * 16, length, colour);
}

std::string readText13(const Platform& p, int column, int row, int length, int colour) {
  return readCells(p, screen::FONT13, column, row * 13, length, colour);
}

std::string readText8(const Platform& p, int column, int row, int length, int colour,
                      const screen::Font& font) {
  return readCells(p, font, column, row * 8, length, colour);
}

PixelBlock capture(const Platform& p, int x, int y, int width, int height) {
  PixelBlock b{x, y, width, height, {}};
  b.pixels.reserve(static_cast<std::size_t>(width * height));
  for (int py = y; py < y + height; ++py)
    for (int px = x; px < x + width; ++px) b.pixels.push_back(static_cast<std::uint8_t>(p.pixel(px, py)));
  return b;
}

std::string difference(const PixelBlock& a, const PixelBlock& b) {
  if (a.x != b.x || a.y != b.y || a.width != b.width || a.height != b.height) return "different rectangles";
  for (std::size_t i = 0; i < a.pixels.size(); ++i)
    if (a.pixels[i] != b.pixels[i]) {
      // The index runs row by row, so it splits back into screen coordinates: in a block at (10,
      // 20) of width 4, index 6 is pixel (12, 21).
      int px = a.x + static_cast<int>(i) % a.width, py = a.y + static_cast<int>(i) / a.width;
      return "pixel (" + std::to_string(px) + ", " + std::to_string(py) + "): " +
             std::to_string(a.pixels[i]) + " vs " + std::to_string(b.pixels[i]);
    }
  return "";
}

int countColour(const Platform& p, int x, int y, int width, int height, int colour) {
  int n = 0;
  for (int py = y; py < y + height; ++py)
    for (int px = x; px < x + width; ++px) n += p.pixel(px, py) == colour;
  return n;
}

}  // namespace test_support
