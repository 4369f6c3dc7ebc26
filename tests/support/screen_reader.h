// Test support for screens: a headless platform whose used-up script ends the test
// instead of the process, input pushed straight into it, text read back off the planes
// by matching the glyphs of the program's fonts, and pixel regions to compare.
//
//   auto s = test_support::headless();          // or headless("click 100 200\n...")
//   screen::drawText16(*s, 10, 5, "Выход"_cp, 5, 240);
//   EXPECT_EQ(test_support::readText16(*s, 10, 5, 5), "Выход");
//
// Texts come back as UTF-8. Look-alike glyphs (Latin A and Cyrillic А are drawn the
// same) read as the ASCII one; compare with that in mind.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "screen/fonts.h"

namespace test_support {

// Thrown by the close handler of headless(): the program asked for more input than the
// script or the pushed events held.
struct ScriptEnded : std::runtime_error {
  ScriptEnded() : std::runtime_error("the script is used up") {}
};

// A headless platform in graphics mode (mode 18, the standard palette) with its trace
// collected in `trace`.
struct TestScreen {
  std::unique_ptr<platform::Platform> platform;
  std::shared_ptr<std::vector<std::string>> trace;
  platform::Platform& operator*() { return *platform; }
  platform::Platform* operator->() { return platform.get(); }
  // Trace lines that contain `part`.
  std::vector<std::string> traceWith(std::string_view part) const;
};
// How the clicks of a script come in: one event at a time, each once the program has
// settled (Paced, as a person clicks), or as a tap, a quick flick or a busy machine
// hands them in (Tapped): a click's press and release are queued the moment its move is
// applied, so they meet the program together. A click is a `click X Y` line, or a
// `move X Y` line followed by `down left` and `up left`.
enum class Clicks { Paced, Tapped };
TestScreen headless(std::string_view script = "", Clicks clicks = Clicks::Paced);

// The tapping for a test that makes its own headless platform: give it script(), hand
// each trace line to onTrace() once the platform is attached. (Moves pushed by the
// test besides the script's would be taken for the script's.)
class Tapper {
 public:
  explicit Tapper(std::string_view script);
  const std::string& script() const { return script_; }
  void attach(platform::Platform& p) { platform_ = &p; }
  void onTrace(std::string_view line);

 private:
  std::string script_;
  std::vector<bool> tapOfMove_;  // for each move of script_: whether a click's
  std::size_t moves_ = 0;
  platform::Platform* platform_ = nullptr;
};

// Input pushed straight into the queue (applied one event per poll, as a script's).
void pushKey(platform::Platform& p, std::uint8_t scan, std::uint8_t ch = 0);
void pushText(platform::Platform& p, std::string_view utf8Text);  // ordinary characters
void pushMove(platform::Platform& p, int x, int y);
void pushButton(platform::Platform& p, bool down, platform::MouseButton button = platform::MouseButton::Left);
void pushClick(platform::Platform& p, int x, int y, platform::MouseButton button = platform::MouseButton::Left);

// Reads `length` cells of `font` at byte column `column` from pixel row `pixelRow`. With
// colour -1 each cell is taken as an opaque cell of two colours (a one-colour cell reads
// as a blank); with a colour 0..15 the pixels of that colour are the glyph. A cell that
// matches no glyph reads as '?'.
std::string readCells(const platform::Platform& p, const screen::Font& font, int column,
                      int pixelRow, int length, int colour = -1);
// A text as the reader gives it back: each character replaced by the first one with the
// same glyph (so "Выход" reads as "Bыxoд" with Latin B, x and o).
std::string asRead(const screen::Font& font, std::string_view utf8Text);
// The same at the text rows of the drawing operations.
std::string readText16(const platform::Platform& p, int column, int row, int length, int colour = -1,
                       const screen::Font& font = screen::FONT16_THIN);
std::string readText13(const platform::Platform& p, int column, int row, int length, int colour = -1);
std::string readText8(const platform::Platform& p, int column, int row, int length, int colour = -1,
                      const screen::Font& font = screen::FONT8_THIN);

// The colour indices of a pixel rectangle, row by row.
struct PixelBlock {
  int x = 0, y = 0, width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
  bool operator==(const PixelBlock&) const = default;
  int at(int px, int py) const { return pixels[static_cast<std::size_t>((py - y) * width + (px - x))]; }
};
PixelBlock capture(const platform::Platform& p, int x, int y, int width, int height);
// "" when equal, else where the first difference lies.
std::string difference(const PixelBlock& a, const PixelBlock& b);
// Pixels of `colour` in the rectangle.
int countColour(const platform::Platform& p, int x, int y, int width, int height, int colour);

}  // namespace test_support
