// Properties of the whole study over real gear sets and chains of 2 to 5 degrees of
// freedom: the ratio expression agrees with the speed solution, the ideal torques
// balance the power, and the set of ratios does not depend on where the mechanisms
// stand in the grid or what their links are called.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "analysis/ratio_expression.h"
#include "analysis/solver.h"
#include "study_fixture.h"

using namespace scheme;
using namespace analysis;

using namespace study_test;

namespace {

using Case = NamedScheme;

Scheme simpleSet() { return schemeOf({"OaX."}); }

const Case kCases[] = {
    {"single set", simpleSet},
    {"Simpson", simpsonThreeSpeed},
    {"Ravigneaux", ravigneauxFourSpeed},
    {"Lepelletier", lepelletierSixSpeed},
    {"four sets", fourSetEightSpeed},
    {"five dof", fiveDofChain},
};

std::vector<float> ratiosOf(const Scheme& scheme) {
  Study s;
  s.scheme = scheme;
  enumerateAll(s);
  std::vector<float> r(s.table.ratios.begin(), s.table.ratios.begin() + s.table.ratioCount);
  std::sort(r.begin(), r.end());
  return r;
}

void expectSameRatios(const std::vector<float>& a, const std::vector<float>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], 1e-4f * std::max(1.0f, std::fabs(a[i])));
}

}  // namespace

TEST(StudyProperties, RatiosAgreeWithSpeedsAndIdealTorquesBalancePower) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Study s;
    s.scheme = c.make();
    const auto& topo = s.scheme.topology;
    enumerateAll(s);
    ASSERT_GT(s.table.ratioCount, 0);
    int ordinary = 0;
    const int analysed = analyseEveryVariant(s, [&](Study& st, int i) {
      const auto& r = st.results;
      const EngagedSet& e = r.modeEngaged[i];
      SolverMatrix a{};
      SolverVector w{};
      ASSERT_EQ(solveModeSpeeds(topo.elementCount, 1, topo.mechanismElements, topo.mechanismCount,
                                topo.engagedPerMode, e, topo.mechanismK, a, w), 0);
      EXPECT_NEAR(w[1], 1.0f, 1e-5f);
      for (int p = 1; p <= topo.engagedPerMode; ++p) EXPECT_NEAR(w[e[p]], 0.0f, 1e-5f);
      if (ratioUndefined(r.modeRatio[i])) return;
      if (r.modeRatio[i] == 0.0f) {
        EXPECT_NEAR(w[2], 0.0f, 1e-5f);
        return;
      }
      ++ordinary;
      EXPECT_NEAR(r.modeRatio[i] * w[2], 1.0f, 1e-4f) << "ratio " << r.modeRatio[i];
      // Unit torque in, u out: u w(X) = 1 w(O).
      SolverVector t{};
      std::int16_t direction = 1;
      ASSERT_EQ(solveModeTorques(topo.elementCount, 1, 2, topo.mechanismElements, topo.mechanismCount,
                                 topo.engagedPerMode, e, topo.mechanismK, a, t, direction), 0);
      EXPECT_NEAR(t[topo.elementCount] * w[2], 1.0f, 1e-4f);
      for (int p = 1; p <= topo.engagedPerMode; ++p)
        EXPECT_FLOAT_EQ(r.supportTorque[i][p], t[topo.mechanismCount + p]);
    });
    EXPECT_GT(analysed, 0);
    EXPECT_GT(ordinary, 0);
  }
}

TEST(StudyProperties, LosslessMechanismsGiveEfficiencyOne) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Scheme scheme = c.make();
    for (int p = 1; p <= scheme.topology.mechanismCount; ++p) scheme.topology.mechanismEfficiency[p] = 1.0f;
    Study s;
    s.scheme = scheme;
    enumerateAll(s);
    analyseEveryVariant(s, [](Study& st, int i) {
      const float ratio = st.results.modeRatio[i];
      if (ratio != 0.0f && !ratioUndefined(ratio)) {
        EXPECT_NEAR(st.results.modeEfficiency[i], 1.0f, 1e-4f);
      }
    });
  }
}

TEST(StudyProperties, SlotOrderAndLetterNamesDoNotChangeTheRatios) {
  // The Lepelletier set moved to other slots in another order, then with other letters.
  const auto base = ratiosOf(lepelletierSixSpeed());
  EXPECT_GE(base.size(), 7u);
  const Scheme moved = schemeOf({".cO3", "....", {"sXc.", 2.7f, 0.96f}, ".bm2", {"bXc.", -2.1f}, "....",
                                 ".sm1", {"hOm.", -1.8f}});
  expectSameRatios(base, ratiosOf(moved));
  const Scheme renamed =
      schemeOf({{"qOr.", -1.8f}, {"uXv.", -2.1f}, {"wXv.", 2.7f, 0.96f}, ".wr7", ".urK", ".vOZ"});
  expectSameRatios(base, ratiosOf(renamed));

  const auto simpson = ratiosOf(simpsonThreeSpeed());
  const Scheme swapped = schemeOf({"....", ".nO9", "....", "nXp.", "....", ".dO8", "ndX."});
  expectSameRatios(simpson, ratiosOf(swapped));
}

TEST(StudyProperties, RealGearSetsGiveTheirGears) {
  // Simpson with k = -2 on both sets: 2.5, 1.5, 1.0 forward, -2.0 reverse.
  const auto simpson = ratiosOf(simpsonThreeSpeed());
  for (float g : {2.5f, 1.5f, 1.0f, -2.0f})
    EXPECT_TRUE(std::any_of(simpson.begin(), simpson.end(), [g](float r) { return std::fabs(r - g) < 1e-4f; }))
        << g;
  // Lepelletier first gear: front sun h held, clutch A, Ravigneaux carrier held.
  Study s;
  s.scheme = lepelletierSixSpeed();
  enumerateAll(s, "h c C1");
  ASSERT_EQ(s.table.ratioCount, 1);
  // Front set: w(m) = -k0 / (1 - k0) with h held; rear: carrier held, small sun at w(m):
  // w(X) = w(m) / k2.
  const float k0 = -1.8f, k2 = 2.7f;
  const float wm = -k0 / (1.0f - k0);
  EXPECT_NEAR(s.table.ratios[1], k2 / wm, 1e-4f);
}
