// Column layouts of the check table and of the result table's variant lines.
#include <gtest/gtest.h>

#include <string>

#include "common/cp866.h"
#include "lobu/report.h"
#include "lobu/search.h"

using namespace lobu;
using namespace cp866::literals;

namespace {

// Stores the planet counts from LAM[1] on, leaving LAM[0] alone, so {3, 5} gives LAM[1] = 3,
// LAM[2] = 5 and lamCount = 2. The list must fit into LAM.
ToothVariant withCounts(std::initializer_list<int> lam) {
  ToothVariant v;
  int j = 0;
  for (int n : lam) v.LAM[++j] = static_cast<std::int16_t>(n);
  v.lamCount = static_cast<std::int16_t>(j);
  return v;
}

// Up to three counts take seven columns, a single count ending in the fifth: "    3  " and "   12
// ". From four counts on the text outgrows the field and pushes the rest of its line right.
TEST(LobuReport, PlanetCountField) {
  struct Case {
    std::initializer_list<int> lam;
    const char* field;
  } cases[] = {
      {{3}, "    3  "},
      {{3, 5}, "   3,5 "},
      {{3, 4, 6}, "  3,4,6"},
      {{3, 4, 5, 6}, " 3,4,5,6"},
      // Longer lists are written in full, one blank at least before them.
      {{3, 4, 6, 8, 9}, " 3,4,6,8,9"},
      {{3, 4, 6, 8, 12}, " 3,4,6,8,12"},
      {{12}, "   12  "},
      {{4, 8, 11, 16, 22}, " 4,8,11,16,22"},
  };
  for (const auto& c : cases) EXPECT_EQ(planetCountField(withCounts(c.lam)), c.field);
}

TEST(LobuReport, VariantLines) {
  ToothVariant v = withCounts({3, 5});
  v.N = 10;
  v.Z1 = 50;
  v.Z4 = 23;
  v.Z2 = 100;
  v.DF1 = 49.668f;
  v.DF4 = 21.801f;
  v.DF2 = 102.3f;
  v.K = -2.0f;
  v.X1 = 0.625f;
  v.X4 = -0.375f;
  v.X2 = 1.4424f;
  v.DA1 = 190.2044f;
  v.DA4 = 97.704f;
  v.DA2 = 348.486f;
  v.DK = -12.5f;
  v.E14 = 1.3346f;
  v.E42 = 1.385f;
  v.ALW14 = 24.714f;
  v.AW = 1234.5f;
  v.ALW2 = 24.7139f;
  Lines l = reportVariant(v);
  // Stops the test here on a wrong size, since the indexing below needs four lines.
  ASSERT_EQ(l.size(), 4u);
  EXPECT_EQ(l[0], "  10    50.     23.    100.     49.668   21.801  102.300  -2.000");
  // Three decimals, rounded: X2 = 1.4424 gives 1.442 and DA1 = 190.2044 gives 190.204.
  EXPECT_EQ(l[1], "       0.625  -0.375    1.442  190.204   97.704  348.486 -12.500");
  // AW = 1234.5 fills eight of its nine columns, so one blank still parts it from ALW14.
  EXPECT_EQ(l[2], "        1.335   3,5     1.385   24.714 1234.500   24.714");
  EXPECT_EQ(l[3], "");
}

TEST(LobuReport, CheckTableOfTheControlExample) {
  Lines l = checkTable(controlExample());
  // Lines with Cyrillic text are compared as code page 866 bytes; plain ASCII lines are the same
  // in both encodings. The blanks padding NAME count too.
  const Lines want = {
      "",
      "",
      std::string(" Проверьте исходные данные:"_cp),
      "",
      std::string(" I    NAME    I     Контрольный пример                   "_cp),
      " I    NRAD    I  1",
      " I     M      I   5.000",
      " I     K      I  -1.930",
      " I   DELK     I  0.100",
      " I   DF1MIN   I   100.000",
      " I   DF2MAX   I   370.000",
      " I   DF4MIN   I     0.000",
      " I    AKX     I  0.600",
      " I   DELTA    I   30.000",
      " I    EMIN    I  1.200",
      " I ALFA,HA,CF I  20.000   1.000   0.250",
      "",
      std::string(" Все правильно ?"_cp),
      std::string(" 1-да, 0 - на изменение исходных данных"_cp),
  };
  EXPECT_EQ(l, want);
}

TEST(LobuReport, FieldsThatDoNotFitShowAsterisks) {
  DesignData d = controlExample();
  d.NRAD = 12;
  d.DELTA = -1234.5f;
  Lines l = checkTable(d);
  // NRAD has a single column, so 12 becomes one asterisk.
  EXPECT_EQ(l[5], " I    NRAD    I  *");
  // DELTA has seven columns, while -1234.500 needs nine.
  EXPECT_EQ(l[13], " I   DELTA    I  *******");
}

}  // namespace
