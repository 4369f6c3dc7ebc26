// The dense single-precision solver behind every speed, torque and reaction of an
// operating mode, and the two routines that write down the speed and the torque-balance
// equations of one mode from the scheme's mechanism table.
//
// Calling convention (see also common/sequences.h):
//   - The caller owns one SolverMatrix and one SolverVector for the whole analysis. A
//     system of order n (n <= MAX_UNKNOWNS) uses the first n * n places of the matrix in
//     column-major order with leading dimension n: entry (i, j) is place i + n * (j - 1),
//     reachable as matrixEntry(a, n, i, j). Both are 1-based and checked; the routines
//     below check the order and the element numbers of a system once, then work on the
//     plain storage.
//   - Element numbers are 1-based (1 = O, 2 = X); `members` is the mechanism table of
//     SchemeTopology (mechanismElements): members[p][1..3] = I link, II link, carrier or
//     clutch element of mechanism p. `engaged` holds engagedCount element numbers, `k`
//     the parameter of each mechanism (exactly 1.0 for a clutch mechanism). Both may be
//     any 1-based array (OneBased converts implicitly to OneBasedView).
//   - The result is the singular flag: 0 = solved, b holds the solution; 1 = a pivot did
//     not exceed PIVOT_TOLERANCE, a and b are partly reduced and meaningless.
//   - All arithmetic is float in the written order; the build switches off contraction
//     into fused multiply-adds so results are the same on every machine.
#pragma once

#include <cstdint>

#include "common/one_based.h"
#include "common/sequences.h"
#include "scheme/scheme_model.h"

using namespace scheme;

namespace analysis {

inline constexpr int MAX_UNKNOWNS = 13;
inline constexpr float PIVOT_TOLERANCE = 1.0E-6f;

using SolverMatrix = OneBased<float, MAX_UNKNOWNS * MAX_UNKNOWNS>;
using SolverVector = OneBased<float, MAX_UNKNOWNS>;
using MechanismMembers = OneBased<OneBased<std::int16_t, 3>, MAX_SLOTS>;

// Entry (i, j) of a system of order n stored with leading dimension n.
inline float& matrixEntry(SolverMatrix& a, int n, int i, int j) { return a[i + n * (j - 1)]; }
inline float matrixEntry(const SolverMatrix& a, int n, int i, int j) { return a[i + n * (j - 1)]; }

// Solves a * x = b in place by Gauss elimination with partial pivoting (on equal
// magnitudes the upper row is kept); on success b holds x.
std::int16_t solveLinearSystem(SolverMatrix& a, SolverVector& b, std::int16_t n);

// Speeds of all n elements for a unit speed of inputElement with the engaged elements
// held: rows 1..mechanismCount the kinematic equations, then one row per engaged
// element, then the input row. On success b(e) is the speed of element e.
std::int16_t solveModeSpeeds(std::int16_t n, std::int16_t inputElement,
                             const MechanismMembers& members, std::int16_t mechanismCount,
                             std::int16_t engagedCount, OneBasedView<const std::int16_t> engaged,
                             OneBasedView<const float> k, SolverMatrix& a, SolverVector& b);

// Torque balance of the same mode. direction <= 0 on entry: unit load on elementB,
// unknown torque on elementA; direction > 0: unit load on elementA, unknown torque on
// elementB. On success b(1..mechanismCount) are the torque factors, the next
// engagedCount places the reactions of the engaged elements, b(n) the unknown torque;
// direction then holds the singular flag, which is also returned.
// When elementB is itself engaged nothing is solved: b is cleared, the reaction of that
// element is -1.0, direction is left as it was and 0 is returned.
std::int16_t solveModeTorques(std::int16_t n, std::int16_t elementA, std::int16_t elementB,
                              const MechanismMembers& members, std::int16_t mechanismCount,
                              std::int16_t engagedCount, OneBasedView<const std::int16_t> engaged,
                              OneBasedView<const float> k, SolverMatrix& a, SolverVector& b,
                              std::int16_t& direction);

}  // namespace analysis
