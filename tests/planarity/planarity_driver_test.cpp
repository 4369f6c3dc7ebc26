// The planarity driver: limits, numberings, serial connections, the verdict windows,
// and the member table after every way out.
#include <gtest/gtest.h>

#include "common/cp866.h"
#include "planarity_fixtures.h"

using namespace planarity;

using namespace scheme;

using planarity_test::Blocks;
using test_support::columnsOf;
using test_support::topologyOf;

namespace {

std::string utf(const std::string& cp) { return cp866::toUtf8(cp); }

PlanarityResult run(SchemeTopology& t, const std::string& letters) {
  Blocks blocks;
  return analysePlanarity(t, letters, blocks.store);
}

TEST(PlanarityLimits, SixMechanismsNeedThreeDegreesOfFreedom) {
  // Six mechanisms, eight elements: dof 2, refused.
  SchemeTopology two = topologyOf({"abO.", "bcX.", "cda.", "deb.", "efc.", "fab."});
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
  SchemeTopology three = topologyOf({"abO.", "bcX.", "cda.", "deb.", "efc.", "fah."});
  ASSERT_EQ(three.dof, 3);
  before = three.mechanismElements;
  r = run(three, "");
  EXPECT_NE(r.verdict, PlanarityVerdict::TooLarge);
  EXPECT_NE(r.verdict, PlanarityVerdict::Serial);
  EXPECT_EQ(three.mechanismElements, before);
}

TEST(PlanaritySerial, OneMechanismAndTwoGroupsOnOneLink) {
  for (const auto& columns : std::vector<std::vector<std::string>>{
           {"OXa."},                                 // nothing shared: last shared = N
           {"sOa.", "sab.", "bXc.", "bcd."}}) {         // groups {1,2} and {3,4} share b only
    SchemeTopology t = topologyOf(columnsOf(columns));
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
  SchemeTopology a = topologyOf({"sOX.", "sXc."});
  SchemeTopology b = topologyOf({"sXc.", "sOX."});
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
  SchemeTopology t = topologyOf({"sOX.", "sXc.", ".cO1"});
  PlanarityWork work;
  ASSERT_EQ(preparePlanarity(t, "1", work), PlanarityVerdict::NonPlanar);
  EXPECT_EQ(work.requiredCount, 2);
  EXPECT_EQ(work.clutchElementCount, 1);
  SchemeTopology t2 = topologyOf({"sOX.", "sXc.", ".cO1"});
  ASSERT_EQ(preparePlanarity(t2, "1c", work), PlanarityVerdict::NonPlanar);
  EXPECT_EQ(work.requiredCount, 3);
}

TEST(PlanarityVerdicts, SimpsonGearSetIsCoaxial) {
  // Common sun s; O drives ring 1, X is carrier 1 and ring 2; brakes on s and carrier c.
  SchemeTopology t = topologyOf({"sOX.", "sXc."});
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
  SchemeTopology t = topologyOf({"sOX.", "sXc."});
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
  SchemeTopology t = topologyOf({"OXa.", "aXr.", "Orb."});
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
      {{"sOX.", "sXc."}, "sc", PlanarityVerdict::Coaxial},
      // Simpson with a clutch from O to the sun: brakes s, c and clutch 1.
      {{"sOX.", "sXc.", ".sO1"}, "sc1", PlanarityVerdict::Coaxial},
      // Four rows, every brake listed: a face through a, b, c, d and X would need five
      // mechanisms.
      {{"aOb.", "bXc.", "cbd.", "aXd."}, "abcd", PlanarityVerdict::NonPlanar},
      // O lies in mechanism 1 only, between a and b on every face through it: the
      // stretch from X back to O holds one of the two brakes, never both.
      {{"aOb.", "bXc.", "cbd.", "aXd."}, "ab", PlanarityVerdict::NonCoaxial},
      {{"aOb.", "bXc.", "cbd.", "aXd."}, "a", PlanarityVerdict::Coaxial},
  };
  for (const Case& c : cases) {
    SchemeTopology t = topologyOf(columnsOf(c.columns));
    auto before = t.mechanismElements;
    PlanarityResult r = run(t, c.letters);
    EXPECT_EQ(r.verdict, c.verdict) << c.columns[0] << c.columns[1] << " " << r.stopCode << " layouts " << r.layoutCount;
    EXPECT_GT(r.layoutCount, 0);
    EXPECT_EQ(t.mechanismElements, before);
  }
}

// Ravigneaux- and Lepelletier-like schemes, each verdict worked out by drawing the
// scheme graph. Smoothing away the vertices with two neighbours (elements of two
// mechanisms, clutch mechanisms, mechanisms with a pendant member) leaves a small graph
// whose faces can be listed by hand; a pendant member (O or a sun in one mechanism
// only) can be drawn into either face beside its mechanism. A carrier may pass through
// its own row (it reaches both sides of the planets); no other member may.
TEST(PlanarityVerdicts, RavigneauxAndLepelletierSchemes) {
  struct Case {
    const char* why;
    std::vector<std::string> columns;
    std::string letters;
    PlanarityVerdict verdict;
    std::int16_t count;
  };
  const Case cases[] = {
      // Ravigneaux set as two rows on one ring X and one carrier c; large sun a and
      // small sun O are pendant. The graph is the cycle row1 - X - row2 - c, two faces,
      // each holding every element in the order c, a, X, O: from X round to O through
      // a and c, the other way O and X stand side by side. Both faces count.
      {"Ravigneaux, two brakes", {"aXc.", "OXc."}, "ac", PlanarityVerdict::Coaxial, 2},
      // Ravigneaux with three input clutches (O to small sun b, large sun a, carrier
      // c). Smoothed, rows 1 and 2, O and c form a K4 whose four faces are triangles;
      // X lies on edge row1-row2 only, O is a vertex, c is a vertex: only the triangles
      // (row1 row2 c) and (row1 row2 O) hold X, so no plain face holds both O and c.
      // Carrier through row 1 (a, c', X, c''): a and X stand opposite and the graph is
      // 2-connected, so no face holds both. Carrier through row 2 (b, c', X, c''): the
      // face row2 -X- row1 -a- clutch2 -O- clutch3 -c- row2 has the boundary X a O c,
      // where O and X part a from c. Non-coaxial, one solution.
      {"Ravigneaux, three clutches, brakes a c", {"aXc.", "bXc.", ".bO1", ".aO2", ".cO3"}, "ac",
       PlanarityVerdict::NonCoaxial, 1},
      // Brake a only: the plain triangle row1 row2 O (boundary X b O a) and the face
      // X a O of the carrier through row 2; the carrier through row 1 keeps a and X
      // apart.
      {"Ravigneaux, three clutches, brake a", {"aXc.", "bXc.", ".bO1", ".aO2", ".cO3"}, "a",
       PlanarityVerdict::Coaxial, 2},
      // Brake c only: no plain face; the face X a O c through row 2 and, with the
      // carrier through row 1, the face that turns at row 1 from X to the part of c
      // leading to clutch 3: c O b X.
      {"Ravigneaux, three clutches, brake c", {"aXc.", "bXc.", ".bO1", ".aO2", ".cO3"}, "c",
       PlanarityVerdict::Coaxial, 2},
      // Lepelletier: front row (fixed sun s, ring O, carrier d), clutches d-b, d-a and
      // O-c into the Ravigneaux set above. Smoothed, d, c and the two rear rows again
      // form a K4: O lies on edge d-c, X on the opposite edge row a - row b, so no plain
      // face holds both (a carrier through the front row is not admitted: its sun s is
      // pendant, and would not help, the K4 staying as it is). Carrier c through row b:
      // one face X a d s O c holds every required element, but O and X part c from s
      // and a. Carrier c through row a: the face X b d s O c, without a.
      {"Lepelletier, brakes s a c", {"sOd.", "aXc.", "bXc.", ".bd1", ".ad2", ".cO3"}, "sac",
       PlanarityVerdict::NonCoaxial, 1},
      // Without the brake on c the face X a d s O c is coaxial: s and a on the stretch
      // from X back to O.
      {"Lepelletier, brakes s a", {"sOd.", "aXc.", "bXc.", ".bd1", ".ad2", ".cO3"}, "sa",
       PlanarityVerdict::Coaxial, 1},
      // Brakes s and c: both faces named above hold O, X, s, c, always with s and c on
      // either side.
      {"Lepelletier, brakes s c", {"sOd.", "aXc.", "bXc.", ".bd1", ".ad2", ".cO3"}, "sc",
       PlanarityVerdict::NonCoaxial, 2},
      // Without clutch d-a the large sun is pendant: the plain graph is a theta from c
      // to row b (direct, through row a, through clutch O-c, the front row and clutch
      // d-b); its one face holding O and X reads c O s d b X a, s apart from a and c.
      // The carrier through row b, its part to row a beside X, makes row b a cut vertex
      // between the cycles (row b X row a c) and (row b b ... O c); the outer face meets
      // row b twice: X a c b d s O c, every brake on the stretch from X back to O.
      {"Lepelletier without clutch d-a", {"sOd.", "aXc.", "bXc.", ".bd1", ".cO3"}, "sac",
       PlanarityVerdict::Coaxial, 1},
  };
  for (const Case& c : cases) {
    SchemeTopology t = topologyOf(columnsOf(c.columns));
    auto before = t.mechanismElements;
    PlanarityResult r = run(t, c.letters);
    EXPECT_EQ(r.verdict, c.verdict) << c.why << " " << r.stopCode;
    EXPECT_EQ(r.count, c.count) << c.why;
    EXPECT_EQ(t.mechanismElements, before) << c.why;
  }
}

TEST(PlanarityVerdicts, NonPlanarWindow) {
  SchemeTopology t = topologyOf({"OXa.", "aXr.", "Orb."});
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
  SchemeTopology t = topologyOf({"aOb.", "bXc.", "caO.", "abX."});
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
