// The k of every set for one assignment of gears to modes: a branch and bound over the
// k box that drops every box in which some gear's ratio range misses its tolerance
// band, and Levenberg-Marquardt fits (least squares on the relative ratio errors) from
// the centres of the boxes that remain, several starts in all.
#pragma once

#include <vector>

#include "topology/kinematics.h"

namespace topology {

struct FitProblem {
  int sets = 0;
  std::vector<const ModeRatio*> gears;
  std::vector<double> targets;
  double tolerance = 0;
  Box box;
};

// Rejected: every box was dropped, so no k in the box gives every gear within
// tolerance. Undecided: boxes were left at the smallest size (or the node limit) with
// no fit within tolerance found in them.
enum class FitVerdict { Rejected, Found, Undecided };

struct FitOutcome {
  FitVerdict verdict = FitVerdict::Rejected;
  std::vector<double> k;  // with Found: the fit (the best one found otherwise)
  double maxError = 0;
  bool fitted = false;  // a Levenberg-Marquardt fit was run
};

// The largest relative ratio error of the gears at k (infinite at a pole).
double maxRelativeError(const FitProblem& problem, const double* k);

// The search starts from `boxes` (parts of problem.box that no gear excludes).
FitOutcome fitAssignment(const FitProblem& problem, const std::vector<Box>& boxes);

}  // namespace topology
