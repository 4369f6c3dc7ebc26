// Interval bounds on the sun-planet checks of one pair over a range of shifts: the search
// hands in a run of shifts its cheap checks let through, and hears whether every one of
// them would fail the tip thickness or contact ratio checks without ending the shift loop,
// so that the run can step past them without the pressure-angle solves.
#pragma once

namespace lobu {

// What the sun-planet checks of one sun and planet depend on, as the search holds it.
struct PairGeometry {
  double M, HA, AKX;
  double z1, z4;
  double a;  // M (z1 + z4) / 2, the centre distance without shift
  double alpha, tanA, invA, cosA;
  double smin, emin;
  double cosLimit;
  double pi;  // pi as the search takes it
};

// True only when every shift x1 in [lo, hi] (0 <= lo <= hi) provably ends in the shift
// loop's "try the next shift": a tip circle stays strictly between the base circle and
// the cosine limit, and the sun's tip, the planet's tip or the contact ratio falls short,
// in the single-precision arithmetic of the search. False says nothing.
bool shiftsAllFail(const PairGeometry& g, double lo, double hi);

// The ring mesh of a variant with ring z2: the planet-ring shift x2 = xd + x4 must stay at
// 3 or below, x4 = AKX x1 >= 0, so xd <= 3, which bounds the centre distance aw from
// above; and aw grows with the sun's shift x1. So only shifts up to `x1max` can give a
// variant (infinity: no bound known). `none` says that no shift at all can, and that it
// stays so for every larger planet up to z2 - 8 with this sun and ring.
struct StorableShifts {
  double x1max;
  bool none;
};
// cos(b*) of that bound for the planet-ring tooth difference u = z2 - z4 (NaN where it
// gives none); it depends on the rack alone, so the search keeps it per u.
double ringAngleCos(const PairGeometry& g, double u);
StorableShifts storableShifts(const PairGeometry& g, double z2, double cosB);

}  // namespace lobu
