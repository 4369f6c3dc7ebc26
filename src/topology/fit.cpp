// Branch and bound on the k box shared by a topology's assignments, Levenberg-Marquardt
// from the boxes that survive.
#include "topology/fit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unsupported/Eigen/LevenbergMarquardt>

namespace topology {
namespace {

// Boxes narrower than this share of the k range get a fit from their centre; boxes
// that survive down to the last share, or past the node limit, leave the topology
// undecided. The limit is high enough that the classes measured decide every topology
// (a near miss of the tolerance takes a few thousand boxes to rule out); once a fit is
// found, the search for a better one gets a budget of its own.
constexpr double kFitShare = 1.0 / 32;
constexpr double kLastShare = 1.0 / 1024;
constexpr int kNodeLimit = 40000;
constexpr int kBetterFitNodes = 4000;

using Corners = std::array<double, MAX_COEFFICIENTS>;

enum Band : signed char { Unknown = -1, Misses = 0, Meets = 1 };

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

struct Derivatives {
  std::array<Poly, MAX_SETS> num, den;
};

// Relative errors of one assignment's gears in the variables u, k = middle + half *
// sin(u), which keeps every step inside the box.
struct Residuals : Eigen::DenseFunctor<double> {
  int sets;
  const Box& box;
  const std::vector<double>& targets;
  std::vector<const ModeRatio*> gears;
  std::vector<const Derivatives*> d;
  Residuals(int n, const Box& b, const std::vector<double>& t)
      : Eigen::DenseFunctor<double>(n, std::max<int>(n, static_cast<int>(t.size()))), sets(n), box(b), targets(t) {}
  void toK(const InputType& u, double* k) const {
    for (int j = 0; j < sets; ++j) {
      const double mid = (box.lo[j] + box.hi[j]) / 2, half = (box.hi[j] - box.lo[j]) / 2;
      k[j] = mid + half * std::sin(u[j]);
    }
  }
  int operator()(const InputType& u, ValueType& f) const {
    double k[MAX_SETS];
    toK(u, k);
    f.setZero();
    for (std::size_t g = 0; g < gears.size(); ++g) {
      const double num = evaluate(gears[g]->num, sets, k), den = evaluate(gears[g]->den, sets, k);
      f[g] = std::abs(den) < 1e-12 ? 1e3 : num / den / targets[g] - 1;
    }
    return 0;
  }
  int df(const InputType& u, JacobianType& jac) const {
    double k[MAX_SETS];
    toK(u, k);
    jac.setZero();
    for (std::size_t g = 0; g < gears.size(); ++g) {
      const double num = evaluate(gears[g]->num, sets, k), den = evaluate(gears[g]->den, sets, k);
      if (std::abs(den) < 1e-12) continue;
      for (int j = 0; j < sets; ++j) {
        const double half = (box.hi[j] - box.lo[j]) / 2;
        const double dn = evaluate(d[g]->num[j], sets, k), dd = evaluate(d[g]->den[j], sets, k);
        jac(g, j) = (dn * den - num * dd) / (den * den) / targets[g] * half * std::cos(u[j]);
      }
    }
    return 0;
  }
};

class Search {
 public:
  explicit Search(const TopologyProblem& problem)
      : p_(problem), modes_(static_cast<int>(problem.modes.size())), gears_(static_cast<int>(problem.targets.size())),
        tolerance_(problem.tolerance), derivatives_(modes_), derivativesReady_(modes_, 0),
        fitted_(problem.assignments.size(), 0), open_(problem.assignments.size(), 0), seen_(modes_, 0) {
    for (int j = 0; j < p_.sets; ++j) range_ = std::max(range_, p_.box.hi[j] - p_.box.lo[j]);
    for (int m = 0; m < modes_; ++m) seen_[m] = dependence(*p_.modes[m], p_.sets);
    setBands();
    // Each split halves one k; the smallest box ends the path, so the depth is bounded.
    levels_.resize(static_cast<std::size_t>(p_.sets) * 12 + 4);
  }

  FitOutcome run() {
    for (const auto& start : p_.starts) {
      if (stopped_) break;
      explore(start.box, start.assignments, 0, -1, false, kFitShare * range_);
    }
    FitOutcome out;
    for (std::size_t a = 0; a < fitted_.size(); ++a) out.fittedAssignments += fitted_[a];
    if (found_) {
      out.verdict = FitVerdict::Found;
      out.assignment = best_;
      out.k = bestK_;
      out.maxError = bestError_;
      return out;
    }
    bool open = false;
    for (std::size_t a = 0; a < open_.size(); ++a) open |= open_[a] != 0, out.provedEmpty += !open_[a];
    out.verdict = open ? FitVerdict::Undecided : FitVerdict::Rejected;
    return out;
  }

 private:
  struct Level {
    std::vector<Corners> num, den;
    std::vector<int> alive;
    std::vector<signed char> band;  // [gear * modes + mode]
    std::vector<char> needed;       // [mode]
  };

  void setBands() {
    lo_.clear(), hi_.clear();
    for (double r : p_.targets) {
      lo_.push_back(r > 0 ? r * (1 - tolerance_) : r * (1 + tolerance_));
      hi_.push_back(r > 0 ? r * (1 + tolerance_) : r * (1 - tolerance_));
    }
  }

  const Derivatives& derivativesOf(int m) {
    if (!derivativesReady_[m]) {
      for (int j = 0; j < p_.sets; ++j) {
        derivatives_[m].num[j] = derivative(p_.modes[m]->num, p_.sets, j);
        derivatives_[m].den[j] = derivative(p_.modes[m]->den, p_.sets, j);
      }
      derivativesReady_[m] = 1;
    }
    return derivatives_[m];
  }

  double errorAt(int a, const double* k) const {
    double worst = 0;
    for (int g = 0; g < gears_; ++g) {
      const ModeRatio* m = p_.modes[p_.assignments[a][g]];
      const double den = evaluate(m->den, p_.sets, k);
      if (den == 0) return INFINITY;
      worst = std::max(worst, std::abs(evaluate(m->num, p_.sets, k) / den / p_.targets[g] - 1));
    }
    return worst;
  }

  // A least-squares fit of assignment a from the point `start`; true when it improved
  // the best fit.
  bool fitFrom(int a, const double* start) {
    Residuals residuals(p_.sets, p_.box, p_.targets);
    for (int g = 0; g < gears_; ++g) {
      const int m = p_.assignments[a][g];
      residuals.gears.push_back(p_.modes[m]);
      residuals.d.push_back(&derivativesOf(m));
    }
    Eigen::VectorXd u(p_.sets);
    for (int j = 0; j < p_.sets; ++j) {
      const double mid = (p_.box.lo[j] + p_.box.hi[j]) / 2, half = (p_.box.hi[j] - p_.box.lo[j]) / 2;
      u[j] = std::asin(std::clamp((start[j] - mid) / half, -1.0, 1.0));
    }
    fitted_[a] = 1;
    Eigen::LevenbergMarquardt<Residuals> lm(residuals);
    lm.setMaxfev(60);
    lm.minimize(u);
    double k[MAX_SETS];
    residuals.toK(u, k);
    return offer(a, k, errorAt(a, k));
  }

  // A point with its error: kept when better than the best so far. A first point within
  // tolerance is polished by a fit from it; from then on only a better one counts, and
  // the bands narrow to it.
  bool offer(int a, const double* k, double error) {
    if (!(error < bestError_)) return false;
    bestError_ = error, best_ = a;
    bestK_.assign(k, k + p_.sets);
    if (error > tolerance_) return true;
    if (!found_) {
      found_ = true;
      limit_ = nodes_ + kBetterFitNodes;
      const std::vector<double> from = bestK_;
      fitFrom(a, from.data());
    }
    tolerance_ = bestError_;
    setBands();
    return true;
  }

  bool meets(Level& level, int g, int m) {
    signed char& b = level.band[static_cast<std::size_t>(g) * modes_ + m];
    if (b == Unknown) {
      const RatioRange range = rangeFromCorners(level.num[m], level.den[m], p_.sets);
      b = mayLieIn(range, level.num[m], level.den[m], p_.sets, lo_[g], hi_[g]) ? Meets : Misses;
    }
    return b == Meets;
  }

  // split >= 0: the box is the (upper or lower) half, in that k, of the box one level
  // up, whose corners it takes.
  void explore(const Box& box, const std::vector<int>& incoming, std::size_t depth, int split, bool upper,
               double fitWidth) {
    if (stopped_) return;
    if (++nodes_ > limit_ || depth >= levels_.size()) {
      stopped_ = true;
      for (int a : incoming) open_[a] = 1;
      return;
    }
    Level& level = levels_[depth];
    if (level.num.empty()) {
      level.num.resize(modes_), level.den.resize(modes_);
      level.band.resize(static_cast<std::size_t>(gears_) * modes_);
      level.needed.resize(modes_);
    }
    std::fill(level.needed.begin(), level.needed.end(), 0);
    for (int a : incoming)
      for (int g = 0; g < gears_; ++g) level.needed[p_.assignments[a][g]] = 1;
    for (int m = 0; m < modes_; ++m) {
      if (!level.needed[m]) continue;
      if (split >= 0) {
        halfOf(levels_[depth - 1].num[m], p_.sets, split, upper, level.num[m]);
        halfOf(levels_[depth - 1].den[m], p_.sets, split, upper, level.den[m]);
      } else {
        cornerValues(p_.modes[m]->num, p_.sets, box, level.num[m]);
        cornerValues(p_.modes[m]->den, p_.sets, box, level.den[m]);
      }
    }
    std::fill(level.band.begin(), level.band.end(), Unknown);
    level.alive.clear();
    for (int a : incoming) {
      bool all = true;
      for (int g = 0; g < gears_ && all; ++g) all = meets(level, g, p_.assignments[a][g]);
      if (all) level.alive.push_back(a);
    }
    if (level.alive.empty()) return;

    // The centre: N and D there are the means of the corners' (multilinear again).
    double centre[MAX_SETS];
    for (int j = 0; j < p_.sets; ++j) centre[j] = (box.lo[j] + box.hi[j]) / 2;
    double ratio[64];
    std::vector<double> many;
    double* r = ratio;
    if (modes_ > 64) many.resize(modes_), r = many.data();
    unsigned seen = 0;
    std::fill(level.needed.begin(), level.needed.end(), 0);
    for (int a : level.alive)
      for (int g = 0; g < gears_; ++g) level.needed[p_.assignments[a][g]] = 1;
    for (int m = 0; m < modes_; ++m) {
      if (!level.needed[m]) continue;
      seen |= seen_[m];
      double num = 0, den = 0;
      for (int c = 0; c < (1 << p_.sets); ++c) num += level.num[m][c], den += level.den[m][c];
      r[m] = den == 0 ? INFINITY : num / den;
    }
    int closest = level.alive.front();
    double closestError = INFINITY;
    for (int a : level.alive) {
      double error = 0;
      for (int g = 0; g < gears_ && error < closestError; ++g)
        error = std::max(error, std::abs(r[p_.assignments[a][g]] / p_.targets[g] - 1));
      if (error < closestError) closestError = error, closest = a;
    }
    offer(closest, centre, closestError);

    int widest = 0;
    double width = 0;
    // A k no gear sees is never split: the bound is the same on both halves.
    for (int j = 0; j < p_.sets; ++j)
      if (seen >> j & 1 && box.hi[j] - box.lo[j] > width) width = box.hi[j] - box.lo[j], widest = j;
    if (width == 0) return;  // the ratios are constants, the bands decided them
    if (width <= fitWidth) {
      fitFrom(closest, centre);
      fitWidth /= 4;
    }
    if (width <= kLastShare * range_) {
      if (!found_)
        for (int a : level.alive) open_[a] = 1;
      return;
    }
    Box halves[2] = {box, box};
    const double mid = (box.lo[widest] + box.hi[widest]) / 2;
    halves[0].hi[widest] = mid;
    halves[1].lo[widest] = mid;
    for (int h = 0; h < 2; ++h) explore(halves[h], level.alive, depth + 1, widest, h == 1, fitWidth);
  }

  const TopologyProblem& p_;
  int modes_, gears_;
  double tolerance_;
  double range_ = 0;
  std::vector<double> lo_, hi_;
  std::vector<Derivatives> derivatives_;
  std::vector<char> derivativesReady_;
  std::vector<char> fitted_, open_;  // [assignment]
  std::vector<unsigned> seen_;       // [mode] the k its ratio depends on
  std::vector<Level> levels_;
  int nodes_ = 0, limit_ = kNodeLimit;
  bool stopped_ = false, found_ = false;
  int best_ = -1;
  std::vector<double> bestK_;
  double bestError_ = INFINITY;
};

}  // namespace

FitOutcome fitTopology(const TopologyProblem& problem) { return Search(problem).run(); }

}  // namespace topology
