// The eight-character field at the borders of its four forms.
#include "common/value_format.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The sign costs a place, so negative values change form sooner: 9999 keeps three decimals, but
// -1000 would need nine characters and drops them. In the exponent form it costs a mantissa digit.
TEST(FormatValue8, Borders) {
  struct Case {
    float x;
    const char* field;
  } cases[] = {
      {2.2f, "   2.200"},      {0.0f, "   0.000"},      {-0.5f, "  -0.500"},
      {9999.0f, "9999.000"},   {10000.0f, "  10000."},   {-999.0f, "-999.000"},
      {-1000.0f, "  -1000."}, {12345.0f, "  12345."},   {9999999.0f, "9999999."},
      {-999999.0f, "-999999."}, {12345678.0f, ".1235E08"}, {1.0E8f, ".1000E09"},
      {-12345678.0f, "-.123E08"}, {-1.0E7f, "-.100E08"}, {-999.999f, "  -1000."},  // rounds up into the next form
  };
  for (const Case& c : cases) EXPECT_EQ(formatValue8(c.x), c.field) << c.x;
}

TEST(FormatValue8, AlwaysEightCharacters) {
  EXPECT_EQ(formatValue8(std::nanf("")), "        ");
  // For infinities only the length is fixed here, not the text.
  EXPECT_EQ(formatValue8(INFINITY).size(), 8u);
  EXPECT_EQ(formatValue8(-INFINITY).size(), 8u);
}

}  // namespace
