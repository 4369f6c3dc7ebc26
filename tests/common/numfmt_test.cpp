// Fixed-format numbers: the output descriptors with their rounding and overflow, fixed
// fields with implied decimals, and free-form lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cmath>
#include <limits>

#include "common/numfmt.h"

namespace {

// One expected field, shared by the fixed and exponent tables: w is the whole width, sign and
// point included, and d the digits after the point.
struct FixedCase {
  float x;
  int w, d;
  const char* want;
};

// The zero before the point is dropped when the width is one short: 0.965 gives "0.965" in five
// places and ".965" in four. Ties go away from zero, so 0.125 gives 0.13, but the float nearest
// 2.675 lies just below it and gives 2.67. Rounding comes before the width check: 99.9996 becomes
// 100.000, seven characters, and fills its six places with asterisks.
TEST(NumFmt, FixedPoint) {
  const FixedCase cases[] = {
      {2.2f, 8, 3, "   2.200"},      {0.0f, 8, 3, "   0.000"},   {9999.0f, 8, 3, "9999.000"},
      {-999.0f, 8, 3, "-999.000"},   {10000.0f, 8, 0, "  10000."}, {12345.0f, 8, 0, "  12345."},
      {-999.999f, 8, 0, "  -1000."}, {0.965f, 4, 3, ".965"},      {0.965f, 5, 3, "0.965"},
      {-0.5f, 5, 3, "-.500"},        {-0.5f, 6, 3, "-0.500"},     {0.4f, 2, 0, "0."},
      {0.125f, 5, 2, " 0.13"},       {-0.125f, 5, 2, "-0.13"},    {2.675f, 5, 2, " 2.67"},
      {0.5f, 3, 0, " 1."},           {-0.0004f, 6, 3, " 0.000"},  {99.9996f, 6, 3, "******"},
      {99.9994f, 6, 3, "99.999"},    {-10.0f, 5, 3, "*****"},     {1.93f, 6, 3, " 1.930"},
      {100.0f, 6, 0, "  100."},      {370.0f, 7, 2, " 370.00"},   {-1.93f, 6, 3, "-1.930"},
      {1.0e20f, 8, 3, "********"},   {3.0f, 4, 2, "3.00"},
  };
  for (const auto& c : cases) EXPECT_EQ(numfmt::formatFixed(c.x, c.w, c.d), c.want) << c.x << " F" << c.w << "." << c.d;
  // Values with no digits to print fill the field with asterisks, as an overflow does.
  EXPECT_EQ(numfmt::formatFixed(std::numeric_limits<float>::quiet_NaN(), 4, 1), "****");
  EXPECT_EQ(numfmt::formatFixed(std::numeric_limits<float>::infinity(), 3, 0), "***");
}

// Against a plain oracle: the exact decimal expansion, cut after d places and rounded up
// when the first digit dropped is 5 or more, over floats of every magnitude.
TEST(NumFmt, FixedPointRoundsTheExactValue) {
  auto oracle = [](float x, int d) {
    char buf[400];
    // No float has more than 149 decimal places, so 160 print the value exactly and the rounding
    // below starts from true digits.
    std::snprintf(buf, sizeof buf, "%.160f", std::fabs(static_cast<double>(x)));
    std::string t(buf);
    auto dot = t.find('.');
    // Without the point, a carry can run from the fraction straight into the whole part.
    std::string digits = t.substr(0, dot) + t.substr(dot + 1, static_cast<std::size_t>(d));
    if (t[dot + 1 + static_cast<std::size_t>(d)] >= '5') {
      // Trailing nines turn to zeros until a digit can take the carry. For 9.996 with d = 2, "999"
      // becomes "000", then "1000", which splits into 10 and 00.
      std::size_t i = digits.size();
      while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
      if (i == 0) digits.insert(digits.begin(), '1');
      else ++digits[i - 1];
    }
    std::string ip = digits.substr(0, digits.size() - static_cast<std::size_t>(d));
    // For a whole part of zeros the search gives npos; min turns that into the full length, so the
    // string empties and a single "0" is put back below.
    ip.erase(0, std::min(ip.find_first_not_of('0'), ip.size()));
    std::string fp = digits.substr(digits.size() - static_cast<std::size_t>(d));
    // A negative value that rounds to nothing loses its sign: -0.0004 with three places gives
    // 0.000.
    bool zero = ip.empty() && fp.find_first_not_of('0') == std::string::npos;
    std::string body = std::string(x < 0 && !zero ? "-" : "") + (ip.empty() ? "0" : ip) + "." + fp;
    return std::string(60 - body.size(), ' ') + body;
  };
  // The fixed seed makes every run try the same values, so a failure can be repeated.
  std::uint32_t state = 12345;
  for (int i = 0; i < 20000; ++i) {
    state = state * 1664525u + 1013904223u;
    float x;
    // any sign and mantissa, biased exponents 0..227: subnormals up to about 1e30
    std::uint32_t bits = (state & 0x807FFFFFu) | (((state >> 11) % 228u) << 23);
    std::memcpy(&x, &bits, sizeof x);
    // Dividing by 1024 is exact in a float, so true halves turn up: 128 / 1024 is 0.125, a tie at
    // two places.
    if (i % 4 == 0) x = static_cast<float>(static_cast<int>(state % 200000) - 100000) / 1024.0f;  // exact ties
    const int d = static_cast<int>((state >> 7) % 8);
    ASSERT_EQ(numfmt::formatFixed(x, 60, d), oracle(x, d)) << x << " d=" << d;
  }
}

// The mantissa lies below one, so rounding up can move the exponent: 9.99996e7 at four digits
// becomes 0.1000E+09. Here too the leading zero goes first when the width is short, and asterisks
// come only after that.
TEST(NumFmt, Exponent) {
  const FixedCase cases[] = {
      {12345678.0f, 11, 4, " 0.1235E+08"}, {-12345678.0f, 10, 3, "-0.123E+08"},
      {1.0e8f, 11, 4, " 0.1000E+09"},      {0.0f, 10, 4, "0.0000E+00"},
      {9.99996e7f, 11, 4, " 0.1000E+09"},  {-12345678.0f, 9, 3, "-.123E+08"},
      {1.5e-5f, 10, 3, " 0.150E-04"},      {-12345678.0f, 8, 3, "********"},
      {0.125f, 9, 2, " 0.13E+00"},
  };
  for (const auto& c : cases) EXPECT_EQ(numfmt::formatExp(c.x, c.w, c.d), c.want) << c.x << " E" << c.w << "." << c.d;
}

// The minus sign takes a place of its own, so -5 fits two places but not one.
TEST(NumFmt, Integer) {
  EXPECT_EQ(numfmt::formatInt(9, 2), " 9");
  EXPECT_EQ(numfmt::formatInt(-5, 2), "-5");
  EXPECT_EQ(numfmt::formatInt(10, 1), "*");
  EXPECT_EQ(numfmt::formatInt(-5, 1), "*");
  EXPECT_EQ(numfmt::formatInt(123, 5), "  123");
}

// The implied d counts only when the field has no point: "97" with d = 3 is 0.097, while "2."
// stays 2. Without a point the exponent is applied as well, so "123E2" is 123 x 100 / 1000 = 12.3.
// Blanks are skipped even between digits, a blank field is zero, and a bare sign can open the
// exponent, as in "1.5+1".
TEST(NumFmt, FixedFieldsWithImpliedDecimals) {
  struct Case {
    const char* field;
    int d;
    std::optional<float> want;
  } cases[] = {
      {"       2", 3, 0.002f},   {"2.", 3, 2.0f},      {" .965", 3, 0.965f}, {"97", 3, 0.097f},
      {"1 2 3 4", 3, 1.234f},   {"   1.5  ", 5, 1.5f}, {"-2.25", 3, -2.25f}, {"123E2", 3, 12.3f},
      {"1.5E2", 3, 150.0f},     {"1.5D-1", 3, 0.15f}, {"1.5+1", 3, 15.0f},  {"        ", 3, 0.0f},
      {"12345", 5, 0.12345f},   {"abc", 3, std::nullopt}, {"1.2.3", 3, std::nullopt},
      {"-", 3, std::nullopt},   {"1E", 3, std::nullopt},  {"1E99", 3, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(numfmt::readFixed(c.field, c.d), c.want) << '"' << c.field << '"';
  EXPECT_EQ(numfmt::readIntField(" 1 2"), 12);
  EXPECT_EQ(numfmt::readIntField("   "), 0);
  EXPECT_EQ(numfmt::readIntField("1.0"), std::nullopt);
}

TEST(NumFmt, FreeFormLines) {
  std::array<float, 3> v{7, 8, 9};
  // Scanning ends once the three slots are full, so the words after them do not make the line bad.
  auto r = numfmt::scanFreeReals("   20, 1.0   0.25  и прочее", v);
  EXPECT_EQ(r.filled, 3u);
  EXPECT_FALSE(r.bad);
  EXPECT_EQ(v, (std::array<float, 3>{20, 1, 0.25f}));

  v = {7, 8, 9};
  r = numfmt::scanFreeReals("1,,3", v);  // empty place: a null value keeps its slot
  EXPECT_EQ(r.filled, 3u);
  EXPECT_EQ(v, (std::array<float, 3>{1, 8, 3}));

  v = {7, 8, 9};
  // The slash ends the input: the 2 behind it is not read, and the remaining slots keep their old
  // values.
  r = numfmt::scanFreeReals("1 / 2", v);
  EXPECT_TRUE(r.slash);
  EXPECT_EQ(r.filled, 1u);
  EXPECT_EQ(v, (std::array<float, 3>{1, 8, 9}));

  v = {7, 8, 9};
  r = numfmt::scanFreeReals(" 4.5", v);  // the line runs out: the caller reads on
  EXPECT_EQ(r.filled, 1u);
  // The third argument is the number of slots already filled. The count returned includes them, so
  // it goes from 1 to 2.
  r = numfmt::scanFreeReals("6 ", v, r.filled);
  EXPECT_EQ(r.filled, 2u);
  EXPECT_EQ(v, (std::array<float, 3>{4.5f, 6, 9}));

  r = numfmt::scanFreeReals("", v);
  EXPECT_EQ(r.filled, 0u);
  EXPECT_FALSE(r.bad);

  r = numfmt::scanFreeReals("5 мм", std::span(v).first(1));  // text after the value
  EXPECT_EQ(r.filled, 1u);
  EXPECT_FALSE(r.bad);
  // Text where a value is due marks the line bad and fills nothing.
  r = numfmt::scanFreeReals("M=5", v);
  EXPECT_TRUE(r.bad);
  EXPECT_EQ(r.filled, 0u);

  std::array<long long, 1> n{3};
  EXPECT_EQ(numfmt::scanFreeInts("  1", n).filled, 1u);
  EXPECT_EQ(n[0], 1);
  EXPECT_TRUE(numfmt::scanFreeInts("1.0", n).bad);
  // Text joined to the digits spoils the number, unlike text set off by a blank.
  EXPECT_TRUE(numfmt::scanFreeInts("1-да", n).bad);
  EXPECT_EQ(numfmt::parseFreeReal("-1.93"), -1.93f);
  EXPECT_EQ(numfmt::parseFreeReal("5"), 5.0f);
  EXPECT_EQ(numfmt::parseFreeReal(".5e1"), 5.0f);
  EXPECT_EQ(numfmt::parseFreeInt("+12"), 12);
}

}  // namespace
