// Nearest tooth numbers by a plain scan of the sun's teeth.
#include "topology/teeth.h"

#include <cmath>
#include <numbers>

namespace topology {

TeethPair nearestTeeth(double k, int planets, double kMin, double kMax) {
  TeethPair best;
  double bestGap = INFINITY;
  const double spacing = std::sin(std::numbers::pi / planets);
  for (int sun = MIN_TEETH; sun <= MAX_SUN_TEETH; ++sun) {
    const int target = static_cast<int>(std::lround(-k * sun));
    for (int ring = target - 2; ring <= target + 2; ++ring) {
      if ((ring - sun) % 2 != 0 || (sun + ring) % planets != 0) continue;
      const int planet = (ring - sun) / 2;
      if (planet < MIN_TEETH) continue;
      // Tip circles of neighbouring planets (module 1, addendum 1) must not touch.
      if ((sun + planet) * spacing <= planet + 2) continue;
      const double kk = -static_cast<double>(ring) / sun;
      if (kk < kMin || kk > kMax) continue;
      const double gap = std::abs(kk - k);
      if (gap < bestGap - 1e-12) bestGap = gap, best = {sun, ring};
    }
  }
  return best;
}

}  // namespace topology
