// Power flow of the analysed modes: the balance of every mechanism and of the whole
// gearbox over real gear sets, a mode with circulating power worked out by hand, and the
// first-order efficiency estimate against the study's own efficiency.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "analysis/power_flow.h"
#include "study_fixture.h"

using namespace scheme;
using namespace analysis;

using namespace study_test;

namespace {


bool ordinary(float ratio) { return ratio != 0.0f && !ratioUndefined(ratio); }

// Two sets on a common ring a and carrier X: sun O drives set x, set y's sun b is held.
// w(X) = 1 / (1 - k1/k2) = 3, w(a) = w(X)(1 - 1/k2) = 4; t1 = 1, t2 = k1/k2·(-1) = -2/3.
Scheme circulatingPair() {
  return schemeOf({{"OaX.", -2.0f}, {"baX.", -3.0f}});
}

}  // namespace

TEST(PowerFlow, EveryMechanismAndTheGearboxBalance) {
  for (const NamedScheme& c : kRealSchemes) {
    SCOPED_TRACE(c.name);
    Study s;
    s.scheme = c.make();
    enumerateAll(s);
    int checked = 0;
    analyseEveryVariant(s, [&](Study& st, int i) {
      const ModePowerFlow f =
          modePowerFlow(st.scheme.topology, st.results.modeEngaged[i], st.results.modeRatio[i]);
      ASSERT_EQ(f.transmits, ordinary(st.results.modeRatio[i]));
      if (!f.transmits) return;
      ++checked;
      const float scale = std::fmax(1.0f, f.circulating);
      for (int p = 1; p <= f.mechanismCount; ++p) {
        const MechanismPower& m = f.mechanisms[p];
        EXPECT_NEAR(m.power[1] + m.power[2] + m.power[3], 0.0f, 2e-5f * scale) << "mechanism " << p;
      }
      EXPECT_NEAR(f.inputPower, 1.0f, 1e-5f);
      EXPECT_NEAR(f.outputPower, -1.0f, 1e-4f * scale);
      EXPECT_EQ(f.circulates, f.circulating > 1.0f + CIRCULATION_TOLERANCE);
    });
    EXPECT_GT(checked, 2);
  }
}

TEST(PowerFlow, CirculatingPowerWorkedOutByHand) {
  const Study s = studyOfSets(circulatingPair(), {{'b'}});
  ASSERT_EQ(s.results.analysedModeCount, 1);
  EXPECT_NEAR(s.results.modeRatio[1], 1.0f / 3.0f, 1e-6f);
  const ModePowerFlow f = modePowerFlow(s.scheme.topology, s.results.modeEngaged[1], s.results.modeRatio[1]);
  ASSERT_TRUE(f.transmits);
  // Set x: sun O 1·1, ring a -k1·t1·w(a) = 8, carrier X (k1 - 1)·t1·w(X) = -9.
  const MechanismPower& x = f.mechanisms[1];
  EXPECT_NEAR(x.power[1], 1.0f, 1e-5f);
  EXPECT_NEAR(x.power[2], 8.0f, 1e-4f);
  EXPECT_NEAR(x.power[3], -9.0f, 1e-4f);
  // Set y: sun b held 0, ring a 3·(-2/3)·4 = -8, carrier X (-4)·(-2/3)·3 = 8.
  const MechanismPower& y = f.mechanisms[2];
  EXPECT_NEAR(y.power[1], 0.0f, 1e-6f);
  EXPECT_NEAR(y.power[2], -8.0f, 1e-4f);
  EXPECT_NEAR(y.power[3], 8.0f, 1e-4f);
  // Meshing: t1·(w(O) - w(X)) = -2 and t2·(w(b) - w(X)) = 2.
  EXPECT_NEAR(x.meshing, -2.0f, 1e-5f);
  EXPECT_NEAR(y.meshing, 2.0f, 1e-5f);
  EXPECT_NEAR(f.circulating, 9.0f, 1e-4f);
  EXPECT_TRUE(f.circulates);
  // 1 - 0.03·2 - 0.03·2.
  EXPECT_NEAR(f.estimatedEfficiency, 0.88f, 1e-5f);
  EXPECT_NEAR(s.results.modeEfficiency[1], 0.88f, 0.02f);
}

TEST(PowerFlow, APlainPathIsNoCirculationAndAHeldOutputTransmitsNothing) {
  // Sun O, ring a held, carrier X: all input power goes through the one set.
  const Study s = studyOfSets(schemeOf({{"OaX.", -2.0f}}), {{'a'}, {'X'}});
  ASSERT_EQ(s.results.analysedModeCount, 2);
  const ModePowerFlow path = modePowerFlow(s.scheme.topology, s.results.modeEngaged[1], s.results.modeRatio[1]);
  ASSERT_TRUE(path.transmits);
  EXPECT_NEAR(path.circulating, 1.0f, 1e-5f);
  EXPECT_FALSE(path.circulates);
  EXPECT_NEAR(path.mechanisms[1].meshing, 2.0f / 3.0f, 1e-6f);
  EXPECT_NEAR(path.estimatedEfficiency, s.results.modeEfficiency[1], 1e-6f);  // exact for one set
  const ModePowerFlow held = modePowerFlow(s.scheme.topology, s.results.modeEngaged[2], s.results.modeRatio[2]);
  EXPECT_FALSE(held.transmits);
  EXPECT_EQ(held.circulating, 0.0f);
}

// The study's efficiency moves each k by η in the direction of the mechanism's meshing
// power; to first order in (1 - η) that loses (1 - η)·|meshing power| per mechanism.
// What the estimate leaves out is of second order: (1 - η)² terms of each mechanism and
// (1 - η_i)(1 - η_j) cross terms, together (1 - η) times the first-order loss times a
// factor of order one (at most 1.04 over these schemes, in overdrive and four-set modes
// with circulating power). The test holds them to twice that, plus 2e-5 for the
// single-precision evaluations of the ratio expression.
TEST(PowerFlow, EfficiencyAgreesWithTheFirstOrderEstimate) {
  for (const float eta : {0.97f, 0.995f}) {
    for (const NamedScheme& c : kRealSchemes) {
      SCOPED_TRACE(std::string(c.name) + " eta " + std::to_string(eta));
      Study s;
      s.scheme = c.make();
      for (int p = 1; p <= s.scheme.topology.mechanismCount; ++p)
        if (s.scheme.topology.mechanismK[p] != 1.0f) s.scheme.topology.mechanismEfficiency[p] = eta;
      enumerateAll(s);
      int compared = 0;
      analyseEveryVariant(s, [&](Study& st, int i) {
        const ModePowerFlow f =
            modePowerFlow(st.scheme.topology, st.results.modeEngaged[i], st.results.modeRatio[i]);
        if (!f.transmits) return;
        const float firstOrder = 1.0f - f.estimatedEfficiency;
        ++compared;
        EXPECT_NEAR(st.results.modeEfficiency[i], f.estimatedEfficiency, 2.0f * (1.0f - eta) * firstOrder + 2e-5f)
            << "mode " << i << " ratio " << st.results.modeRatio[i];
      });
      EXPECT_GT(compared, 2);
    }
  }
}

TEST(PowerFlow, TheReportTableListsEveryModeAndFlagsCirculation) {
  const Study s = studyOfSets(circulatingPair(), {{'b'}, {'X'}});
  const std::vector<std::string> lines = powerTableLines(s.scheme.topology, s.results);
  std::string all;
  for (const std::string& l : lines) {
    EXPECT_EQ(l.find_last_not_of(' '), l.size() - 1) << l;
    all += l + "\n";
  }
  EXPECT_NE(all.find("Режим  1  Tb  i =    0.3333"), std::string::npos) << all;
  EXPECT_NE(all.find("циркуляция\n"), std::string::npos) << all;
  EXPECT_NE(all.find("Режим  2  TX  мощность не передаётся"), std::string::npos) << all;
  EXPECT_NE(all.find("  мех.  звенья           P(I)    P(II)   P(III) P зацепл.\n"
                     "   x    O a X          1.0000   8.0000  -9.0000   -2.0000\n"
                     "   y    b a X          0.0000  -8.0000   8.0000    2.0000\n"),
            std::string::npos)
      << all;
}

TEST(PowerFlow, TheTableKeepsItsFiguresApartAtAnyValue) {
  // Two sets whose k nearly agree circulate ever more power: the figures outgrow their
  // four decimals, then their column, and each still stands apart from its neighbour.
  for (const float k2 : {-2.1f, -2.01f, -2.0001f, -2.00001f}) {
    SCOPED_TRACE(k2);
    const Study s = studyOfSets(schemeOf({{"OaX.", -2.0f}, {"baX.", k2}}), {{'b'}});
    const std::vector<std::string> lines = powerTableLines(s.scheme.topology, s.results);
    ASSERT_GE(lines.size(), 7u);
    for (const char* label : {"i =", "КПД", "оценка", "Pmax"}) {
      const std::size_t at = lines[4].find(label);
      ASSERT_NE(at, std::string::npos) << lines[4];
      EXPECT_EQ(lines[4][at + std::string(label).size()], ' ') << lines[4];
    }
    for (std::size_t row = 6; row < 8; ++row) {
      // "   x    O a X   " then four numbers, each read whole as one.
      std::istringstream fields(lines[row].substr(16));
      int numbers = 0;
      for (std::string field; fields >> field; ++numbers) {
        std::size_t used = 0;
        (void)std::stod(field, &used);
        EXPECT_EQ(used, field.size()) << lines[row];
      }
      EXPECT_EQ(numbers, 4) << lines[row];
    }
  }
}
