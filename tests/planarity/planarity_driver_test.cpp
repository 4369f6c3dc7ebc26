// The planarity driver: limits, numberings, serial connections, the verdict windows,
// and the member table after every way out.
#include <gtest/gtest.h>

#include "planarity_fixtures.h"
#include "screen/cp866.h"

using planarity_test::Blocks;
using planarity_test::makeTopology;

namespace {

std::string utf(const std::string& cp) { return cp866::toUtf8(cp); }

PlanarityResult run(SchemeTopology& t, const std::string& letters) {
  Blocks blocks;
  return analysePlanarity(t, letters, blocks.store);
}

TEST(PlanarityLimits, SixMechanismsNeedThreeDegreesOfFreedom) {
  // Six mechanisms, eight elements: dof 2, refused.
  SchemeTopology two = makeTopology({"abO", "bcX", "cda", "deb", "efc", "fab"});
  ASSERT_EQ(two.mechanismCount, 6);
  ASSERT_EQ(two.dof, 2);
  auto before = two.mechanismElements;
  PlanarityResult r = run(two, "");
  EXPECT_EQ(r.verdict, PlanarityVerdict::TooLarge);
  EXPECT_EQ(r.window.fillColour, 15);
  ASSERT_EQ(r.window.lines.size(), 6u);
  EXPECT_EQ(r.window.lines[0].row, 25);
  EXPECT_EQ(r.window.lines[0].colour, 240);
  EXPECT_EQ(utf(r.window.lines[0].text), "Определение планарности производится");
  EXPECT_EQ(utf(r.window.lines[5].text), "   6 - для 3...5 степенных КПП      ");
  EXPECT_EQ(two.mechanismElements, before);

  // Six mechanisms, nine elements: dof 3, analysed.
  SchemeTopology three = makeTopology({"abO", "bcX", "cda", "deb", "efc", "fah"});
  ASSERT_EQ(three.dof, 3);
  before = three.mechanismElements;
  r = run(three, "");
  EXPECT_NE(r.verdict, PlanarityVerdict::TooLarge);
  EXPECT_NE(r.verdict, PlanarityVerdict::Serial);
  EXPECT_EQ(three.mechanismElements, before);
}

TEST(PlanaritySerial, OneMechanismAndTwoGroupsOnOneLink) {
  for (const auto& columns : std::vector<std::vector<std::string>>{
           {"OXa"},                                 // nothing shared: last shared = N
           {"sOa", "sab", "bXc", "bcd"}}) {         // groups {1,2} and {3,4} share b only
    SchemeTopology t = makeTopology(columns);
    auto before = t.mechanismElements;
    PlanarityWork work;
    SchemeTopology probe = t;
    EXPECT_EQ(preparePlanarity(probe, "", work), PlanarityVerdict::Serial);
    if (columns.size() == 1) {
      EXPECT_EQ(work.lastSharedElement, work.elementCount);
    }
    PlanarityResult r = run(t, "");
    EXPECT_EQ(r.verdict, PlanarityVerdict::Serial);
    ASSERT_EQ(r.window.lines.size(), 5u);
    EXPECT_EQ(r.window.lines[3].row, 29);
    EXPECT_EQ(utf(r.window.lines[3].text), "    Планарность каждой части следует");
    EXPECT_EQ(t.mechanismElements, before);
  }
}

TEST(PlanarityNumbering, CanonicalOrderIsTheSameWhateverTheEntryOrder) {
  SchemeTopology a = makeTopology({"sOX", "sXc"});
  SchemeTopology b = makeTopology({"sXc", "sOX"});
  PlanarityWork wa, wb;
  ASSERT_EQ(preparePlanarity(a, "", wa), PlanarityVerdict::NonPlanar);
  ASSERT_EQ(preparePlanarity(b, "", wb), PlanarityVerdict::NonPlanar);
  // The two shared elements come first, the pendant ones last.
  EXPECT_EQ(wa.lastSharedElement, 2);
  EXPECT_EQ(wa.elementDegree[1], 2);
  EXPECT_EQ(wa.elementDegree[4], 1);
  for (int p = 1; p <= 2; ++p) {
    for (int j = 1; j < 3; ++j) EXPECT_LT(wa.members[p][j], wa.members[p][j + 1]);
    EXPECT_EQ(a.mechanismElements[p][1], wa.members[p][1]);  // the scheme's table is canonical now
  }
  EXPECT_EQ(wa.members, wb.members);
  // Third members: carriers X and c, wherever they landed in the sorted triples.
  for (int p = 1; p <= 2; ++p) {
    std::int16_t third = wa.members[p][wa.thirdMemberPosition[p]];
    EXPECT_TRUE(third == wa.canonicalNumber[wa.firstNumber[2]] ||
                third == wa.canonicalNumber[wa.firstNumber[4]]);
  }
}

TEST(PlanarityNumbering, ClutchLettersStayOutOfTheRequiredList) {
  SchemeTopology t = makeTopology({"sOX", "sXc", "Oc+1"});
  PlanarityWork work;
  ASSERT_EQ(preparePlanarity(t, "1", work), PlanarityVerdict::NonPlanar);
  EXPECT_EQ(work.requiredCount, 2);
  EXPECT_EQ(work.clutchElementCount, 1);
  SchemeTopology t2 = makeTopology({"sOX", "sXc", "Oc+1"});
  ASSERT_EQ(preparePlanarity(t2, "1c", work), PlanarityVerdict::NonPlanar);
  EXPECT_EQ(work.requiredCount, 3);
}

TEST(PlanarityVerdicts, SimpsonGearSetIsCoaxial) {
  // Common sun s; O drives ring 1, X is carrier 1 and ring 2; brakes on s and carrier c.
  SchemeTopology t = makeTopology({"sOX", "sXc"});
  auto before = t.mechanismElements;
  PlanarityResult r = run(t, "sc");
  EXPECT_EQ(r.verdict, PlanarityVerdict::Coaxial);
  EXPECT_EQ(r.count, 2);  // one layout, either of its two faces outside
  EXPECT_EQ(r.window.fillColour, 7);
  std::vector<std::string> text = planarityWindowText(r.window);
  ASSERT_EQ(text.size(), 3u);
  EXPECT_EQ(text[0], "Кинематическая схема планарна при");
  EXPECT_EQ(text[1], "соосных ведущем и ведомом звеньях.");
  EXPECT_EQ(text[2], "    Число решений   2");
  EXPECT_EQ(r.window.lines.back().column, 59);
  EXPECT_EQ(r.window.lines.back().colour, 127);
  EXPECT_EQ(t.mechanismElements, before);
}

TEST(PlanarityVerdicts, CoaxialCountFoundMeansNonCoaxialIsNotTried) {
  SchemeTopology t = makeTopology({"sOX", "sXc"});
  Blocks blocks;
  PlanarityResult r = analysePlanarity(t, "sc", blocks.store);
  ASSERT_EQ(r.verdict, PlanarityVerdict::Coaxial);
  // The store is still the run's: the non-coaxial call would have counted more.
  PlanarityWork work;
  SchemeTopology probe = t;
  ASSERT_EQ(preparePlanarity(probe, "sc", work), PlanarityVerdict::NonPlanar);
  std::int16_t coaxial = 0, nonCoaxial = 0;
  ASSERT_FALSE(countLayoutSolutions(work, blocks.store, VARIANT_COAXIAL, coaxial).stopped());
  ASSERT_FALSE(countLayoutSolutions(work, blocks.store, VARIANT_NONCOAXIAL, nonCoaxial).stopped());
  EXPECT_EQ(r.count, coaxial);
  EXPECT_GT(nonCoaxial, coaxial);
}

TEST(PlanarityVerdicts, BrakeThatCannotLieOutside) {
  // Mechanisms 1 and 2 share X and a; mechanism 3 joins O and r, with the pendant b.
  // The one layout has the faces (1 X 2 a), (1 O 3 r 2 X) and (1 O 3 r 2 a): a never
  // shares a face with both O and X.
  SchemeTopology t = makeTopology({"OXa", "aXr", "Orb"});
  PlanarityResult ok = run(t, "rb");
  EXPECT_EQ(ok.verdict, PlanarityVerdict::Coaxial);
  EXPECT_EQ(ok.count, 1);
  EXPECT_EQ(ok.layoutCount, 1);
  PlanarityResult no = run(t, "a");
  EXPECT_EQ(no.verdict, PlanarityVerdict::NonPlanar);
  EXPECT_EQ(no.count, 0);
}

TEST(PlanarityVerdicts, RealTransmissions) {
  struct Case {
    std::vector<std::string> columns;
    std::string letters;
    PlanarityVerdict verdict;
  };
  const Case cases[] = {
      // Simpson three-speed.
      {{"sOX", "sXc"}, "sc", PlanarityVerdict::Coaxial},
      // Simpson with a clutch from O to the sun: brakes s, c and clutch 1.
      {{"sOX", "sXc", "Os+1"}, "sc1", PlanarityVerdict::Coaxial},
      // Four rows, every brake listed: a face through a, b, c, d and X would need five
      // mechanisms.
      {{"aOb", "bXc", "cbd", "aXd"}, "abcd", PlanarityVerdict::NonPlanar},
      // O lies in mechanism 1 only, between a and b on every face through it: the
      // stretch from X back to O holds one of the two brakes, never both.
      {{"aOb", "bXc", "cbd", "aXd"}, "ab", PlanarityVerdict::NonCoaxial},
      {{"aOb", "bXc", "cbd", "aXd"}, "a", PlanarityVerdict::Coaxial},
  };
  for (const Case& c : cases) {
    SchemeTopology t = makeTopology(c.columns);
    auto before = t.mechanismElements;
    PlanarityResult r = run(t, c.letters);
    EXPECT_EQ(r.verdict, c.verdict) << c.columns[0] << c.columns[1] << " " << r.stopCode << " layouts " << r.layoutCount;
    EXPECT_GT(r.layoutCount, 0);
    EXPECT_EQ(t.mechanismElements, before);
  }
}

TEST(PlanarityVerdicts, NonPlanarWindow) {
  SchemeTopology t = makeTopology({"OXa", "aXr", "Orb"});
  PlanarityResult r = run(t, "a");
  ASSERT_EQ(r.verdict, PlanarityVerdict::NonPlanar);
  ASSERT_EQ(r.window.lines.size(), 1u);
  EXPECT_EQ(r.window.fillColour, 7);
  EXPECT_EQ(r.window.lines[0].column, 44);
  EXPECT_EQ(r.window.lines[0].row, 25);
  EXPECT_EQ(r.window.lines[0].colour, 240);
  EXPECT_EQ(utf(r.window.lines[0].text), "Кинематическая схема НЕПЛАНАРНА");
}

TEST(PlanarityStops, FullStoreEndsTheAnalysisWithItsCode) {
  SchemeTopology t = makeTopology({"aOb", "bXc", "caO", "abX"});
  auto before = t.mechanismElements;
  Blocks blocks;
  blocks.store.mainBytes = 64;  // room for no record
  blocks.store.spareBytes = 0;
  PlanarityResult r = analysePlanarity(t, "", blocks.store);
  EXPECT_EQ(r.verdict, PlanarityVerdict::Stopped);
  EXPECT_EQ(r.stopCode, "74012");
  std::vector<std::string> text = planarityWindowText(r.window);
  ASSERT_FALSE(text.empty());
  EXPECT_NE(text.back().find("74012"), std::string::npos);
  EXPECT_EQ(t.mechanismElements, before);
}

}  // namespace
