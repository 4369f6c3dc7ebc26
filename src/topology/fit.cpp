// Branch and bound on the k box, Levenberg-Marquardt from the boxes that survive.
#include "topology/fit.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cmath>
#include <limits>
#include <unsupported/Eigen/LevenbergMarquardt>

namespace topology {
namespace {

// Boxes narrower than this share of the k range get a fit from their centre; boxes
// that survive down to the last share, or past the node limit, leave the assignment
// undecided. The limit is high enough that the classes measured decide every topology
// (a near miss of the tolerance takes a few thousand boxes to rule out).
constexpr double kFitShare = 1.0 / 32;
constexpr double kLastShare = 1.0 / 1024;
constexpr int kNodeLimit = 20000;

enum class Band { Misses, Meets, Holds };

using Corners = std::array<double, MAX_COEFFICIENTS>;

// Whether the ratio's range over a box (its corner values given) may meet the tolerance
// band, or lies in it entirely (then it does so in every part of the box too).
Band band(const Corners& nv, const Corners& dv, int n, double target, double tol) {
  const double lo = target > 0 ? target * (1 - tol) : target * (1 + tol);
  const double hi = target > 0 ? target * (1 + tol) : target * (1 - tol);
  const RatioRange range = rangeFromCorners(nv, dv, n);
  if (!mayLieIn(range, nv, dv, n, lo, hi)) return Band::Misses;
  return range.bounded && range.min >= lo && range.max <= hi ? Band::Holds : Band::Meets;
}

// The corners of one half of a box from the box's own: a multilinear function is
// linear in each k, so its value at the middle of an edge is the mean of the ends.
void halfOf(const Corners& parent, int n, int dim, bool upper, Corners& out) {
  const int bit = 1 << dim;
  for (int mask = 0; mask < (1 << n); ++mask) {
    const bool atHi = mask & bit;
    out[mask] = atHi == upper ? parent[mask] : (parent[mask & ~bit] + parent[mask | bit]) / 2;
  }
}

Poly derivative(const Poly& p, int n, int j) {
  Poly d;
  const int bit = 1 << j;
  for (int mask = 0; mask < (1 << n); ++mask)
    if (!(mask & bit)) d.c[mask] = p.c[mask | bit];
  return d;
}

// Relative errors in the variables u, k = middle + half * sin(u), which keeps every
// step inside the box.
struct Residuals : Eigen::DenseFunctor<double> {
  const FitProblem& p;
  std::vector<std::array<Poly, MAX_SETS>> dnum, dden;
  Residuals(const FitProblem& problem)
      : Eigen::DenseFunctor<double>(problem.sets, std::max<int>(problem.sets, problem.gears.size())),
        p(problem) {}
  // The derivatives are taken when the first fit needs them: most problems are decided
  // by the boxes alone.
  void prepare() {
    if (!dnum.empty()) return;
    for (const ModeRatio* m : p.gears) {
      std::array<Poly, MAX_SETS> a, b;
      for (int j = 0; j < p.sets; ++j) a[j] = derivative(m->num, p.sets, j), b[j] = derivative(m->den, p.sets, j);
      dnum.push_back(a);
      dden.push_back(b);
    }
  }
  void toK(const InputType& u, double* k) const {
    for (int j = 0; j < p.sets; ++j) {
      const double mid = (p.box.lo[j] + p.box.hi[j]) / 2, half = (p.box.hi[j] - p.box.lo[j]) / 2;
      k[j] = mid + half * std::sin(u[j]);
    }
  }
  int operator()(const InputType& u, ValueType& f) const {
    double k[MAX_SETS];
    toK(u, k);
    f.setZero();
    for (std::size_t g = 0; g < p.gears.size(); ++g) {
      const double num = evaluate(p.gears[g]->num, p.sets, k), den = evaluate(p.gears[g]->den, p.sets, k);
      f[g] = std::abs(den) < 1e-12 ? 1e3 : num / den / p.targets[g] - 1;
    }
    return 0;
  }
  int df(const InputType& u, JacobianType& jac) const {
    double k[MAX_SETS];
    toK(u, k);
    jac.setZero();
    for (std::size_t g = 0; g < p.gears.size(); ++g) {
      const double num = evaluate(p.gears[g]->num, p.sets, k), den = evaluate(p.gears[g]->den, p.sets, k);
      if (std::abs(den) < 1e-12) continue;
      for (int j = 0; j < p.sets; ++j) {
        const double half = (p.box.hi[j] - p.box.lo[j]) / 2;
        const double dn = evaluate(dnum[g][j], p.sets, k), dd = evaluate(dden[g][j], p.sets, k);
        jac(g, j) = (dn * den - num * dd) / (den * den) / p.targets[g] * half * std::cos(u[j]);
      }
    }
    return 0;
  }
};

struct Search {
  const FitProblem& p;
  Residuals residuals;
  FitOutcome best;
  int nodes = 0;
  bool undecided = false;
  bool fitted = false;

  std::vector<int> order;
  unsigned seen = 0;  // the k some gear's ratio depends on

  explicit Search(const FitProblem& problem) : p(problem), residuals(problem), order(problem.gears.size()) {
    best.maxError = std::numeric_limits<double>::infinity();
    for (std::size_t g = 0; g < order.size(); ++g) order[g] = static_cast<int>(g);
    for (const ModeRatio* m : p.gears)
      for (int mask = 0; mask < (1 << p.sets); ++mask)
        if (m->num.c[mask] != 0 || m->den.c[mask] != 0) seen |= static_cast<unsigned>(mask);
  }

  void fitFrom(const Box& box) {
    Eigen::VectorXd u(p.sets);
    for (int j = 0; j < p.sets; ++j) {
      const double mid = (p.box.lo[j] + p.box.hi[j]) / 2, half = (p.box.hi[j] - p.box.lo[j]) / 2;
      const double start = (box.lo[j] + box.hi[j]) / 2;
      u[j] = std::asin(std::clamp((start - mid) / half, -1.0, 1.0));
    }
    fitted = true;
    residuals.prepare();
    Eigen::LevenbergMarquardt<Residuals> lm(residuals);
    lm.setMaxfev(60);
    lm.minimize(u);
    std::vector<double> k(p.sets);
    residuals.toK(u, k.data());
    const double error = maxRelativeError(p, k.data());
    if (error < best.maxError) best.maxError = error, best.k = k;
  }

  // True when a fit within tolerance was found in the box.
  // A fit is run from the first box on each path narrower than fitWidth; below it the
  // next start comes when the boxes are four times narrower, so the starts stay few.
  // holds: the gears whose ratio lies in its band over the whole box, not asked again.
  // The corner values of every gear's N and D, per depth of the search.
  std::vector<std::vector<Corners>> numAt, denAt;

  // split >= 0: the box is the (upper or lower) half of the box one level up, halved in
  // that k, whose corners it takes.
  bool explore(const Box& box, double fitWidth, std::uint64_t holds = 0, std::size_t depth = 0,
               int split = -1, bool upper = false) {
    if (++nodes > kNodeLimit) {
      undecided = true;
      return false;
    }
    const std::size_t gears = p.gears.size();
    if (numAt.size() <= depth) numAt.resize(depth + 1, std::vector<Corners>(gears)), denAt.resize(depth + 1, std::vector<Corners>(gears));
    std::vector<Corners>& nv = numAt[depth];
    std::vector<Corners>& dv = denAt[depth];
    auto corners = [&](std::size_t g) {
      if (split >= 0) {
        halfOf(numAt[depth - 1][g], p.sets, split, upper, nv[g]);
        halfOf(denAt[depth - 1][g], p.sets, split, upper, dv[g]);
      } else {
        cornerValues(p.gears[g]->num, p.sets, box, nv[g]);
        cornerValues(p.gears[g]->den, p.sets, box, dv[g]);
      }
    };
    // The gear that dropped the last box is asked first: boxes near each other tend
    // to fall for the same gear.
    for (std::size_t i = 0; i < order.size(); ++i) {
      const int g = order[i];
      corners(g);
      if (g < 64 && holds >> g & 1) continue;
      const Band b = band(nv[g], dv[g], p.sets, p.targets[g], p.tolerance);
      if (b == Band::Misses) {
        std::rotate(order.begin(), order.begin() + i, order.begin() + i + 1);
        return false;
      }
      if (b == Band::Holds && g < 64) holds |= std::uint64_t{1} << g;
    }
    int widest = 0;
    double width = 0, range = 0;
    // A k no gear sees is never split: the bound is the same on both halves.
    for (int j = 0; j < p.sets; ++j) {
      range = std::max(range, p.box.hi[j] - p.box.lo[j]);
      if (seen >> j & 1 && box.hi[j] - box.lo[j] > width) width = box.hi[j] - box.lo[j], widest = j;
    }
    // The centre itself may already hold every gear, where the least squares would
    // trade one gear's error for another's.
    double centre[MAX_SETS];
    for (int j = 0; j < p.sets; ++j) centre[j] = (box.lo[j] + box.hi[j]) / 2;
    // Its N and D are the means of the corners' (multilinear again).
    double error = 0;
    const double count = static_cast<double>(1 << p.sets);
    for (std::size_t g = 0; g < gears && error < INFINITY; ++g) {
      double num = 0, den = 0;
      for (int c = 0; c < (1 << p.sets); ++c) num += nv[g][c], den += dv[g][c];
      error = den == 0 ? INFINITY : std::max(error, std::abs(num / count / (den / count) / p.targets[g] - 1));
    }
    if (error < best.maxError) {
      best.maxError = error;
      best.k.assign(centre, centre + p.sets);
      if (error <= p.tolerance) return true;
    }
    if (width == 0) return false;  // the ratios are constants, the bands decided them
    if (width <= fitWidth) {
      fitFrom(box);
      fitWidth /= 4;
      if (best.maxError <= p.tolerance) return true;
    }
    if (width <= kLastShare * range) {
      undecided = true;
      return false;
    }
    Box halves[2] = {box, box};
    const double mid = (box.lo[widest] + box.hi[widest]) / 2;
    halves[0].hi[widest] = mid;
    halves[1].lo[widest] = mid;
    for (int h = 0; h < 2; ++h)
      if (explore(halves[h], fitWidth, holds, depth + 1, widest, h == 1)) return true;
    return false;
  }
};

}  // namespace

double maxRelativeError(const FitProblem& p, const double* k) {
  double worst = 0;
  for (std::size_t g = 0; g < p.gears.size(); ++g) {
    const double den = evaluate(p.gears[g]->den, p.sets, k);
    if (den == 0) return std::numeric_limits<double>::infinity();
    worst = std::max(worst, std::abs(evaluate(p.gears[g]->num, p.sets, k) / den / p.targets[g] - 1));
  }
  return worst;
}

FitOutcome fitAssignment(const FitProblem& problem, const std::vector<Box>& boxes) {
  Search search(problem);
  double range = 0;
  for (int j = 0; j < problem.sets; ++j) range = std::max(range, problem.box.hi[j] - problem.box.lo[j]);
  bool found = false;
  for (const Box& box : boxes)
    if ((found = search.explore(box, kFitShare * range))) break;
  FitOutcome outcome = search.best;
  if (found) {
    // The first k within tolerance is kept only until the least squares from it do better.
    Box point;
    for (int j = 0; j < problem.sets; ++j) point.lo[j] = point.hi[j] = search.best.k[j];
    search.fitFrom(point);
    outcome = search.best;
  }
  outcome.fitted = search.fitted;
  if (found) outcome.verdict = FitVerdict::Found;
  else outcome.verdict = search.undecided ? FitVerdict::Undecided : FitVerdict::Rejected;
  return outcome;
}

}  // namespace topology
