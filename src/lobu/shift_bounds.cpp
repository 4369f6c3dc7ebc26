// Interval bounds on the sun-planet checks over a range of shifts. Each quantity of the
// shift loop is monotone in the shift x1 (or a sum of monotone parts), so its value over
// [lo, hi] lies between its values at the ends; the bounds are worked out in double
// precision and then widened by far more than the single-precision rounding of the
// search and the tolerance of its pressure-angle solve can move them.
#include "lobu/shift_bounds.h"

#include <cmath>
#include <limits>

namespace lobu {

namespace {

// Relative and absolute room added for the single-precision rounding of a few
// operations; a float has 2^-24 (6e-8) relative, so this is some 16 roundings.
constexpr double REL = 1.0e-6;

double involute(double a) { return std::tan(a) - a; }

// The root of tan(a) - a = w on (0, 1.4], by Newton's method from cbrt(3w), which lies
// above it since tan(a) - a >= a^3 / 3; on this convex branch the steps then fall
// monotonically to the root. Above 1.4 it hands back 1.4, which no caller accepts.
double involuteRoot(double w) {
  if (!(w > 0.0)) return 0.0;
  if (w >= involute(1.4)) return 1.4;
  double a = std::fmin(std::cbrt(3.0 * w), 1.4);
  for (int i = 0; i < 100; ++i) {
    const double t = std::tan(a);
    const double step = (t - a - w) / (t * t);
    a -= step;
    if (!(step > 1.0e-15)) break;
  }
  return a;
}

struct Range {
  double lo, hi;
};

// The tip circle radius ra = M z / 2 + M HA - M s + (aw - a), s the gear's own shift
// term over the range, widened for the rounding of dy and ra in the search.
Range tipRadius(const PairGeometry& g, double z, Range s, Range aw, double shiftScale) {
  const double base = g.M * z / 2.0 + g.M * g.HA;
  const double tol = 3.0 * REL * (g.M * (g.HA + 3.0 * shiftScale + 3.0) + 3.0 * aw.hi + g.M * z);
  return {base - g.M * s.hi + (aw.lo - g.a) - tol, base - g.M * s.lo + (aw.hi - g.a) + tol};
}

// The cosine c = M z cos(alpha) / (2 ra) of a tip circle, and whether it lies strictly
// inside (0, cosLimit) over the whole range with room for rounding.
bool tipCosine(const PairGeometry& g, double z, Range ra, Range& c) {
  if (!(ra.lo > 0.0)) return false;
  const double top = g.M * z * g.cosA / 2.0;
  c = {top / ra.hi * (1.0 - REL), top / ra.lo * (1.0 + REL)};
  return c.lo > 2.0e-3 && c.hi < g.cosLimit - REL;
}

// Bounds of tan(aa) - aa and of tan(aa), aa = acos(c), over c in [c.lo, c.hi], with the
// rounding of acos, tan and their difference.
struct TipAngle {
  Range inv, tan;
};
TipAngle tipAngle(Range c) {
  const double aaLo = std::acos(c.hi) - REL, aaHi = std::acos(c.lo) + REL;
  const double tanLo = std::tan(aaLo) * (1.0 - REL), tanHi = std::tan(aaHi) * (1.0 + REL);
  return {{involute(aaLo) - REL * tanHi - 1.0e-7, involute(aaHi) + REL * tanHi + 1.0e-7}, {tanLo, tanHi}};
}

// The working pressure angle of the search over the range, from the exact roots `root`
// of the targets w at its ends: widened for the rounding of w, by the solve's stopping
// step (at most 1e-5, the error of a Newton step on this convex function being at most
// its step times tan^2 of the ends' ratio) and by the rounding of that step. Only angles
// in [0.15, 1.2] are taken, where the solve is known to settle on this branch from its
// restarts.
double target(const PairGeometry& g, double x1) {
  return 2.0 * (1.0 + g.AKX) * g.tanA / (g.z1 + g.z4) * x1 + g.invA;
}
bool workingAngle(const PairGeometry& g, Range x, Range root, Range& alw) {
  const double wLo = target(g, x.lo), wHi = target(g, x.hi);
  if (!(wLo >= 1.0e-4 && root.lo >= 0.15 && root.hi <= 1.2)) return false;
  const double tLo = std::tan(root.lo), tHi = std::tan(root.hi);
  // d root / dw = 1 / tan^2(root), for w off by REL relative and 1e-9
  const double wSlack = 1.01 * (REL * wHi + 1.0e-9) / (tLo * tLo);
  const double ratio = (tHi * tHi) / (tLo * tLo);
  const double step = 1.0e-5 + 4.0e-7 * (tHi + wHi + root.hi + 1.0) / (tLo * tLo);
  const double eps = 1.1 * step * ratio * 1.01 + wSlack + 1.0e-7;
  alw = {root.lo - eps, root.hi + eps};
  return alw.lo > 0.1 && alw.hi < 1.25;
}

Range operator+(Range a, Range b) { return {a.lo + b.lo, a.hi + b.hi}; }
Range operator-(Range a, Range b) { return {a.lo - b.hi, a.hi - b.lo}; }
Range operator*(Range a, Range b) {
  const double p[] = {a.lo * b.lo, a.lo * b.hi, a.hi * b.lo, a.hi * b.hi};
  return {std::fmin(std::fmin(p[0], p[1]), std::fmin(p[2], p[3])), std::fmax(std::fmax(p[0], p[1]), std::fmax(p[2], p[3]))};
}
Range operator*(double k, Range a) { return Range{k, k} * a; }
Range inverse(Range a) { return {1.0 / a.hi, 1.0 / a.lo}; }  // a > 0
Range widened(Range a) {
  const double m = REL * (std::fabs(a.lo) + std::fabs(a.hi)) + 1.0e-12;
  return {a.lo - m, a.hi + m};
}

// sin(aa) cos(aa) = c sqrt(1 - c^2) over c in (0, 1): one peak, at c^2 = 1/2.
Range sinCos(Range c) {
  auto f = [](double v) { return v * std::sqrt(1.0 - v * v); };
  const double peak = std::sqrt(0.5);
  const double hi = c.lo <= peak && peak <= c.hi ? 0.5 : std::fmax(f(c.lo), f(c.hi));
  return widened({std::fmin(f(c.lo), f(c.hi)), hi});
}

// Everything the checks see over a range of shifts x1, as intervals.
struct Checks {
  Range x1, x4, alw, aw, ra1, ra4, c1, c4;
  TipAngle t1, t4;
  Range h1, h4;  // the brackets of the tip thicknesses: sa = 2 ra h
  Range e14;
};

bool bound(const PairGeometry& g, Range x1, Range root, Checks& k) {
  k.x1 = x1;
  k.x4 = {g.AKX * x1.lo, g.AKX * x1.hi};
  if (!workingAngle(g, x1, root, k.alw)) return false;
  k.aw = {g.a * g.cosA / std::cos(k.alw.lo) * (1.0 - REL), g.a * g.cosA / std::cos(k.alw.hi) * (1.0 + REL)};
  const double shiftScale = (1.0 + g.AKX) * x1.hi;
  // ra1 = M z1 / 2 + M (HA - x4) + aw - a; ra4 = M z4 / 2 + M (HA - x1) + aw - a.
  k.ra1 = tipRadius(g, g.z1, k.x4, k.aw, shiftScale);
  k.ra4 = tipRadius(g, g.z4, k.x1, k.aw, shiftScale);
  if (!tipCosine(g, g.z1, k.ra1, k.c1) || !tipCosine(g, g.z4, k.ra4, k.c4)) return false;
  k.t1 = tipAngle(k.c1);
  k.t4 = tipAngle(k.c4);
  auto arc = [&g](double z, Range x) {
    return widened({(g.pi / 2.0 + 2.0 * x.lo * g.tanA) / z + g.invA, (g.pi / 2.0 + 2.0 * x.hi * g.tanA) / z + g.invA});
  };
  k.h1 = widened(arc(g.z1, k.x1) - k.t1.inv);
  k.h4 = widened(arc(g.z4, k.x4) - k.t4.inv);
  const Range tanAlw{std::tan(k.alw.lo) * (1.0 - REL), std::tan(k.alw.hi) * (1.0 + REL)};
  const double size = g.z1 * k.t1.tan.hi + (g.z1 + g.z4) * tanAlw.hi + g.z4 * k.t4.tan.hi;
  const Range sum = g.z1 * k.t1.tan - (g.z1 + g.z4) * tanAlw + g.z4 * k.t4.tan;
  k.e14 = {(sum.lo - 2.0 * REL * size) / (2.0 * g.pi), (sum.hi + 2.0 * REL * size) / (2.0 * g.pi)};
  return true;
}

// Bounds of the derivatives in x1 of h1, h4 and e14 over the range (exact arithmetic):
// w' = 2 (1 + AKX) tan(alpha) / (z1 + z4), alw' = w' / tan^2(alw), aw' = aw tan(alw) alw',
// ra1' = aw' - M AKX, ra4' = aw' - M, d inv(aa) / d ra = tan(aa) / ra,
// d tan(aa) / d ra = 1 / (ra sin(aa) cos(aa)), d tan(alw) / dx1 = w' / sin^2(alw).
struct Slopes {
  Range h1, h4, e14;
};
Slopes slopes(const PairGeometry& g, const Checks& k) {
  const double w1 = 2.0 * (1.0 + g.AKX) * g.tanA / (g.z1 + g.z4);
  const Range tanAlw = widened({std::tan(k.alw.lo), std::tan(k.alw.hi)});
  const Range sinAlw = widened({std::sin(k.alw.lo), std::sin(k.alw.hi)});
  const Range awSlope = w1 * (k.aw * inverse(tanAlw));
  const Range ra1Slope = awSlope - Range{g.M * g.AKX, g.M * g.AKX};
  const Range ra4Slope = awSlope - Range{g.M, g.M};
  const Range per1 = inverse(k.ra1), per4 = inverse(k.ra4);
  Slopes s;
  s.h1 = widened(Range{2.0 * g.tanA / g.z1, 2.0 * g.tanA / g.z1} - k.t1.tan * per1 * ra1Slope);
  s.h4 = widened(Range{2.0 * g.AKX * g.tanA / g.z4, 2.0 * g.AKX * g.tanA / g.z4} - k.t4.tan * per4 * ra4Slope);
  const Range tan1Slope = ra1Slope * per1 * inverse(sinCos(k.c1));
  const Range tan4Slope = ra4Slope * per4 * inverse(sinCos(k.c4));
  const Range alwTanSlope = w1 * inverse(sinAlw * sinAlw);
  const Range sum = g.z1 * tan1Slope - (g.z1 + g.z4) * alwTanSlope + g.z4 * tan4Slope;
  s.e14 = widened({sum.lo / (2.0 * g.pi), sum.hi / (2.0 * g.pi)});
  return s;
}

// The largest value over [lo, hi] of a quantity with bounds `whole` over the range,
// `atLo` and `atHi` at its ends and slope in `slope` between them; the ends' own widths,
// which are their rounding, are added for the points between.
double largest(Range whole, Range atLo, Range atHi, Range slope, double width) {
  const double up = std::fmax(0.0, slope.hi), down = std::fmax(0.0, -slope.lo);
  const double rounding = (atLo.hi - atLo.lo) + (atHi.hi - atHi.lo);
  return std::fmin(whole.hi, std::fmin(atLo.hi + width * up, atHi.hi + width * down) + rounding);
}

double thicknessHi(Range ra, double h) { return h >= 0.0 ? 2.0 * ra.hi * h * (1.0 + REL) : 2.0 * ra.lo * h * (1.0 - REL); }

}  // namespace

bool shiftsAllFail(const PairGeometry& g, double lo, double hi) {
  if (!(lo >= 0.0 && hi >= lo && g.AKX >= 0.0 && g.M > 0.0 && g.tanA > 0.0 && g.z1 > 0.0 && g.z4 > 0.0))
    return false;
  Checks all{}, atLo{}, atHi{};
  // The whole range keeps both tip circles inside their limits: no shift ends the loop.
  const double rootLo = involuteRoot(target(g, lo)), rootHi = involuteRoot(target(g, hi));
  if (!bound(g, {lo, hi}, {rootLo, rootHi}, all) || !bound(g, {lo, lo}, {rootLo, rootLo}, atLo) ||
      !bound(g, {hi, hi}, {rootHi, rootHi}, atHi))
    return false;
  const Slopes s = slopes(g, all);
  const double width = hi - lo;
  const double sminBelow = g.smin - REL * std::fabs(g.smin);
  if (thicknessHi(all.ra1, largest(all.h1, atLo.h1, atHi.h1, s.h1, width)) < sminBelow) return true;
  if (thicknessHi(all.ra4, largest(all.h4, atLo.h4, atHi.h4, s.h4, width)) < sminBelow) return true;
  return largest(all.e14, atLo.e14, atHi.e14, s.e14, width) < g.emin - REL * std::fabs(g.emin);
}

// A stored variant passed rf2 = aw + ra4 + 0.2 M <= r2max, so c42 = a42 cos(alpha) / aw > 0
// and its angle b = acos(c42) is below pi/2, where inv(b) grows with b. Its x2 <= 3 in
// single precision means the exact xd below 3 + m, m the rounding of the search's xd
// (some 2e-3 at a thousand teeth, less than 1e-5 per tooth of z2 - z4, with room): so
// inv(b) <= inv(alpha) + 2 (3 + m) tan(alpha) / u, u = z2 - z4, b <= b*, and
// aw <= aw* = a42 cos(alpha) / cos(b*). Then cos(alw) >= a cos(alpha) / aw*, alw at
// most eps = 1e-4 (ten times the solve's tolerance) above the exact angle of x1, and
// x1 follows from the target w = inv(alw).
//
// Whether any shift is left depends on R = aw* / a = (u / v) cos(alpha) / cos(b*),
// v = z1 + z4, alone. Along the planets d ln R / dz4 = -1/u - 1/v + 2 (3 + m)
// tan(alpha) / (u^2 tan(b*)) < (6.5 / u - 1) / u, negative once u >= 8 (m < 0.25 +
// 1e-5 u, tan(b*) >= tan(alpha)): where R is too small, it stays too small.
double ringAngleCos(const PairGeometry& g, double u) {
  if (!(u >= 8.0 && g.tanA > 0.0)) return std::numeric_limits<double>::quiet_NaN();
  const double m = 0.25 + 1.0e-5 * u;
  const double b = involuteRoot(g.invA + 2.0 * (3.0 + m) * g.tanA / u);
  return b < 1.4 ? std::cos(b) : std::numeric_limits<double>::quiet_NaN();
}

StorableShifts storableShifts(const PairGeometry& g, double z2, double cosB) {
  constexpr double unknown = std::numeric_limits<double>::infinity();
  const double u = z2 - g.z4, v = g.z1 + g.z4;
  if (!(g.AKX >= 0.0 && g.M > 0.0 && g.alpha >= 0.15 && g.alpha <= 1.2 && u >= 8.0 && cosB > 0.0))
    return {unknown, false};
  const double ratio = (u / v) * g.cosA / cosB * (1.0 + 1.0e-6);
  const double eps = 1.0e-4;
  const double lowest = std::cos(g.alpha - eps);  // cos of the smallest angle a shift >= 0 gives
  const double c = g.cosA / ratio;                // the cos(alw) a variant needs at least
  if (c > lowest * (1.0 + 1.0e-9)) return {-unknown, true};
  if (!(c > 0.0)) return {unknown, false};
  const double alw = std::acos(std::fmin(c, 1.0)) + eps;
  if (!(alw < 1.4)) return {unknown, false};
  const double w = involute(alw) * (1.0 + 1.0e-6);
  const double x1 = (w - g.invA) * v / (2.0 * (1.0 + g.AKX) * g.tanA);
  return {x1 * (1.0 + 1.0e-6) + 1.0e-6, false};
}

}  // namespace lobu
