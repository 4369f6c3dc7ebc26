// Where the power goes in an operating mode: the power at every member of every
// mechanism, the meshing power of each planetary mechanism and the circulating power.
//
// The figures come from the same ideal speed and torque solutions the analysis makes
// (input turning at 1 under a unit torque, so the input power is 1); the analysis works
// out the flow of every mode it analyses once, into its records. A member's torque is
// the one the link exerts on the mechanism, so a member power is positive where power
// flows into the mechanism; the three member powers of a mechanism sum to zero. The
// meshing power T(I)·(w(I) - w(carrier)) is what a mechanism's internal losses act on:
// to first order the mode loses (1 - η) times its size in every planetary mechanism.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/mode_table.h"
#include "analysis/solver.h"
#include "common/one_based.h"
#include "scheme/scheme_model.h"

using namespace scheme;

// A member power above the input power by more than this is circulating power. The
// single-precision solutions carry errors near 1e-6 of the input power; a split flow
// that merely equals the input (a direct path) must not be flagged.

namespace analysis {

struct AnalysisResults;
inline constexpr float CIRCULATION_TOLERANCE = 1.0e-3f;

struct MechanismPower {
  OneBased<float, 3> torque{};  // on the members (I link, II link, carrier or clutch element)
  OneBased<float, 3> speed{};
  OneBased<float, 3> power{};
  bool planetary = false;
  float meshing = 0.0f;  // planetary only: T(I)·(w(I) - w(carrier))
};

struct ModePowerFlow {
  // False for a mode that transmits nothing (output stopped, undefined ratio, a
  // singular system): the other fields are then zero.
  bool transmits = false;
  std::int16_t mechanismCount = 0;
  OneBased<MechanismPower, MAX_SLOTS> mechanisms{};
  float inputPower = 0.0f;   // the member powers at O summed: 1 up to rounding
  float outputPower = 0.0f;  // the member powers at X summed: -1 up to rounding
  float circulating = 0.0f;  // the largest member-power magnitude
  bool circulates = false;   // circulating > 1 + CIRCULATION_TOLERANCE
  // 1 - Σ (1 - η)·|meshing| over the planetary mechanisms.
  float estimatedEfficiency = 0.0f;
};

// The speeds of every element (b(e), e = 1..elementCount) of the mode with the input at
// 1; false when the system is singular.
bool modeSpeeds(const SchemeTopology& topology, const EngagedSet& engaged, SolverVector& speeds);

// The power flow of a mode from its speed solution w and its torque solution t (unit
// torque on O, the output torque unknown), both solved and not singular.
ModePowerFlow powerFlowOf(const SchemeTopology& topology, const SolverVector& w, const SolverVector& t);

// The power flow of the mode with the given engaged elements and the analysis's ratio
// (0.0 or an undefined ratio: nothing is transmitted), both systems solved here.
ModePowerFlow modePowerFlow(const SchemeTopology& topology, const EngagedSet& engaged, float ratio);

// The label of an engaged set as the report writes it, "TbC1" (UTF-8).
std::string engagedLabel(const SchemeTopology& topology, const EngagedSet& engaged);
// One engaged element of it, "Tb" or "C1" (UTF-8).
std::string engagedElementLabel(const SchemeTopology& topology, std::int16_t element);

// The member letters of mechanism p, "s a X" or "O a C1" (UTF-8).
std::string memberLetters(const SchemeTopology& topology, int p, const char* separator = " ");

// The plain text table of `vesk --report --power` (UTF-8 lines, no trailing blanks),
// from the flows in the analysis records.
std::vector<std::string> powerTableLines(const SchemeTopology& topology, const AnalysisResults& results);

}  // namespace analysis
