// The drawing layer on the headless screen: text cells and colours, transparent and
// vertical text, shapes, saved rectangles and pictures.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <vector>

#include "common/cp866.h"
#include "screen/draw.h"
#include "support/screen_reader.h"

namespace {

using namespace cp866::literals;
using test_support::capture;
using test_support::countColour;
using test_support::headless;

// A busy pattern of all 16 colours, so a restore that misses a plane or a row shows.
void paintPattern(platform::Platform& p, int x0, int y0, int w, int h) {
  // The colour depends on x and y alone, so a test can work out what a pixel held: (8, 1) gives 56
  // + 3 + 1 = 60, and 60 & 15 = 12.
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) screen::putPixel(p, x, y, (x * 7 + y * 3 + x / 5) & 15);
}

TEST(Text, OpaqueCellsTakeForegroundAndBackgroundFromTheColourByte) {
  // The low four bits of the colour byte are the foreground and the high four the background: 124
  // is 0x7C, so 12 on 7.
  struct Case {
    int colour, fg, bg;
  } cases[] = {{240, 0, 15}, {7, 7, 0}, {124, 12, 7}};
  for (const auto& c : cases) {
    auto s = headless();
    // Without the pattern the case with background 0 would pass on a blank screen even if the
    // background were never written.
    paintPattern(*s, 80, 80, 64, 16);
    screen::drawText16(*s, 10, 5, "Выход"_cp, 5, c.colour);
    EXPECT_EQ(test_support::readText16(*s, 10, 5, 5, c.fg), test_support::asRead(screen::FONT16_THIN, "Выход"))
        << c.colour;
    // Five cells of 8 x 16 make 640 pixels. If the two colours add up to that, nothing of the
    // pattern is left.
    int fg = countColour(*s, 80, 80, 40, 16, c.fg), bg = countColour(*s, 80, 80, 40, 16, c.bg);
    EXPECT_EQ(fg + bg, 40 * 16) << c.colour;
    EXPECT_GT(fg, 40) << c.colour;
    // a short text is padded with blanks: the sixth cell is all background
    screen::drawText16(*s, 20, 5, "ab", 3, c.colour);
    EXPECT_EQ(countColour(*s, 176, 80, 8, 16, c.bg), 128) << c.colour;
  }
}

TEST(Text, TraceNamesOperationFontAndText) {
  auto s = headless();
  screen::drawText13(*s, 3, 4, "Имя"_cp, 3, 0x7C);
  auto lines = s.traceWith("drawText13");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("x=3 y=4 font=FONT13 colour=124 \"Имя\""), std::string::npos) << lines[0];
}

TEST(Text, RichTextSwitchesColoursAndFontsAndSkips) {
  auto s = headless();
  // The literal is split because b, c and e are hex digits and would be taken into the escape
  // before them. 0x04 switches to the second colour byte, 0x02 back to the first, 0x14 here drops
  // the four x, and 0x0F turns to bold.
  std::string text = "a\x04"
                     "b\x02"
                     "c\x14xxxxd\x0f"
                     "e";
  screen::drawRichText16(*s, 0, 0, text, static_cast<int>(text.size()), 0x70, 0x1C);
  EXPECT_EQ(test_support::readText16(*s, 0, 0, 4), "abcd");
  // The last pixel column of the top row is free of ink in these letters, so it shows the
  // background: 0x1C gives 1, 0x70 gives 7.
  EXPECT_EQ(s->pixel(8 * 1 + 7, 0), 1);  // b on background 1
  EXPECT_EQ(s->pixel(8 * 2 + 7, 0), 7);  // c back on colours A
  EXPECT_EQ(test_support::readText16(*s, 4, 0, 1, 0, screen::FONT16_BOLD), "e");
  auto lines = s.traceWith("drawRichText16");
  // One trace line per run of equal colour and font fits the four: a, b, cd, e. The skipped
  // characters take no cell, so e lands in column 4.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NE(lines[3].find("x=4 y=0 font=FONT16_BOLD"), std::string::npos) << lines[3];
}

TEST(Text, TextAtPixelWithCodeFiveLeavesThePixelsBetweenStrokes) {
  auto s = headless();
  paintPattern(*s, 70, 90, 60, 20);
  auto before = capture(*s, 70, 90, 60, 20);
  // column 9 plus 3 pixels: the glyphs straddle two bytes
  screen::drawTextAtPixel(*s, 9, 0, 3, 92, "\x05Выход"_cp, 6, 127);
  auto after = capture(*s, 70, 90, 60, 20);
  std::string word(("Выход"_cp));
  int strokes = 0;
  for (int y = 90; y < 110; ++y)
    for (int x = 70; x < 130; ++x) {
      int i = (x - 75) / 8, gx = (x - 75) % 8, gy = y - 92;
      // The range tests have to come before the glyph look-up. Left of 75 the division still gives
      // i = 0 but gx is negative, and at x = 129 i is 6, past the end of the word.
      bool set = x >= 75 && i < 5 && gy >= 0 && gy < 16 &&
                 (screen::FONT16_LOW.glyph(static_cast<std::uint8_t>(word[static_cast<std::size_t>(i)]))[gy] & (0x80 >> gx));
      if (set) {
        ++strokes;
        EXPECT_EQ(after.at(x, y), 15) << x << "," << y;
      } else {
        EXPECT_EQ(after.at(x, y), before.at(x, y)) << x << "," << y;
      }
    }
  // Guards against a pass in which hardly any stroke was compared.
  EXPECT_GT(strokes, 60);
  EXPECT_FALSE(s.traceWith("drawTextAtPixel x=75 y=92 font=FONT16_LOW").empty());
}

TEST(Text, VerticalTextPitchTwoFromRow33) {
  auto s = headless();
  screen::drawVerticalText(*s, 20, 33, 2, "ABCD", 4, 0xF0);
  int top = 480, bottom = -1;
  // The letters are 0 on 15 over a screen of 0, so a row belongs to the text as soon as fewer than
  // 8 of its pixels are 0.
  for (int y = 0; y < 480; ++y)
    if (countColour(*s, 160, y, 8, 1, 0) < 8) top = std::min(top, y), bottom = std::max(bottom, y);
  // Row 33 puts the lowest cell at 264 to 271. Each further character is 8 + 2 = 10 pixels higher,
  // so the fourth starts at 264 - 30 = 234.
  EXPECT_EQ(top, 234);
  EXPECT_EQ(bottom, 271);
  // the first character is the lowest cell, the fourth the highest
  EXPECT_EQ(test_support::readCells(*s, screen::FONT8_ROTATED, 20, 264, 1), "A");
  EXPECT_EQ(test_support::readCells(*s, screen::FONT8_ROTATED, 20, 234, 1), "D");
}

TEST(Text, VerticalTextStopsAtTheTopEdge) {
  auto s = headless();
  screen::drawVerticalText(*s, 2, 2, 3, "ABCDEFGH", 8, 0xF0);  // tops 16, 5, then -6
  auto lines = s.traceWith("drawVerticalText");
  ASSERT_EQ(lines.size(), 1u);
  // The trace carries the characters drawn, not the eight passed in.
  EXPECT_NE(lines[0].find("\"AB\""), std::string::npos) << lines[0];
}

TEST(Shapes, LinesBoxesAndFrames) {
  auto s = headless();
  screen::drawHLine(*s, 5, 10, 20, -7);  // ends in either order, negative taken as 0
  // Both ends belong to the line: 0 to 20 is 21 pixels.
  EXPECT_EQ(countColour(*s, 0, 10, 640, 1, 5), 21);
  screen::putPixel(*s, 700, 10, 5);  // off the screen: nothing
  screen::putPixel(*s, -1, 10, 5);
  EXPECT_EQ(countColour(*s, 0, 10, 640, 1, 5), 21);

  // Boxes take top, bottom, left, right, whereas pixel() takes x before y.
  screen::fillRoundedBox(*s, 100, 200, 100, 300, 20, 7);
  EXPECT_EQ(s->pixel(100, 100), 0);   // corner cut
  // The corner's centre is (120, 120). From there (106, 106) is about 19.8 away, just inside the
  // radius of 20, while (100, 100) is about 28.3 away.
  EXPECT_EQ(s->pixel(106, 106), 7);   // inside the quarter disc
  EXPECT_EQ(s->pixel(200, 100), 7);   // straight top side
  EXPECT_EQ(s->pixel(100, 150), 7);

  screen::frameRoundedBox(*s, 100, 200, 100, 300, 20, 9, 5);
  // The frame grows inwards from the box's edge: a thickness of 5 covers columns 100 to 104, and
  // 105 is box again.
  EXPECT_EQ(s->pixel(100, 150), 9);
  EXPECT_EQ(s->pixel(104, 150), 9);
  EXPECT_EQ(s->pixel(105, 150), 7);
  EXPECT_EQ(s->pixel(200, 104), 9);
  EXPECT_EQ(s->pixel(200, 105), 7);
  // a thick frame has no holes in its corners
  for (int d = 0; d < 30; ++d) {
    int x = 100 + d, y = 100 + d;
    // The diagonal is walked from outside inwards. The step from 9 to 7 is the frame's inner edge
    // and ends the search; a 7 met before it would be a hole.
    if (s->pixel(x, y) == 9 && s->pixel(x + 1, y + 1) == 7) break;
    EXPECT_NE(s->pixel(x, y), 7) << d;
  }
}

TEST(Shapes, StandardWindowHasShadowBelowRightAndFrame) {
  auto s = headless();
  screen::drawStandardWindow(*s, 33, 225, 10, 195, 23, 7);
  EXPECT_EQ(s->pixel(100, 33), 9);    // frame on the box
  EXPECT_EQ(s->pixel(100, 120), 7);   // the box inside
  EXPECT_EQ(s->pixel(199, 120), 4);   // shadow's right side, 4 pixels further right
  EXPECT_EQ(s->pixel(100, 228), 4);   // shadow's bottom, 3 pixels further down
  EXPECT_EQ(s->pixel(201, 120), 0);
}

TEST(Shapes, CircleDiscAndArc) {
  auto s = headless();
  screen::fillDisc(*s, 320, 240, 10, 3);
  EXPECT_EQ(s->pixel(320, 240), 3);
  // The radius counts from the centre pixel, so 320 + 10 is still filled and 331 is not.
  EXPECT_EQ(s->pixel(330, 240), 3);
  EXPECT_EQ(s->pixel(331, 240), 0);
  screen::drawCircle(*s, 100, 100, 10, 4);
  EXPECT_EQ(s->pixel(110, 100), 4);
  EXPECT_EQ(s->pixel(100, 90), 4);
  EXPECT_EQ(s->pixel(100, 100), 0);
  // Angles run counter-clockwise from the right: 0 is (210, 100), and 90 is (200, 90), which is up
  // because y grows downwards.
  screen::drawArc(*s, 200, 100, 10, 5, 0, 90);  // colour 5, the upper right quarter
  EXPECT_EQ(s->pixel(210, 100), 5);
  EXPECT_EQ(s->pixel(200, 90), 5);
  EXPECT_EQ(s->pixel(190, 100), 0);
  EXPECT_EQ(s->pixel(200, 110), 0);
  screen::drawLine(*s, 0, 300, 9, 309, 6);
  EXPECT_EQ(countColour(*s, 0, 300, 10, 10, 6), 10);
}

TEST(Rectangles, SaveDrawRestoreGivesBackEveryPixel) {
  for (bool xms : {true, false}) {
    auto s = headless();
    paintPattern(*s, 0, 0, 640, 480);
    // Column and width count bytes of 8 pixels, row and height single pixels: 25 * 8 = 200 and 55
    // * 8 = 440 reach the right edge at 640.
    const int column = 25, row = 0, width = 55, height = 480;  // the 440 x 480 area
    auto before = capture(*s, column * 8, row, width * 8, height);
    std::uint16_t handle = 0;
    std::vector<std::array<std::uint8_t, 55 * 480>> buffers(4);
    screen::PlaneBuffers planes{buffers[0].data(), buffers[1].data(), buffers[2].data(), buffers[3].data()};
    if (xms)
      screen::saveRectToXms(*s, column, row, width, height, handle);
    else
      screen::saveRectToMemory(*s, column, row, width, height, planes);
    // With its shadow, 4 pixels right and 3 down, the window ends at x = 639 and y = 479, just
    // inside the saved area. A larger one would leave traces that the restore cannot remove.
    screen::drawStandardWindow(*s, 0, 476, 200, 635, 15, 7);
    screen::drawText16(*s, 30, 10, "поверх", 6, 240);
    // Makes sure the drawing changed the area; otherwise the comparison after the restore would
    // prove nothing.
    ASSERT_NE(test_support::difference(before, capture(*s, column * 8, row, width * 8, height)), "");
    if (xms) {
      screen::restoreRectFromXms(*s, column, row, width, height, handle);
      // The restore also frees the block and zeroes the handle, so a saved rectangle can be put
      // back once.
      EXPECT_EQ(handle, 0);
      EXPECT_EQ(s->xms().blockCount(), 0);
    } else {
      screen::restoreRectFromMemory(*s, column, row, width, height,
                                    {buffers[0].data(), buffers[1].data(), buffers[2].data(), buffers[3].data()});
    }
    EXPECT_EQ(test_support::difference(before, capture(*s, column * 8, row, width * 8, height)), "") << xms;
    EXPECT_EQ(s.traceWith("window open col=25 row=0 w=55 h=480").size(), 1u);
    EXPECT_EQ(s.traceWith("window close col=25 row=0 w=55 h=480").size(), 1u);
  }
}

TEST(Rectangles, FailedSaveMakesTheRestoreDoNothing) {
  auto s = headless();
  std::uint16_t hog = 0;
  int error = 0;
  s->xms().allocate(static_cast<int>(s->xms().capacityKb()), hog, error);  // nothing left
  ASSERT_EQ(error, 0);
  // Starts at a non-zero value so that the zero below must come from the failed save. That zero is
  // what tells the restore to leave the screen alone.
  std::uint16_t handle = 77;
  screen::saveRectToXms(*s, 0, 0, 10, 10, handle);
  EXPECT_EQ(handle, 0);
  screen::fillRoundedBox(*s, 0, 9, 0, 79, 0, 6);
  auto drawn = capture(*s, 0, 0, 80, 10);
  screen::restoreRectFromXms(*s, 0, 0, 10, 10, handle);
  EXPECT_EQ(test_support::difference(drawn, capture(*s, 0, 0, 80, 10)), "");
}

TEST(Rectangles, RestoreRunningPastTheBottomIsCut) {
  auto s = headless();
  paintPattern(*s, 0, 394, 32, 86);
  std::uint16_t handle = 0;
  screen::saveRectToXms(*s, 0, 394, 4, 86, handle);
  screen::restoreRectFromXms(*s, 0, 425, 4, 86, handle);  // as the last row of tiles
  // The rectangle was saved from row 394 and put back at 425, so row 479 shows what stood 31 rows
  // higher, at 448. Of its 86 rows 55 fit on the screen.
  EXPECT_EQ(s->pixel(5, 479), (5 * 7 + (479 - 31) * 3 + 1) & 15);
}

TEST(Pictures, PlaneOrdersAndInversion) {
  // Four planes have 4 * 3 * 2 * 1 = 24 orders, so a set of 24 means that none of them is missing.
  std::set<std::array<std::uint8_t, 4>> distinct(screen::PLANE_ORDERS.begin(), screen::PLANE_ORDERS.end());
  EXPECT_EQ(distinct.size(), 24u);
  EXPECT_EQ(screen::PLANE_ORDERS[0], (std::array<std::uint8_t, 4>{0, 1, 2, 3}));

  auto s = headless();
  // a 1-byte picture of colour 1 (plane 0 only)
  std::array<std::uint8_t, 16> plane0{}, zero{};
  plane0.fill(0xFF);
  screen::ConstPlaneBuffers pic{plane0.data(), zero.data(), zero.data(), zero.data()};
  // Here the plane orders are numbered from 1, so 1 is the identity and 24 the last.
  // drawXmsPicture below numbers the same table from 0, with 23 as the last.
  screen::drawPlanarPicture(*s, 0, 0, 1, 16, 1, pic);
  EXPECT_EQ(s->pixel(0, 0), 1);
  screen::drawPlanarPicture(*s, 1, 0, 1, 16, 24, pic);  // reversed order: plane 0 shows in plane 3
  EXPECT_EQ(s->pixel(8, 0), 8);
  screen::drawPlanarPicture(*s, 2, 0, 1, 16, 99, pic);  // out of range: identity
  EXPECT_EQ(s->pixel(16, 0), 1);

  std::uint16_t handle = 0;
  // Stores the colour 1 picture drawn first. The handle stays valid over the three draws that
  // follow, unlike after a restore.
  screen::saveRectToXms(*s, 0, 0, 1, 16, handle);
  screen::drawXmsPicture(*s, 3, 0, 1, 16, handle, 0, 15);  // every plane inverted
  // The last argument has one bit per plane to invert: 1 ^ 15 = 14.
  EXPECT_EQ(s->pixel(24, 0), 14);
  screen::drawXmsPicture(*s, 4, 0, 1, 16, handle, 23, 0);
  EXPECT_EQ(s->pixel(32, 0), 8);
  screen::drawXmsPicture(*s, 5, 0, 1, 16, handle, 40, 99);  // both out of range: as stored
  // An inversion value out of range is dropped, not masked: 99 & 15 = 3 would have given colour 2.
  EXPECT_EQ(s->pixel(40, 0), 1);
}

TEST(Pictures, ButtonPictureAndScroll) {
  auto s = headless();
  std::array<std::uint8_t, 4 * 2 * 3> pic{};  // 2 bytes x 3 rows, plane by plane
  pic[0] = 0x80;                               // plane 0, row 0, first pixel
  // Plane 2 starts at byte 2 * 3 * 2 = 12, row 1 adds 2 and the second byte 1, which makes 15. Its
  // lowest bit is the rightmost pixel, x = 80 + 15 = 95, and plane 2 alone is colour 4.
  pic[2 * 3 * 2 + 2 + 1] = 0x01;               // plane 2, row 1, last pixel
  screen::drawButtonPicture(*s, 10, 4, 2, 3, pic.data());  // pixel row 12
  EXPECT_EQ(s->pixel(80, 12), 1);
  EXPECT_EQ(s->pixel(95, 13), 4);
  // Unlike the button's row, which counts in picture heights (4 * 3 = 12), the row here is in
  // pixels. A shift of 1 moves the contents one row down.
  screen::scrollRect(*s, 10, 12, 2, 3, 1);
  EXPECT_EQ(s->pixel(80, 13), 1);
  EXPECT_EQ(s->pixel(95, 14), 4);
}

TEST(Xms, BlockOperationsFollowTheDriverConvention) {
  auto s = headless();
  // Both start at -1, so a zero has to be written by the calls themselves.
  int status = -1, error = -1;
  screen::xmsInit(*s, status);
  EXPECT_EQ(status, 0);
  std::uint16_t h = 0;
  screen::xmsAllocate(*s, 74, h, error);
  ASSERT_EQ(error, 0);
  std::array<char, 6> in{'a', 'b', 'c', 'd', 'e', 'f'}, out{};
  // The block has 74 * 1024 = 75776 bytes, so offset 70000 lies inside it yet beyond 65535, where
  // a 16-bit offset would wrap.
  screen::xmsStore(*s, in.data(), h, 70000, 5, error);  // rounded down to 4 bytes
  EXPECT_EQ(error, 0);
  screen::xmsFetch(*s, out.data(), h, 70000, 6, error);
  // The e was cut off by the rounding, so two zero bytes follow abcd. The explicit length of 6
  // keeps them in the expected string, which would otherwise end at the first zero.
  EXPECT_EQ(std::string(out.data(), 6), std::string("abcd\0\0", 6));
  screen::xmsFree(*s, h, error);
  EXPECT_EQ(h, 0);
  // The first call has set the handle to 0, and freeing that must report an error.
  screen::xmsFree(*s, h, error);
  EXPECT_NE(error, 0);
}

}  // namespace
