// Gauss elimination over the caller's work areas, and the speed and torque systems of
// one operating mode written down from the mechanism table.
//
// The sizes of a system (its order, and every element number and row it is written
// with) are checked once when it is set up; the elimination then runs on the plain
// storage, column-major with leading dimension n, in the same order of operations.
#include "analysis/solver.h"

#include <cmath>

namespace analysis {

namespace {

void checkOrder(int n) {
  if (n < 1 || n > MAX_UNKNOWNS) capacityFault(n, MAX_UNKNOWNS);
}

void checkIndex(int i, int n) {
  if (i < 1 || i > n) capacityFault(i, n);
}

// The mechanism rows (or columns), the engaged rows and the last one all within 1..n,
// and every element named within 1..n.
void checkModeSystem(std::int16_t n, const MechanismMembers& members, std::int16_t mechanismCount,
                     std::int16_t engagedCount, OneBasedView<const std::int16_t> engaged) {
  checkOrder(n);
  if (mechanismCount < 0 || mechanismCount > MAX_SLOTS) capacityFault(mechanismCount, MAX_SLOTS);
  if (engagedCount < 0) capacityFault(engagedCount, n);
  checkIndex(mechanismCount + engagedCount, n);
  for (int p = 1; p <= mechanismCount; ++p)
    for (int j = 1; j <= 3; ++j) checkIndex(members[p][j], n);
  for (int e = 1; e <= engagedCount; ++e) checkIndex(engaged[e], n);
}

// Entry (i, j), both from 1, of the checked system of order n.
struct Plain {
  float* a;
  int n;
  float& operator()(int i, int j) const { return a[(i - 1) + n * (j - 1)]; }
};

}  // namespace

std::int16_t solveLinearSystem(SolverMatrix& matrix, SolverVector& vector, std::int16_t order) {
  checkOrder(order);
  const int n = order;
  const Plain at{matrix.data(), n};
  float* const b = vector.data() - 1;  // b[1..n]
  for (int j = 1; j <= n; ++j) {
    float pivot = 0.0f;
    int pivotRow = j;
    for (int i = j; i <= n; ++i) {
      if (std::fabs(at(i, j)) > std::fabs(pivot)) {
        pivot = at(i, j);
        pivotRow = i;
      }
    }
    // Absolute bound on purpose: the systems hold coefficients of order 1.
    if (std::fabs(pivot) - PIVOT_TOLERANCE <= 0.0f) return 1;
    for (int c = j; c <= n; ++c) {
      float moved = at(pivotRow, c);
      at(pivotRow, c) = at(j, c);
      at(j, c) = moved / pivot;
    }
    float moved = b[pivotRow];
    b[pivotRow] = b[j];
    b[j] = moved / pivot;
    // Column by column, so the innermost loop runs down one contiguous column; every
    // entry still gets a(i, c) - a(i, j) * a(j, c), none of which this step changes.
    const float* const pivotColumn = &at(1, j);
    for (int c = j + 1; c <= n; ++c) {
      float* const column = &at(1, c);
      const float rowValue = column[j - 1];
      for (int i = j; i < n; ++i) column[i] = column[i] - pivotColumn[i] * rowValue;
    }
    for (int i = j + 1; i <= n; ++i) b[i] = b[i] - b[j] * at(i, j);
  }
  for (int j = 1; j <= n - 1; ++j) {
    int r = n - j;
    for (int q = n; q >= n - j + 1; --q) b[r] = b[r] - at(r, q) * b[q];
  }
  return 0;
}

std::int16_t solveModeSpeeds(std::int16_t n, std::int16_t inputElement,
                             const MechanismMembers& members, std::int16_t mechanismCount,
                             std::int16_t engagedCount, OneBasedView<const std::int16_t> engaged,
                             OneBasedView<const float> k, SolverMatrix& a, SolverVector& b) {
  checkModeSystem(n, members, mechanismCount, engagedCount, engaged);
  checkIndex(inputElement, n);
  const Plain at{a.data(), n};
  for (int i = 0; i < n; ++i) b.data()[i] = 0.0f;
  for (int i = 0; i < n * n; ++i) a.data()[i] = 0.0f;
  for (int p = 1; p <= mechanismCount; ++p) {
    const float kp = k[p];
    at(p, members[p][1]) = -1.0f;
    at(p, members[p][2]) = kp;
    at(p, members[p][3]) = kp == 1.0f ? 1.0f : 1.0f - kp;
  }
  for (int e = 1; e <= engagedCount; ++e) at(mechanismCount + e, engaged[e]) = 1.0f;
  at(n, inputElement) = 1.0f;
  b[n] = 1.0f;
  return solveLinearSystem(a, b, n);
}

std::int16_t solveModeTorques(std::int16_t n, std::int16_t elementA, std::int16_t elementB,
                              const MechanismMembers& members, std::int16_t mechanismCount,
                              std::int16_t engagedCount, OneBasedView<const std::int16_t> engaged,
                              OneBasedView<const float> k, SolverMatrix& a, SolverVector& b,
                              std::int16_t& direction) {
  checkModeSystem(n, members, mechanismCount, engagedCount, engaged);
  checkIndex(elementA, n);
  checkIndex(elementB, n);
  for (int i = 0; i < n; ++i) b.data()[i] = 0.0f;
  // A load on a held element is carried by its own brake or clutch alone.
  for (int e = 1; e <= engagedCount; ++e) {
    if (engaged[e] == elementB) {
      b[mechanismCount + e] = -1.0f;
      return 0;
    }
  }
  const Plain at{a.data(), n};
  for (int i = 0; i < n * n; ++i) a.data()[i] = 0.0f;
  for (int p = 1; p <= mechanismCount; ++p) {
    const float kp = k[p];
    at(members[p][1], p) = 1.0f;
    at(members[p][2], p) = -kp;
    at(members[p][3], p) = kp == 1.0f ? -1.0f : kp - 1.0f;
  }
  for (int e = 1; e <= engagedCount; ++e) at(engaged[e], mechanismCount + e) = -1.0f;
  if (direction <= 0) {
    at(elementA, n) = 1.0f;
    b[elementB] = 1.0f;
  } else {
    at(elementB, n) = 1.0f;
    b[elementA] = 1.0f;
  }
  direction = solveLinearSystem(a, b, n);
  return direction;
}

}  // namespace analysis
