// Tooth numbers for a set's k: the sun and ring nearest to k = -ring / sun whose
// planets fit between them (ring = sun + 2 planet), that can be assembled with p
// planets equally spaced ((sun + ring) divisible by p) and whose neighbouring planets
// clear each other. A small search of its own, not lobu's dialogue.
#pragma once

namespace topology {

struct TeethPair {
  int sun = 0;
  int ring = 0;
  bool found() const { return sun > 0; }
  double k() const { return -static_cast<double>(ring) / sun; }
};

inline constexpr int MIN_TEETH = 14;
inline constexpr int MAX_SUN_TEETH = 90;

// The pair nearest to k within [kMin, kMax], ties to the fewer teeth; none when no pair
// lies in the box.
TeethPair nearestTeeth(double k, int planets, double kMin, double kMax);

}  // namespace topology
