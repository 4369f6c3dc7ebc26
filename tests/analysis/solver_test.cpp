// The solver on hand-made systems and on the single sun-ring-carrier mechanism, and the
// counters and sorts that the other subsystems lean on.
#include "analysis/solver.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/sequences.h"

using namespace scheme;
using namespace analysis;

namespace {

// Loads a row-major n x n matrix into the column-major work area.
void load(SolverMatrix& a, SolverVector& b, int n, std::vector<float> rows, std::vector<float> rhs) {
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) matrixEntry(a, n, i, j) = rows[(i - 1) * n + (j - 1)];
    b[i] = rhs[i - 1];
  }
}

TEST(SolveLinearSystem, OneByOneDividesOnce) {
  SolverMatrix a{};
  SolverVector b{};
  load(a, b, 1, {4.0f}, {3.0f});
  EXPECT_EQ(solveLinearSystem(a, b, 1), 0);
  EXPECT_EQ(b[1], 0.75f);
}

TEST(SolveLinearSystem, UsesLeadingDimensionN) {
  SolverMatrix a{};
  SolverVector b{};
  a.fill(99.0f);  // places beyond n * n must not matter
  load(a, b, 2, {2.0f, 1.0f, 1.0f, 3.0f}, {5.0f, 10.0f});
  EXPECT_EQ(solveLinearSystem(a, b, 2), 0);
  EXPECT_FLOAT_EQ(b[1], 1.0f);
  EXPECT_FLOAT_EQ(b[2], 3.0f);
  EXPECT_EQ(a[5], 99.0f);
}

TEST(SolveLinearSystem, EqualMagnitudesKeepTheUpperRow) {
  // Rows (-2, 1) and (2, 3): the upper row is the pivot, so it is divided in place
  // (becomes (1, -0.5)) and the lower one is reduced against it.
  SolverMatrix a{};
  SolverVector b{};
  load(a, b, 2, {-2.0f, 1.0f, 2.0f, 3.0f}, {0.0f, 8.0f});
  EXPECT_EQ(solveLinearSystem(a, b, 2), 0);
  EXPECT_EQ(matrixEntry(a, 2, 1, 2), -0.5f);
  EXPECT_EQ(matrixEntry(a, 2, 2, 1), 2.0f);  // the multiplier stays in place
  EXPECT_FLOAT_EQ(b[1], 1.0f);
  EXPECT_FLOAT_EQ(b[2], 2.0f);
}

TEST(SolveLinearSystem, PivotToleranceIsAbsoluteAndInclusive) {
  struct Case {
    float pivot;
    int singular;
  } cases[] = {{1.0E-6f, 1}, {-1.0E-6f, 1}, {1.1E-6f, 0}, {0.0f, 1}};
  for (auto c : cases) {
    SolverMatrix a{};
    SolverVector b{};
    load(a, b, 2, {1.0f, 0.0f, 0.0f, c.pivot}, {1.0f, 1.0f});
    EXPECT_EQ(solveLinearSystem(a, b, 2), c.singular) << c.pivot;
  }
}

// Sun O (element 1), ring a (element 3) braked, carrier X (element 2), k = -2.
struct SingleMechanism : ::testing::Test {
  MechanismMembers members{};
  OneBased<float, MAX_SLOTS> k{};
  OneBased<std::int16_t, 4> engaged{};
  SolverMatrix a{};
  SolverVector b{};
  void SetUp() override {
    members[1][1] = 1;
    members[1][2] = 3;
    members[1][3] = 2;
    k[1] = -2.0f;
    engaged[1] = 3;
  }
};

TEST_F(SingleMechanism, SpeedsGiveRatioThree) {
  ASSERT_EQ(solveModeSpeeds(3, 1, members, 1, 1, engaged, k, a, b), 0);
  EXPECT_FLOAT_EQ(b[1], 1.0f);
  EXPECT_FLOAT_EQ(b[2], 1.0f / 3.0f);
  EXPECT_FLOAT_EQ(b[3], 0.0f);
}

TEST_F(SingleMechanism, TorquesWithUnitLoadOnInput) {
  std::int16_t direction = 1;
  ASSERT_EQ(solveModeTorques(3, 1, 2, members, 1, 1, engaged, k, a, b, direction), 0);
  EXPECT_EQ(direction, 0);
  EXPECT_FLOAT_EQ(b[1], 1.0f);  // torque factor
  EXPECT_FLOAT_EQ(b[2], 2.0f);  // ring reaction
  EXPECT_FLOAT_EQ(b[3], 3.0f);  // torque on X = the ratio
}

TEST_F(SingleMechanism, TorqueOnHeldOutputGoesToItsBrake) {
  engaged[1] = 2;
  b.fill(7.0f);
  std::int16_t direction = 5;
  EXPECT_EQ(solveModeTorques(3, 1, 2, members, 1, 1, engaged, k, a, b, direction), 0);
  EXPECT_EQ(direction, 5);
  EXPECT_EQ(b[1], 0.0f);
  EXPECT_EQ(b[2], -1.0f);
  EXPECT_EQ(b[3], 0.0f);
}

// Clutch mechanism O, X, clutch element 3 with k = 1.0 exactly. With 1 - k or k - 1 as
// the clutch coefficient the slip would drop out and both systems would be singular.
TEST(SolveModeEquations, ClutchCoefficientsAreNeverZero) {
  MechanismMembers members{};
  members[1][1] = 1;
  members[1][2] = 2;
  members[1][3] = 3;
  OneBased<float, MAX_SLOTS> k{};
  k[1] = 1.0f;
  OneBased<std::int16_t, 4> engaged{};
  engaged[1] = 2;  // X held: the slip equals the input speed
  SolverMatrix a{};
  SolverVector b{};
  ASSERT_EQ(solveModeSpeeds(3, 1, members, 1, 1, engaged, k, a, b), 0);
  EXPECT_EQ(b[3], 1.0f);
  // Unit load on O, unknown torque on the clutch element: column (1, -1, -1).
  std::int16_t direction = 1;
  ASSERT_EQ(solveModeTorques(3, 1, 3, members, 1, 1, engaged, k, a, b, direction), 0);
  EXPECT_EQ(b[1], 1.0f);
  EXPECT_EQ(b[2], -1.0f);
  EXPECT_EQ(b[3], 1.0f);
}

}  // namespace
