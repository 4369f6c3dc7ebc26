// Ratio expressions: the expansion against hand-worked cases and against the speed and
// torque solutions of real multi-speed schemes, the overflow limit, and the text form.
#include "analysis/ratio_expression.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/solver.h"
#include "common/sequences.h"
#include "support/scheme_fixture.h"

using namespace scheme;
using namespace analysis;

using namespace test_support;

namespace {

std::string textOf(const RatioExpressionText& t) {
  return t.length < 0 ? "<" + std::to_string(t.length) + ">"
                      : std::string(t.text.begin(), t.text.begin() + t.length);
}

// Engaged elements by letter.
OneBased<std::int16_t, 4> engagedOf(const SchemeTopology& t, const char* letters) {
  OneBased<std::int16_t, 4> e{};
  for (int i = 0; letters[i] != 0; ++i) e[i + 1] = findElement(t, letters[i]);
  return e;
}

// Sun O, ring a, carrier X, k = -2: the ring braked gives the ratio 1 - k = 3.
TEST(RatioExpression, SingleMechanismRingBraked) {
  SchemeTopology t = topologyOf({{"OaX.", -2.0f}});
  auto e = engagedOf(t, "a");
  RatioExpressionTable x;
  buildRatioExpression(x, t, e, 1, 1, 2);
  ASSERT_EQ(x.t1, 1);
  ASSERT_EQ(x.t2, 2);
  EXPECT_EQ(x.code[1][1], -FACTOR_ONE_MINUS_K);
  EXPECT_EQ(x.code[2][1], FACTOR_MINUS_ONE);
  EXPECT_EQ(evaluateExpressionTerm(x, 1, t.mechanismK, 1), -3.0f);
  EXPECT_EQ(evaluateExpressionTerm(x, 1, t.mechanismK, 2), -1.0f);
  EXPECT_EQ(evaluateRatioExpression(x, 1, t.mechanismK, 1, 2), 3.0f);
  RatioExpressionText text;
  formatRatioExpression(text, x, t, e, 1);
  EXPECT_EQ(textOf(text), "-(x-1)");
}

// A mechanism is called by the name of its slot, whatever slots stand empty before it.
TEST(RatioExpression, MechanismIsNamedByItsSlot) {
  SchemeTopology t = topologyOf({"....", "....", {"OaX.", -2.0f}});
  ASSERT_EQ(t.mechanismCount, 1);
  auto e = engagedOf(t, "a");
  RatioExpressionTable x;
  buildRatioExpression(x, t, e, 1, 1, 2);
  RatioExpressionText text;
  formatRatioExpression(text, x, t, e, 1);
  EXPECT_EQ(textOf(text), "-(z-1)");
}

TEST(RatioExpression, MechanismWithEveryMemberKnownGivesNoTerm) {
  // a and b held lock O (numerator empty); with b and c held, the held c and the
  // removed X leave the second mechanism only b, which is held too.
  SchemeTopology t = topologyOf({{"Oab.", -2.0f}, {"bcX.", -2.5f}});
  ASSERT_EQ(t.dof, 3);
  RatioExpressionTable x;
  auto lockO = engagedOf(t, "ab");
  buildRatioExpression(x, t, lockO, 2, 1, 2);
  EXPECT_EQ(x.t1, 0);
  EXPECT_GT(x.t2, 0);
  auto lockX = engagedOf(t, "bc");
  buildRatioExpression(x, t, lockX, 2, 1, 2);
  EXPECT_GT(x.t1, 0);
  EXPECT_EQ(x.t2, 0);
}

TEST(RatioExpression, TwoMechanismsLeftWithTheSameUnknownGiveNoTerm) {
  // With O removed and b held, both mechanisms keep only a: every candidate repeats it.
  SchemeTopology t = topologyOf({{"Oab.", -2.0f}, {"aOb.", -3.0f},
                                 {"aXc.", -2.5f}});
  ASSERT_EQ(t.dof, 2);
  RatioExpressionTable x;
  std::int16_t count = 0;
  auto e = engagedOf(t, "b");
  expandDeterminantTerms(x, t, e, 1, 1, count);
  EXPECT_EQ(count, 0);
}

TEST(RatioExpression, ClutchFactorIsOneAndNeverWritten) {
  // Row x: sun O, ring a, carrier X; clutch 1 between O and a. Terms as a brake on a
  // gives them: the clutch takes its slip (code 3) in both.
  SchemeTopology t = topologyOf({{"OaX.", -2.0f}, {".aO1", 0.0f}});
  ASSERT_EQ(t.mechanismK[2], 1.0f);
  RatioExpressionTable x;
  x.t1 = 1;
  x.t2 = 2;
  x.code[1][1] = 3;
  x.code[1][2] = 3;
  x.code[2][1] = 1;
  x.code[2][2] = 3;
  EXPECT_EQ(evaluateExpressionTerm(x, 2, t.mechanismK, 1), 3.0f);
  EXPECT_EQ(evaluateRatioExpression(x, 2, t.mechanismK, 1, 2), -3.0f);
  RatioExpressionText text;
  writeExpressionText(text, x, t);
  EXPECT_EQ(textOf(text), "-(1-x)");

  // The real build: with a braked the clutch factor is common to both sums and cancels.
  auto e = engagedOf(t, "a");
  buildRatioExpression(x, t, e, 1, 1, 2);
  ASSERT_EQ(x.t1, 1);
  ASSERT_EQ(x.t2, 2);
  EXPECT_EQ(x.code[1][2], FACTOR_CANCELLED);
  EXPECT_EQ(evaluateRatioExpression(x, 2, t.mechanismK, 1, 2), 3.0f);
}

TEST(RatioExpression, MinusOverMinusOneKeepsThePlus) {
  // Sun O, ring a, carrier b held; clutch 1 locks a to X: -x over -1 is written +x.
  SchemeTopology t = topologyOf({{"Oab.", -2.0f}, {".Xa1", 0.0f}});
  auto e = engagedOf(t, "b1");
  RatioExpressionTable x;
  RatioExpressionText text;
  formatRatioExpression(text, x, t, e, 2);
  EXPECT_EQ(evaluateRatioExpression(x, 2, t.mechanismK, x.t1, x.t2), -2.0f);
  EXPECT_EQ(textOf(text), "+x");
}

// 25 terms in all are accepted; a scheme needing more gets -1 and the console line.
TEST(RatioExpression, TwentyFiveTermsAndTheOverflow) {
  SchemeTopology t = topologyOf({{".dO2", 1.0f},
                                 {"bdc.", -2.0f},
                                 {"dOb.", -2.5f},
                                 {"bac.", 1.75f},
                                 {"acX.", -3.0f}});
  RatioExpressionTable x;
  auto e = engagedOf(t, "X");
  buildRatioExpression(x, t, e, 1, 1, 2);
  EXPECT_EQ(x.t1, 5);
  EXPECT_EQ(x.t2, 25);
  EXPECT_EQ(x.overflowLength, 0);

  SchemeTopology big = topologyOf({{"bXd.", -2.0f},
                                   {".bd3", 1.0f},
                                   {".cb4", 1.0f},
                                   {"caO.", -2.5f},
                                   {"cab.", 3.0f}});
  auto f = engagedOf(big, "OX");
  buildRatioExpression(x, big, f, 2, 1, 2);
  EXPECT_EQ(x.t1, 13);
  EXPECT_EQ(x.t2, -1);
  using namespace std::string_literals;
  const std::string expected = " \x97\x88" "C\x8B" "O \x96" "E\x8F" "E\x89 \x81" "O\x8B\x9C\x98" "E25, K= 2, LU= 1 2"s;
  EXPECT_EQ(std::string(x.overflowLine.begin(), x.overflowLine.begin() + x.overflowLength), expected);

  // An overflow in the numerator leaves no denominator.
  SchemeTopology wide = topologyOf({{"Xed.", -2.0f},
                                    {"fca.", -2.0f},
                                    {"dXe.", -2.0f},
                                    {"fXa.", -2.0f},
                                    {"Ocf.", -2.0f}});
  auto g = engagedOf(wide, "O");
  buildRatioExpression(x, wide, g, 1, 1, 2);
  EXPECT_EQ(x.t1, -1);
  EXPECT_EQ(x.t2, 0);
}

// Every tuple of unknown members in counting order (the first mechanism's choice
// turning fastest), those with a repeated element dropped: the products and signs the
// expansion must give, in the same order.
struct Product {
  int sign;
  std::vector<std::int16_t> codes;
  bool operator==(const Product&) const = default;
};

std::vector<Product> everyProduct(const SchemeTopology& t, const OneBased<std::int16_t, 4>& known, int knownCount,
                                  std::int16_t removed) {
  const int mc = t.mechanismCount;
  std::vector<std::vector<std::int16_t>> unknown(static_cast<std::size_t>(mc));
  for (int p = 1; p <= mc; ++p)
    for (int j = 1; j <= 3; ++j) {
      const std::int16_t m = t.mechanismElements[p][j];
      bool isKnown = m == removed;
      for (int i = 1; i <= knownCount; ++i) isKnown = isKnown || m == known[i];
      if (!isKnown) unknown[static_cast<std::size_t>(p - 1)].push_back(m);
    }
  std::vector<Product> products;
  for (const auto& u : unknown)
    if (u.empty()) return products;
  std::vector<std::size_t> choice(static_cast<std::size_t>(mc), 0);
  for (;;) {
    std::vector<std::int16_t> sequence;
    for (int p = 0; p < mc; ++p) sequence.push_back(unknown[static_cast<std::size_t>(p)][choice[static_cast<std::size_t>(p)]]);
    bool repeated = false;
    for (int p = 0; p < mc; ++p)
      for (int q = p + 1; q < mc; ++q) repeated = repeated || sequence[static_cast<std::size_t>(p)] == sequence[static_cast<std::size_t>(q)];
    if (!repeated) {
      Product product{1, {}};
      for (int p = 1; p <= mc; ++p) {
        const std::int16_t m = sequence[static_cast<std::size_t>(p - 1)];
        product.codes.push_back(m == t.mechanismElements[p][2]   ? FACTOR_K
                                : m == t.mechanismElements[p][3] ? FACTOR_ONE_MINUS_K
                                                                 : FACTOR_MINUS_ONE);
      }
      sequence.push_back(removed);
      for (int i = 1; i <= knownCount; ++i) sequence.push_back(known[i]);
      for (std::size_t i = 0; i < sequence.size(); ++i)
        for (std::size_t j = i + 1; j < sequence.size(); ++j)
          if (sequence[j] < sequence[i]) product.sign = -product.sign;
      products.push_back(product);
    }
    std::size_t p = 0;
    while (p < choice.size() && ++choice[p] == unknown[p].size()) choice[p++] = 0;
    if (p == choice.size()) return products;
  }
}

// For every element set of three schemes up to 8 mechanisms and 13 elements, with either
// O or X removed: the terms, their signs and their order as every tuple gives them.
TEST(RatioExpression, TheExpansionGivesEveryProductInCountingOrder) {
  const std::vector<GridSlot> schemes[] = {
      {{"Oab.", 2.5f}, {"bcX.", -3.0f}, {"cde.", 1.6f}, {".Oc1", 0.0f}, {".ae2", 0.0f}},
      {{"abc.", -2.0f}, {"adO.", -1.6f}, {"def.", -3.7f}, {"gcX.", -2.0f}, ".eO1", ".Xf2", ".gd3", ".ec4"},
      {{"Oab.", -2.0f}, {"bcd.", -2.5f}, {"deX.", -1.7f}, {"afg.", 2.2f, 0.96f}, {"ghX.", -3.1f}, ".fc1", ".Oe2",
       ".bh3"},
  };
  int compared = 0;
  for (const auto& slots : schemes) {
    const SchemeTopology t = topologyOf(slots);
    SCOPED_TRACE(std::to_string(t.mechanismCount) + " mechanisms, " + std::to_string(t.elementCount) + " elements");
    const std::int16_t n = t.engagedPerMode;
    OneBased<std::int16_t, 4> c{};
    for (int i = 1; i <= n; ++i) c[i] = static_cast<std::int16_t>(i);
    std::int16_t done = 0;
    do {
      for (const std::int16_t removed : {std::int16_t{1}, std::int16_t{2}}) {
        const std::vector<Product> expected = everyProduct(t, c, n, removed);
        RatioExpressionTable x;
        std::int16_t count = 0;
        expandDeterminantTerms(x, t, c, n, removed, count);
        if (expected.size() > static_cast<std::size_t>(MAX_TERMS)) {
          EXPECT_EQ(count, -1);
          continue;
        }
        ASSERT_EQ(count, static_cast<int>(expected.size()));
        for (int term = 1; term <= count; ++term) {
          Product got{x.sign[term], {}};
          for (int p = 1; p <= t.mechanismCount; ++p) got.codes.push_back(x.code[term][p]);
          ASSERT_EQ(got, expected[static_cast<std::size_t>(term - 1)]) << "term " << term;
        }
        ++compared;
      }
      nextCombination(t.elementCount, n, c, done);
    } while (!done);
  }
  EXPECT_GT(compared, 1000);
}

RatioExpressionTable tableOf(int t1, std::vector<std::vector<std::int16_t>> codes) {
  RatioExpressionTable x;
  x.t1 = static_cast<std::int16_t>(t1);
  x.t2 = static_cast<std::int16_t>(codes.size());
  for (std::size_t t = 0; t < codes.size(); ++t)
    for (std::size_t p = 0; p < codes[t].size(); ++p)
      x.code[static_cast<long>(t + 1)][static_cast<long>(p + 1)] = codes[t][p];
  return x;
}

TEST(RatioExpression, TextCleanUp) {
  SchemeTopology t = topologyOf({{"Oab.", -2.0f}, {"bcd.", -3.0f},
                                 {"dXa.", -2.5f}});
  struct Case {
    int t1;
    std::vector<std::vector<std::int16_t>> codes;
    const char* text;
  } cases[] = {
      // +x and -y(1-z) over +1 and -x
      {2, {{2, 1, 1}, {1, 2, 3}, {1, 1, 4}, {2, 1, 4}}, "(x+y(z-1))/(1-x)"},
      // -x(1-y) over +z
      {1, {{-2, 3, 4}, {4, 4, 2}}, "x(y-1)/z"},
      // +x over -1
      {1, {{2, 4, 4}, {1, 4, 4}}, "-x"},
      // +x over +1: the denominator goes
      {1, {{2, 4, 4}, {4, 4, 4}}, "x"},
      // two letters in the denominator stay under their parentheses
      {1, {{2, 4, 4}, {4, 2, 2}}, "x/(yz)"},
      // -(1-x) alone in the denominator loses its outer parentheses
      {1, {{4, 2, 4}, {-3, 4, 4}}, "y/(x-1)"},
      // +(1-x) alone: two pairs of parentheses, the outer one goes
      {1, {{4, 2, 4}, {3, 4, 4}}, "y/(1-x)"},
      // -x over -y: both signs cancel
      {1, {{-2, 4, 4}, {-4, 2, 4}}, "+x/y"},
  };
  for (const Case& c : cases) {
    RatioExpressionTable x = tableOf(c.t1, c.codes);
    RatioExpressionText text;
    writeExpressionText(text, x, t);
    EXPECT_EQ(textOf(text), c.text);
  }
}

TEST(RatioExpression, TooLongTextLeavesTheOldOne) {
  SchemeTopology t = topologyOf({{"Oab.", -2.0f}, {"bcd.", -3.0f},
                                 {"dXa.", -2.5f}, {"ace.", -2.0f},
                                 {"efg.", -2.0f}, {"ghO.", -2.0f},
                                 {"hcX.", -2.0f}, {"fXb.", -2.0f}});
  RatioExpressionTable x;
  x.t1 = 12;
  x.t2 = 25;
  for (int term = 1; term <= 25; ++term)
    for (int p = 1; p <= 8; ++p) x.code[term][p] = 3;  // 40 characters a term
  RatioExpressionText text;
  text.text[1] = 'q';
  text.length = 1;
  writeExpressionText(text, x, t);
  EXPECT_EQ(text.length, -2);
  EXPECT_EQ(text.text[1], 'q');
}

// Multi-speed schemes: for every element set that determines a ratio, the expression,
// the speed solution and the ideal torque solution agree.
struct SchemeCase {
  const char* name;
  std::vector<GridSlot> slots;
  int dof;
  int modes;  // element sets with a determined ratio, at least
};

void PrintTo(const SchemeCase& c, std::ostream* os) { *os << c.name; }

class RealSchemes : public ::testing::TestWithParam<SchemeCase> {};

TEST_P(RealSchemes, ExpressionSpeedsAndTorquesAgree) {
  const SchemeCase& sc = GetParam();
  std::vector<GridSlot> ideal = sc.slots;
  for (GridSlot& slot : ideal) slot.efficiency = 1.0f;
  SchemeEntry entry = gridOf(ideal);
  SchemeTopology t = initialSchemeTopology();
  buildTopology(entry, t);
  handOverToStudy(entry, t);
  ASSERT_EQ(t.dof, sc.dof);
  const std::int16_t n = t.engagedPerMode;
  OneBased<std::int16_t, 4> c{};
  for (int i = 1; i <= n; ++i) c[i] = static_cast<std::int16_t>(i);
  RatioExpressionTable x;
  SolverMatrix a{};
  SolverVector b{};
  int checked = 0;
  std::int16_t done = 0;
  do {
    bool holdsInputOrOutput = false;
    for (int i = 1; i <= n; ++i) holdsInputOrOutput |= c[i] <= 2;
    buildRatioExpression(x, t, c, n, 1, 2);
    ASSERT_GE(x.t1, 0);
    ASSERT_GE(x.t2, 0);
    if (!holdsInputOrOutput && x.t1 > 0 && x.t2 > 0) {
      const float ratio = evaluateRatioExpression(x, t.mechanismCount, t.mechanismK, x.t1, x.t2);
      float numerator = 0.0f;
      for (int term = 1; term <= x.t1; ++term)
        numerator += evaluateExpressionTerm(x, t.mechanismCount, t.mechanismK, static_cast<std::int16_t>(term));
      if (ratio > -888.0f && std::fabs(numerator) > 1e-3f) {
        const float tolerance = 2e-4f * std::fmax(1.0f, std::fabs(ratio));
        ASSERT_EQ(solveModeSpeeds(t.elementCount, 1, t.mechanismElements, t.mechanismCount, n, c,
                                  t.mechanismK, a, b), 0);
        EXPECT_NEAR(b[1], 1.0f, 1e-5f);
        EXPECT_NEAR(ratio, b[1] / b[2], tolerance);
        std::int16_t direction = 1;
        ASSERT_EQ(solveModeTorques(t.elementCount, 1, 2, t.mechanismElements, t.mechanismCount,
                                   n, c, t.mechanismK, a, b, direction), 0);
        const float u = b[t.elementCount];
        EXPECT_NEAR(u, ratio, tolerance);  // power in = power out
        // Efficiency 1 everywhere leaves the parameters as they are.
        OneBased<float, MAX_SLOTS> kIdeal = t.mechanismK;
        for (int p = 1; p <= t.mechanismCount; ++p)
          if (kIdeal[p] != 1.0f) kIdeal[p] = std::pow(t.mechanismEfficiency[p], 1.0f) * kIdeal[p];
        EXPECT_NEAR(evaluateRatioExpression(x, t.mechanismCount, kIdeal, x.t1, x.t2) / u, 1.0f, 2e-4f);
        ++checked;
      }
    }
    nextCombination(t.elementCount, n, c, done);
  } while (!done);
  EXPECT_GE(checked, sc.modes);
}

INSTANTIATE_TEST_SUITE_P(
    , RealSchemes,
    ::testing::Values(
        SchemeCase{"SimpleRow", {{"OaX.", -2.0f}}, 2, 1},
        // Simpson gear set: common sun a, front ring O, front carrier = rear ring = X.
        SchemeCase{"Simpson", {{"aOX.", -2.6f}, {"aXb.", -2.2f}}, 2, 2},
        // Two rows in series plus a clutch that locks the second row.
        SchemeCase{"TwoRowsClutch",
                   {{"Oab.", -2.2f}, {"bcX.", -1.8f}, {".cX1", 0.0f}},
                   3, 2},
        // Positive k (double-planet rows) mixed with simple rows.
        SchemeCase{"PositiveK",
                   {{"Oab.", 2.5f}, {"bcX.", -3.0f}, {"cde.", 1.6f},
                    {".Oc1", 0.0f}, {".ae2", 0.0f}},
                   4, 17},
        SchemeCase{"FiveDof",
                   {{"Oab.", -2.0f}, {"bcX.", -2.4f}, {"cde.", 2.2f},
                    {"efg.", -3.1f}, {".Og1", 0.0f}, {".aX2", 0.0f}},
                   5, 35}),
    [](const ::testing::TestParamInfo<SchemeCase>& info) { return std::string(info.param.name); });

}  // namespace
