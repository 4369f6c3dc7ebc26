// The mode ratios from the minors against the study's own ratio of the same scheme,
// and the box range against sampled values.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "analysis/mode_table.h"
#include "analysis/ratio_expression.h"
#include "topology/kinematics.h"
#include "topology/study.h"

namespace {

using namespace topology;
using namespace scheme;
using namespace analysis;

// A candidate holding every brake and clutch of the structure, for the scheme check:
// links renumbered O = 0, X = 1.
Candidate asCandidate(const Structure& s, const std::vector<ShiftElement>& elements, std::vector<int>& number) {
  Candidate c;
  number.assign(s.links(), 0);
  number[s.o] = 0;
  number[s.x] = 1;
  for (int l = 0, next = 2; l < s.links(); ++l)
    if (l != s.o && l != s.x) number[l] = next++;
  c.linkCount = s.links();
  for (int j = 0; j < s.sets; ++j) c.sets.push_back({number[s.link(j, 0)], number[s.link(j, 1)], number[s.link(j, 2)]});
  for (const ShiftElement& e : elements) c.elements.push_back({number[e.a], e.brake() ? -1 : number[e.b]});
  return c;
}

TEST(Kinematics, SimpsonRatiosAtEqualSets) {
  // O free, the suns joined (2), front ring 3, front carrier and rear ring X, rear carrier 4.
  Structure s;
  s.sets = 2, s.memberLinks = 4, s.freeLinks = 1;
  s.member = {1, 2, 0, 1, 0, 3};
  s.o = 4, s.x = 0;
  const Kinematics kin(s);
  auto index = [&](int a, int b) {
    for (std::size_t i = 0; i < kin.elements().size(); ++i)
      if (kin.elements()[i] == ShiftElement{a, b}) return static_cast<int>(i);
    return -1;
  };
  const double k[] = {-2, -2};
  const struct { int first[2]; double ratio; bool direct; } gears[] = {
      {{index(2, 4), index(3, -1)}, 2.5, false},  // forward clutch, rear carrier held
      {{index(2, 4), index(1, -1)}, 1.5, false},  // forward clutch, suns held
      {{index(1, 4), index(2, 4)}, 1.0, true},    // both clutches
      {{index(1, 4), index(3, -1)}, -2.0, false}, // reverse
  };
  for (const auto& g : gears) {
    const ModeRatio m = kin.mode(g.first, 2);
    ASSERT_TRUE(m.proper);
    EXPECT_EQ(m.direct, g.direct);
    EXPECT_NEAR(evaluate(m.num, 2, k) / evaluate(m.den, 2, k), g.ratio, 1e-12);
  }
}

TEST(Kinematics, EveryModeAgreesWithTheStudyAndLiesInItsBoxRange) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> draw(-4.5, -1.5);
  const auto structures = enumerateStructures(2, 5, 0);
  int compared = 0;
  for (std::size_t n = 0; n < structures.size(); n += 3) {
    const Structure& s = structures[n];
    const Kinematics kin(s);
    // Two brakes and two clutches: four elements, as many as the scheme model takes.
    const auto& all = kin.elements();
    std::vector<int> chosen = {0, 1, static_cast<int>(all.size()) - 1, static_cast<int>(all.size()) - 3};
    std::vector<ShiftElement> elements;
    for (int i : chosen) elements.push_back(all[i]);
    std::vector<int> number;
    Candidate c = asCandidate(s, elements, number);
    c.k = {draw(random), draw(random)};
    SchemeEntry entry;
    SchemeTopology scheme;
    std::string letters;
    if (!buildCandidateScheme(c, "", entry, scheme, letters)) continue;
    for (int a = 0; a < 4; ++a)
      for (int b = a + 1; b < 4; ++b) {
        const int pair[] = {chosen[a], chosen[b]};
        const ModeRatio m = kin.mode(pair, 2);
        EngagedSet engaged{};
        engaged[1] = findElement(scheme, elementName(c, a).back());
        engaged[2] = findElement(scheme, elementName(c, b).back());
        if (engaged[1] > engaged[2]) std::swap(engaged[1], engaged[2]);
        RatioExpressionTable expression{};
        const ModeJudgement j = judgeElementSet(scheme, expression, engaged, 2, false);
        const bool studied = j.verdict == ModeVerdict::Ratio && j.ratio > UNDEFINED_RATIO;
        if (!m.proper || !studied) continue;
        const double ratio = evaluate(m.num, 2, c.k.data()) / evaluate(m.den, 2, c.k.data());
        if (std::abs(ratio) > 50) continue;  // near a pole single precision says little
        EXPECT_NEAR(j.ratio, ratio, 2e-4 * std::max(1.0, std::abs(ratio))) << c.sets.size();
        Box box;
        box.lo = {-4.5, -4.5}, box.hi = {-1.5, -1.5};
        const RatioRange r = ratioRange(m.num, m.den, 2, box);
        if (r.bounded) {
          EXPECT_LE(r.min, ratio + 1e-9);
          EXPECT_GE(r.max, ratio - 1e-9);
        }
        ++compared;
      }
  }
  EXPECT_GT(compared, 100);
}

}  // namespace

namespace {

// Multilinear polynomials over three k, written as products of factors in distinct k.
Poly product(std::initializer_list<Poly> factors) {
  Poly p;
  p.c[0] = 1;
  for (const Poly& f : factors) {
    Poly r;
    for (int a = 0; a < 8; ++a)
      for (int b = 0; b < 8; ++b)
        if (!(a & b)) r.c[a | b] += p.c[a] * f.c[b];
    p = r;
  }
  return p;
}
Poly linear(double c, std::initializer_list<std::pair<int, double>> terms) {
  Poly p;
  p.c[0] = c;
  for (auto [j, b] : terms) p.c[1 << j] = b;
  return p;
}

}  // namespace

TEST(Kinematics, CommonFactorsLeaveTheRatioAndLoseTheirPole) {
  const Poly k0MinusK1 = linear(0, {{0, 1}, {1, -1}});
  const Poly twoPlusK2 = linear(2, {{2, 1}}), oneMinusK2 = linear(1, {{2, -1}});
  const struct {
    Poly num, den;
    bool cancelled, direct;
  } cases[] = {
      {product({k0MinusK1, twoPlusK2}), product({k0MinusK1, oneMinusK2}), true, false},
      {product({k0MinusK1, twoPlusK2}), product({k0MinusK1, twoPlusK2}), true, true},
      {product({linear(3, {{0, -1}}), twoPlusK2}), product({linear(3, {{0, -1}}), linear(0, {{1, 2}})}), true, false},
      {product({k0MinusK1, twoPlusK2}), product({linear(0, {{0, 1}, {1, 1}}), oneMinusK2}), false, false},
      {twoPlusK2, oneMinusK2, false, false},
  };
  std::mt19937 random(5);
  std::uniform_real_distribution<double> k(-4.5, -1.5);
  for (const auto& c : cases) {
    ModeRatio m{c.num, c.den, true, false};
    EXPECT_EQ(cancelCommonFactor(m, 3), c.cancelled);
    EXPECT_EQ(m.direct, c.direct);
    for (int i = 0; i < 20; ++i) {
      const double at[3] = {k(random), k(random), k(random)};
      const double before = evaluate(c.num, 3, at) / evaluate(c.den, 3, at);
      EXPECT_NEAR(evaluate(m.num, 3, at) / evaluate(m.den, 3, at), before, 1e-9 * std::abs(before));
    }
    if (c.cancelled) {
      Box box;
      for (int j = 0; j < 3; ++j) box.lo[j] = -4.5, box.hi[j] = -1.5;
      EXPECT_TRUE(ratioRange(m.num, m.den, 3, box).bounded);
    }
  }
}

TEST(Kinematics, HalvingGridGivesTheCornersOfEveryHalf) {
  std::mt19937 random(11);
  std::uniform_int_distribution<int> coefficient(-3, 3);
  for (int n = 1; n <= 4; ++n) {
    Poly p;
    for (int i = 0; i < (1 << n); ++i) p.c[i] = coefficient(random);
    Box box;
    for (int j = 0; j < n; ++j) box.lo[j] = -4.5 + 0.5 * j, box.hi[j] = -1.5 - 0.25 * j;
    std::array<double, MAX_GRID> grid;
    halfCornerValues(p, n, box, grid);
    for (int half = 0; half < (1 << n); ++half) {
      Box part = box;
      for (int j = 0; j < n; ++j) (half >> j & 1 ? part.lo[j] : part.hi[j]) = (box.lo[j] + box.hi[j]) / 2;
      std::array<double, MAX_COEFFICIENTS> expected, got;
      cornerValues(p, n, part, expected);
      halfCorners(grid, n, half, got);
      for (int corner = 0; corner < (1 << n); ++corner) EXPECT_EQ(got[corner], expected[corner]) << n << ' ' << half;
    }
  }
}

// Modes of different elements that share one ratio function are found exactly: every
// pair of proper modes of a sample of three-set structures, against the ratios at
// random k (equal functions agree everywhere, different ones almost nowhere).
TEST(Kinematics, SameRatioHoldsExactlyForModesThatAgreeEverywhere) {
  std::mt19937 random(11);
  std::uniform_real_distribution<double> draw(-4.5, -1.5);
  const auto structures = enumerateStructures(3, 6, 0);
  int same = 0, different = 0;
  for (std::size_t n = 0; n < structures.size(); n += 97) {
    const Kinematics kin(structures[n]);
    const int elements = static_cast<int>(kin.elements().size());
    std::vector<ModeRatio> modes;
    for (int a = 0; a < elements; ++a)
      for (int b = a + 1; b < elements; ++b) {
        const int pair[] = {a, b};
        const ModeRatio m = kin.mode(pair, 2);
        if (m.proper) modes.push_back(m);
      }
    double k[3][3];
    for (auto& point : k)
      for (double& v : point) v = draw(random);
    auto at = [&](const ModeRatio& m, int p) { return evaluate(m.num, 3, k[p]) / evaluate(m.den, 3, k[p]); };
    for (std::size_t a = 0; a < modes.size(); ++a)
      for (std::size_t b = a + 1; b < modes.size(); ++b) {
        bool agree = true;
        for (int p = 0; p < 3; ++p) agree &= std::abs(at(modes[a], p) - at(modes[b], p)) <= 1e-9 * (1 + std::abs(at(modes[a], p)));
        ASSERT_EQ(sameRatio(modes[a], modes[b], 3), agree) << "structure " << n;
        ASSERT_EQ(sameRatio(modes[b], modes[a], 3), agree);
        (agree ? same : different) += 1;
      }
  }
  EXPECT_GT(same, 100);
  EXPECT_GT(different, 1000);
}
