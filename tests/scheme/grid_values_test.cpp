// The numbers of the grid as typed, stored and shown, and the two whole-grid changes.
#include <gtest/gtest.h>

#include "scheme/grid_values.h"

using namespace scheme;

namespace {

TEST(GridValues, ParameterAsTypedStoredAsShown) {
  struct Case {
    const char* typed;
    std::optional<float> stored;
    const char* shown;
  } cases[] = {
      {"-2      ", -0.002f, "  -0.002"},  // three implied decimals
      {"-2.     ", -2.0f, "  -2.000"},
      {"-2.086  ", -2.086f, "  -2.086"},
      {"-2.08649", -2.086f, "  -2.086"},  // rounded to what is shown
      {" - 2 . 5", -2.5f, "  -2.500"},    // blanks ignored
      {"        ", 0.0f, "   0.000"},
      {"99999999", 100000.0f, "100000.0"}, // too wide for three decimals: fewer
      {"abc     ", std::nullopt, ""},
      {"1.5.2   ", std::nullopt, ""},
      {"1E30    ", std::nullopt, ""},       // no room for it at all
  };
  for (const auto& c : cases) {
    const auto k = readParameter(c.typed);
    EXPECT_EQ(k, c.stored) << c.typed;
    if (k) {
      EXPECT_EQ(parameterText(*k), c.shown) << c.typed;
    }
  }
}

TEST(GridValues, EfficiencyAsTypedStoredAsShown) {
  struct Case {
    const char* typed;
    std::optional<float> stored;
    const char* shown;
  } cases[] = {
      {".965", 0.965f, ".965"}, {"97  ", 0.097f, ".097"}, {".97 ", 0.97f, ".970"},
      {"1.0 ", 1.0f, "1.00"},  // 1.0 is a valid efficiency: it keeps its place with two decimals
      {"    ", 0.0f, ".000"}, {"x   ", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    const auto e = readEfficiency(c.typed);
    EXPECT_EQ(e, c.stored) << c.typed;
    if (e) {
      EXPECT_EQ(efficiencyText(*e), c.shown) << c.typed;
    }
  }
  EXPECT_EQ(efficiencyText(0.98f), ".980");
}

TEST(GridValues, TeethInTwoFieldsOfFour) {
  EXPECT_EQ(teethText(30, -70), "  30 -70");
  const auto t = readTeeth("30  -70 ");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->z1, 30);
  EXPECT_EQ(t->z2, -70);
  EXPECT_FALSE(readTeeth("3x   -70"));
  const auto blank = readTeeth("        ");
  ASSERT_TRUE(blank);
  EXPECT_EQ(blank->z1, 0);
}

TEST(GridValues, GridRebuiltFromTheMemberNames) {
  SchemeEntry e = initialSchemeEntry();
  auto names = [&](int s, MemberName a, MemberName b, MemberName c) {
    e.slotLinkNames[s][1] = a;
    e.slotLinkNames[s][2] = b;
    e.slotLinkNames[s][3] = c;
  };
  names(1, {'s', ' '}, {'a', ' '}, {'X', ' '});     // planetary: I, II, carrier
  names(3, {'O', ' '}, {'a', ' '}, {'C', 'A'});     // clutch: I, II, clutch
  names(5, {'\0', '\0'}, {'\0', '\0'}, {'\0', '\0'});  // a damaged record
  rebuildGridFromNames(e);
  EXPECT_EQ(std::string({e.gridFirstLink[1], e.gridSecondLink[1], e.gridCarrier[1], e.gridClutch[1]}), "saX ");
  EXPECT_EQ(std::string({e.gridFirstLink[3], e.gridSecondLink[3], e.gridCarrier[3], e.gridClutch[3]}), " aOA");
  EXPECT_EQ(std::string({e.gridFirstLink[5], e.gridSecondLink[5], e.gridCarrier[5], e.gridClutch[5]}), "    ");

  // and the derivation's names come back from it
  SchemeTopology t = initialSchemeTopology();
  const auto stored = e.slotLinkNames;
  buildTopology(e, t);
  EXPECT_EQ(e.slotLinkNames[1], stored[1]);
  EXPECT_EQ(e.slotLinkNames[3], stored[3]);
}

TEST(GridValues, EmptyGridKeepsTheToothNumbers) {
  SchemeEntry e = initialSchemeEntry();
  e.gridFirstLink[2] = 'a';
  e.slotLinkNames[2][1] = {'a', ' '};
  e.parameterK[2] = -2.0f;
  e.efficiency[2] = 0.97f;
  e.teethZ1[2] = 30;
  e.teethZ2[2] = -70;
  emptyGrid(e);
  EXPECT_EQ(e.gridFirstLink[2], BLANK);
  EXPECT_EQ(e.slotLinkNames[2][1], MemberName{});
  EXPECT_EQ(e.parameterK[2], 0.0f);
  EXPECT_EQ(e.efficiency[2], 0.0f);
  EXPECT_EQ(e.teethZ1[2], 30);
  EXPECT_EQ(e.teethZ2[2], -70);
}

}  // namespace
