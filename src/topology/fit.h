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

enum class FitVerdict { Rejected, Found, Missed, Undecided };

struct FitOutcome {
  FitVerdict verdict = FitVerdict::Rejected;
  std::vector<double> k;  // with Found: the fit (the best one found otherwise)
  double maxError = 0;
};

// The largest relative ratio error of the gears at k (infinite at a pole).
double maxRelativeError(const FitProblem& problem, const double* k);

FitOutcome fitAssignment(const FitProblem& problem);

}  // namespace topology
