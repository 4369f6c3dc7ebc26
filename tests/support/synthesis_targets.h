// The synthesis targets the tests and benchmarks search: real gearboxes given by their
// ratios alone, and the classes whose search times are measured. One copy, so that a
// benchmark and a test that name the same gearbox search the same space.
#pragma once

#include "topology/target.h"

namespace test_support {

// Simpson-type three-speed: 2 sets, 4 shift elements, 2 engaged.
inline topology::Target simpsonThreeSpeedTarget() {
  topology::Target t;
  t.forward = {2.48, 1.48, 1.00};
  t.reverse = {-2.09};
  t.tolerance = 0.01;
  t.planetarySets = 2, t.shiftElements = 4, t.engaged = 2;
  return t;
}

// A Ravigneaux four-speed: the long-planet set (large sun a, ring X, carrier c) and the
// short-planet set written as a simple set (small sun b, ring c, carrier X, k = 1 - the
// double-pinion ratio, here -1.4, so the k box reaches -1.3); O reaches b, c and a
// through clutches; a and c have brakes.
inline topology::Target ravigneauxFourSpeedTarget() {
  topology::Target t;
  t.forward = {2.40, 1.467, 1.00, 0.667};
  t.reverse = {-2.00};
  t.tolerance = 0.005;
  t.planetarySets = 2, t.shiftElements = 5, t.engaged = 2;
  t.kMin = -4.5, t.kMax = -1.3;
  return t;
}

// The six-speed class: 3 sets, 5 shift elements, 2 engaged.
inline topology::Target sixSpeedTarget(double tolerance) {
  topology::Target t;
  t.forward = {3.487, 1.864, 1.403, 1.000, 0.752, 0.653};
  t.reverse = {-4.932};
  t.tolerance = tolerance;
  t.planetarySets = 3, t.shiftElements = 5, t.engaged = 2;
  return t;
}

// The eight-speed class: 4 sets, 5 shift elements (1 to 3 of them brakes), 3 engaged.
inline topology::Target eightSpeedTarget() {
  topology::Target t;
  t.forward = {4.70, 3.13, 2.10, 1.67, 1.29, 1.00, 0.84, 0.67};
  t.reverse = {-3.30};
  t.tolerance = 0.01;
  t.planetarySets = 4, t.shiftElements = 5, t.engaged = 3;
  t.brakes = {1, 3};
  return t;
}

// The ten-speed class: 4 sets, 6 shift elements, 4 engaged, one free link allowed.
inline topology::Target tenSpeedTarget() {
  topology::Target t;
  t.forward = {4.70, 2.99, 2.15, 1.77, 1.52, 1.28, 1.00, 0.85, 0.69, 0.64};
  t.reverse = {-4.87};
  t.tolerance = 0.01;
  t.planetarySets = 4, t.shiftElements = 6, t.engaged = 4;
  t.freeLinks = {0, 1};
  return t;
}

}  // namespace test_support
