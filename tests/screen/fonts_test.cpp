// The generated fonts: every code point drawn, the derived looks where they should be.
#include <gtest/gtest.h>

#include <cctype>
#include <vector>

#include "screen/fonts.h"

namespace {

using screen::Font;

int rowsUsed(const Font& f, std::uint8_t ch, int& first, int& last) {
  first = -1, last = -1;
  for (int r = 0; r < f.height; ++r)
    if (f.glyph(ch)[r]) {
      if (first < 0) first = r;
      last = r;
    }
  return first;
}

TEST(Fonts, EveryPrintableCodePointHasAGlyph) {
  for (const Font* f : {&screen::FONT16_THIN, &screen::FONT16_BOLD, &screen::FONT16_LOW, &screen::FONT16_MEDIUM,
                        &screen::FONT8_THIN, &screen::FONT8_BOLD, &screen::FONT8_ROTATED, &screen::FONT13}) {
    int empty = 0;
    for (int ch = 1; ch < 256; ++ch) {
      int first = 0, last = 0;
      if (ch != 32 && ch != 255 && rowsUsed(*f, static_cast<std::uint8_t>(ch), first, last) < 0) ++empty;
    }
    EXPECT_EQ(empty, 0) << f->name;
  }
}

TEST(Fonts, LowAndMediumLettersStayInTheirRows) {
  std::vector<int> letters;
  for (int ch = '0'; ch <= 'z'; ++ch)
    if (std::isalnum(ch)) letters.push_back(ch);
  for (int ch = 0x80; ch <= 0xAF; ++ch) letters.push_back(ch);  // А..п
  for (int ch = 0xE0; ch <= 0xF1; ++ch) letters.push_back(ch);  // р..я, Ё, ё
  for (int ch : letters) {
    int first = 0, last = 0;
    rowsUsed(screen::FONT16_LOW, static_cast<std::uint8_t>(ch), first, last);
    EXPECT_GE(first, 6) << ch;
    EXPECT_LE(last, 14) << ch;
    rowsUsed(screen::FONT16_MEDIUM, static_cast<std::uint8_t>(ch), first, last);
    EXPECT_GE(first, 2) << ch;
    EXPECT_LE(last, 13) << ch;
  }
}

TEST(Fonts, BoxDrawingFillsTheCellHeight) {
  // A vertical frame line (0xB3) runs through every row so frames join.
  for (const Font* f : {&screen::FONT16_THIN, &screen::FONT16_LOW, &screen::FONT13, &screen::FONT8_BOLD})
    for (int r = 0; r < f->height; ++r) EXPECT_NE(f->glyph(0xB3)[r], 0) << f->name << " row " << r;
}

TEST(Fonts, RotatedIsTheEightRowFontTurnedCounterClockwise) {
  // Column c of the turned glyph is row c of the upright one, read from the bottom up:
  // the top row becomes the left column and the right column the top row.
  for (int ch : {int{'A'}, int{'L'}, 0x84 /* Д */})
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c) {
        bool upright = screen::FONT8_BOLD.glyph(static_cast<std::uint8_t>(ch))[c] & (1 << r);
        bool turned = screen::FONT8_ROTATED.glyph(static_cast<std::uint8_t>(ch))[r] & (0x80 >> c);
        EXPECT_EQ(upright, turned) << ch << " " << r << " " << c;
      }
}

TEST(Fonts, TopOfTheTableIsCodePage866) {
  // Є є Ї ї Ў ў № ¤: the bold cells hold the letters the thin font holds (its strokes lie
  // inside theirs), and the 13- and 14-row cells are the 16-row ones less empty rows.
  auto inkRows = [](const Font& f, int ch) {
    std::vector<std::uint8_t> rows;
    for (int r = 0; r < f.height; ++r)
      if (f.glyph(static_cast<std::uint8_t>(ch))[r]) rows.push_back(f.glyph(static_cast<std::uint8_t>(ch))[r]);
    return rows;
  };
  for (int ch : {0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xFC, 0xFD}) {
    for (int r = 0; r < 16; ++r)
      EXPECT_EQ(screen::FONT16_THIN.glyph(static_cast<std::uint8_t>(ch))[r] &
                    ~screen::FONT16_BOLD.glyph(static_cast<std::uint8_t>(ch))[r],
                0)
          << ch << " row " << r;
    EXPECT_EQ(inkRows(screen::FONT13, ch), inkRows(screen::FONT16_BOLD, ch)) << ch;
    EXPECT_EQ(inkRows(screen::FONT16_MEDIUM, ch), inkRows(screen::FONT16_BOLD, ch)) << ch;
    EXPECT_FALSE(inkRows(screen::FONT8_BOLD, ch).empty()) << ch;
  }
  // 255 is the no-break space
  for (const Font* f : {&screen::FONT16_THIN, &screen::FONT16_BOLD, &screen::FONT16_LOW, &screen::FONT16_MEDIUM,
                        &screen::FONT8_THIN, &screen::FONT8_BOLD, &screen::FONT8_ROTATED, &screen::FONT13})
    EXPECT_TRUE(inkRows(*f, 0xFF).empty()) << f->name;
}

}  // namespace
