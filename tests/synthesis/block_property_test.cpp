// The four mechanisms of a block describe one kinematics: for random given mechanisms,
// with the speeds of two links fixed, every pair of the four mechanisms that determines
// the other two speeds gives the speeds the two given mechanisms give.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <random>

#include "synthesis/two_dof_block.h"

namespace {

using namespace synthesis;

struct Mechanism {
  std::array<char, 3> members;  // I link, II link, carrier
  float k;
};

// The coefficients of w(I) - k w(II) - (1 - k) w(C) = 0 for each link.
std::map<char, double> relation(const Mechanism& m) {
  return {{m.members[0], 1.0}, {m.members[1], -m.k}, {m.members[2], -(1.0 - m.k)}};
}

// The speed of `unknown` from the relation and the other two speeds.
double solveFor(const Mechanism& m, char unknown, const std::map<char, double>& w) {
  double rest = 0.0, own = 0.0;
  for (const auto& [link, c] : relation(m)) {
    if (link == unknown) own = c;
    else rest += c * w.at(link);
  }
  return -rest / own;
}

TEST(TwoDofBlockProperty, AllFourMechanismsDescribeTheSameBlock) {
  std::mt19937 random(20261222);
  std::uniform_real_distribution<float> anyK(-6.0f, 6.0f), speed(-2.0f, 2.0f);
  int blocks = 0, pairsChecked = 0;
  for (int trial = 0; trial < 400; ++trial) {
    std::array<char, 4> links = {'p', 'q', 'r', 's'};  // own 1, own 2, shared, shared
    std::array<char, 3> m1 = {links[0], links[2], links[3]}, m2 = {links[1], links[2], links[3]};
    std::shuffle(m1.begin(), m1.end(), random);
    std::shuffle(m2.begin(), m2.end(), random);
    float k1 = anyK(random), k2 = anyK(random);
    if (std::fabs(k1) < 0.05f || std::fabs(k1 - 1) < 0.05f || std::fabs(k2) < 0.05f || std::fabs(k2 - 1) < 0.05f)
      continue;
    BlockGrid grid;
    for (int m = 1; m <= 3; ++m) {
      grid.gridLetters[1][m] = m1[static_cast<std::size_t>(m - 1)];
      grid.gridLetters[2][m] = m2[static_cast<std::size_t>(m - 1)];
    }
    grid.currentParameters = {{k1, k2}};
    TwoDofBlockSet set = initialTwoDofBlockSet();
    if (!calculateTwoDofBlock(grid, set).calculated) continue;  // own links turning together
    ++blocks;

    // The speeds fixed by the given mechanisms, in double precision.
    std::map<char, double> w = {{links[2], speed(random)}, {links[3], speed(random)}};
    w[links[0]] = solveFor({m1, k1}, links[0], w);
    w[links[1]] = solveFor({m2, k2}, links[1], w);

    std::array<Mechanism, 4> block;
    for (int i = 1; i <= 4; ++i) {
      const auto& l = set.blockLetters[i];
      block[static_cast<std::size_t>(i - 1)] = {{l[1], l[2], l[3]}, set.blockParameters[i]};
      EXPECT_LE(set.blockParameters[i], -1.0f);
    }
    const double scale = 1.0 + std::max({std::fabs(w[links[0]]), std::fabs(w[links[1]]), 2.0});
    for (std::size_t x = 0; x < 4; ++x)
      for (std::size_t y = x + 1; y < 4; ++y) {
        // Links x and y known; the other two solved from each pair of mechanisms.
        std::array<char, 2> unknown{};
        for (std::size_t z = 0, n = 0; z < 4; ++z)
          if (z != x && z != y) unknown[n++] = links[z];
        for (std::size_t a = 0; a < 4; ++a)
          for (std::size_t b = a + 1; b < 4; ++b) {
            auto ra = relation(block[a]), rb = relation(block[b]);
            auto coef = [](std::map<char, double>& r, char c) { return r.count(c) ? static_cast<float>(r[c]) : 0.0f; };
            const float a11 = coef(ra, unknown[0]), a12 = coef(ra, unknown[1]);
            const float a21 = coef(rb, unknown[0]), a22 = coef(rb, unknown[1]);
            float r1 = 0.0f, r2 = 0.0f;
            for (char known : {links[x], links[y]}) {
              r1 -= coef(ra, known) * static_cast<float>(w[known]);
              r2 -= coef(rb, known) * static_cast<float>(w[known]);
            }
            const float det = a11 * a22 - a12 * a21;
            const float size = std::fabs(a11 * a22) + std::fabs(a12 * a21);
            if (std::fabs(det) < 0.05f * size || size == 0.0f) continue;  // this pair leaves them open
            const float u0 = (r1 * a22 - a12 * r2) / det, u1 = (a11 * r2 - r1 * a21) / det;
            EXPECT_NEAR(u0, w[unknown[0]], 2e-4 * scale) << "trial " << trial;
            EXPECT_NEAR(u1, w[unknown[1]], 2e-4 * scale) << "trial " << trial;
            ++pairsChecked;
          }
      }
  }
  EXPECT_GT(blocks, 200);
  EXPECT_GT(pairsChecked, 4000);
}

}  // namespace
