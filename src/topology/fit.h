// The k of every set for one topology: a branch and bound over the k box shared by all
// the ways its gears may be given to its modes (the assignments). A box is dropped once
// no assignment has every gear's ratio range meeting its tolerance band there; a
// Levenberg-Marquardt fit (least squares on the relative ratio errors) is run from the
// narrow boxes that remain, for the assignment that does best at the box's centre.
// Searching the assignments together matters: a topology often has thousands of them,
// and most share the boxes that rule them out.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "topology/kinematics.h"

namespace topology {

struct TopologyProblem {
  int sets = 0;
  Box box;                                    // the whole k box
  double tolerance = 0;
  std::vector<double> targets;                // per gear
  std::vector<const ModeRatio*> modes;        // the modes some gear may take
  std::vector<std::vector<int>> assignments;  // [assignment][gear]: index into modes
  // Where the search begins: parts of the box, each with the assignments that may hold
  // there (indices into assignments).
  struct Start {
    Box box;
    std::vector<int> assignments;
  };
  std::vector<Start> starts;
};

// Rejected: every box was dropped, so no k in the box gives every gear of any assignment
// within tolerance. Undecided: boxes were left at the smallest size (or at the node
// limit) with no fit within tolerance found.
enum class FitVerdict { Rejected, Found, Undecided };

struct FitOutcome {
  FitVerdict verdict = FitVerdict::Rejected;
  int assignment = -1;    // with Found: the assignment of the best fit
  std::vector<double> k;  // with Found: its k
  double maxError = std::numeric_limits<double>::infinity();
  std::int64_t fittedAssignments = 0;  // assignments a Levenberg-Marquardt fit was run on
  std::int64_t provedEmpty = 0;        // without a fit: assignments no box could hold
};

// Once a fit within tolerance is found, the search goes on (for a bounded number of
// boxes) with the tolerance tightened to its error, for a better one.
FitOutcome fitTopology(const TopologyProblem& problem);

}  // namespace topology
