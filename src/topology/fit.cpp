// Branch and bound on the k box, Levenberg-Marquardt from the boxes that survive.
#include "topology/fit.h"

#include <cmath>
#include <limits>
#include <unsupported/Eigen/LevenbergMarquardt>

namespace topology {
namespace {

// Boxes narrower than this share of the k range get a fit from their centre; boxes
// that survive down to the last share leave the assignment undecided.
constexpr double kFitShare = 1.0 / 32;
constexpr double kLastShare = 1.0 / 1024;
constexpr int kNodeLimit = 150;

bool bandHolds(const ModeRatio& m, int n, const Box& box, double target, double tol) {
  const double lo = target > 0 ? target * (1 - tol) : target * (1 + tol);
  const double hi = target > 0 ? target * (1 + tol) : target * (1 - tol);
  return mayLieIn(m.num, m.den, n, box, lo, hi);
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
        p(problem) {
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

  explicit Search(const FitProblem& problem) : p(problem), residuals(problem) {
    best.maxError = std::numeric_limits<double>::infinity();
  }

  void fitFrom(const Box& box) {
    Eigen::VectorXd u(p.sets);
    for (int j = 0; j < p.sets; ++j) {
      const double mid = (p.box.lo[j] + p.box.hi[j]) / 2, half = (p.box.hi[j] - p.box.lo[j]) / 2;
      const double start = (box.lo[j] + box.hi[j]) / 2;
      u[j] = std::asin(std::clamp((start - mid) / half, -1.0, 1.0));
    }
    fitted = true;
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
  bool explore(const Box& box, double fitWidth) {
    if (++nodes > kNodeLimit) {
      undecided = true;
      return false;
    }
    for (std::size_t g = 0; g < p.gears.size(); ++g)
      if (!bandHolds(*p.gears[g], p.sets, box, p.targets[g], p.tolerance))
        return false;
    int widest = 0;
    double width = 0, range = 0;
    for (int j = 0; j < p.sets; ++j) {
      range = std::max(range, p.box.hi[j] - p.box.lo[j]);
      if (box.hi[j] - box.lo[j] > width) width = box.hi[j] - box.lo[j], widest = j;
    }
    // The centre itself may already hold every gear, where the least squares would
    // trade one gear's error for another's.
    double centre[MAX_SETS];
    for (int j = 0; j < p.sets; ++j) centre[j] = (box.lo[j] + box.hi[j]) / 2;
    if (const double error = maxRelativeError(p, centre); error < best.maxError) {
      best.maxError = error;
      best.k.assign(centre, centre + p.sets);
      if (error <= p.tolerance) return true;
    }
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
    for (const Box& half : halves)
      if (explore(half, fitWidth)) return true;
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
