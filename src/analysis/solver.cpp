// Gauss elimination over the caller's work areas, and the speed and torque systems of
// one operating mode written down from the mechanism table.
#include "analysis/solver.h"

#include <cmath>

std::int16_t solveLinearSystem(SolverMatrix& a, SolverVector& b, std::int16_t n) {
  auto at = [&](int i, int j) -> float& { return matrixEntry(a, n, i, j); };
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
    if (j < n) {
      for (int i = j + 1; i <= n; ++i) {
        for (int c = j + 1; c <= n; ++c) at(i, c) = at(i, c) - at(i, j) * at(j, c);
        b[i] = b[i] - b[j] * at(i, j);
      }
    }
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
  for (int i = 1; i <= n; ++i) b[i] = 0.0f;
  for (int i = 1; i <= n * n; ++i) a[i] = 0.0f;
  for (int p = 1; p <= mechanismCount; ++p) {
    const float kp = k[p];
    matrixEntry(a, n, p, members[p][1]) = -1.0f;
    matrixEntry(a, n, p, members[p][2]) = kp;
    matrixEntry(a, n, p, members[p][3]) = kp == 1.0f ? 1.0f : 1.0f - kp;
  }
  for (int e = 1; e <= engagedCount; ++e) matrixEntry(a, n, mechanismCount + e, engaged[e]) = 1.0f;
  matrixEntry(a, n, n, inputElement) = 1.0f;
  b[n] = 1.0f;
  return solveLinearSystem(a, b, n);
}

std::int16_t solveModeTorques(std::int16_t n, std::int16_t elementA, std::int16_t elementB,
                              const MechanismMembers& members, std::int16_t mechanismCount,
                              std::int16_t engagedCount, OneBasedView<const std::int16_t> engaged,
                              OneBasedView<const float> k, SolverMatrix& a, SolverVector& b,
                              std::int16_t& direction) {
  for (int i = 1; i <= n; ++i) b[i] = 0.0f;
  // A load on a held element is carried by its own brake or clutch alone.
  for (int e = 1; e <= engagedCount; ++e) {
    if (engaged[e] == elementB) {
      b[mechanismCount + e] = -1.0f;
      return 0;
    }
  }
  for (int i = 1; i <= n * n; ++i) a[i] = 0.0f;
  for (int p = 1; p <= mechanismCount; ++p) {
    const float kp = k[p];
    matrixEntry(a, n, members[p][1], p) = 1.0f;
    matrixEntry(a, n, members[p][2], p) = -kp;
    matrixEntry(a, n, members[p][3], p) = kp == 1.0f ? -1.0f : kp - 1.0f;
  }
  for (int e = 1; e <= engagedCount; ++e)
    matrixEntry(a, n, engaged[e], mechanismCount + e) = -1.0f;
  if (direction <= 0) {
    matrixEntry(a, n, elementA, n) = 1.0f;
    b[elementB] = 1.0f;
  } else {
    matrixEntry(a, n, elementB, n) = 1.0f;
    b[elementA] = 1.0f;
  }
  direction = solveLinearSystem(a, b, n);
  return direction;
}
