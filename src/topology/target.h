// What a topology search looks for: the gear ratios a vehicle needs and the size of the
// gearbox that may give them. A plain value; the batch floor reads it from a file.
#pragma once

#include <vector>

namespace topology {

struct Range {
  int min = 0;
  int max = 0;
};

struct Target {
  std::vector<double> forward;  // in order, first gear first (positive)
  std::vector<double> reverse;  // negative
  // The largest relative error |ratio - target| / |target| of any gear.
  double tolerance = 0.001;
  int planetarySets = 2;
  int shiftElements = 4;
  int engaged = 2;
  Range brakes{0, 8};
  Range freeLinks{0, 1};
  double kMin = -4.5;  // k of every set: ring over sun teeth, the ring negative
  double kMax = -1.5;
  // Each forward gear differs from the next in exactly one engaged element.
  bool singleSwap = true;
  // A requested ratio of exactly 1 is a direct drive: a mode whose ratio is 1 for every
  // k (the whole gearbox turning as one), not a ratio that happens to be 1.
  bool directDrive = true;

  int links() const { return planetarySets + engaged + 1; }
  int gears() const { return static_cast<int>(forward.size() + reverse.size()); }
};

// The reason a target cannot be searched, or empty when it can (sizes outside the
// scheme model, ratios of the wrong sign, an empty k box...).
const char* targetFault(const Target& target);

}  // namespace topology
