// Mode ratios of a structure from the minors of its set equations.
#include "topology/kinematics.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace topology {

void cornerValues(const Poly& p, int n, const Box& box, std::array<double, MAX_COEFFICIENTS>& v) {
  const int size = 1 << n;
  std::copy(p.c.begin(), p.c.begin() + size, v.begin());
  for (int j = 0; j < n; ++j) {
    const int bit = 1 << j;
    for (int mask = 0; mask < size; ++mask) {
      if (mask & bit) continue;
      const double c0 = v[mask], c1 = v[mask | bit];
      v[mask] = c0 + box.lo[j] * c1;
      v[mask | bit] = c0 + box.hi[j] * c1;
    }
  }
}

double evaluate(const Poly& p, int n, const double* k) {
  std::array<double, MAX_COEFFICIENTS> v;
  int size = 1 << n;
  std::copy(p.c.begin(), p.c.begin() + size, v.begin());
  // Highest variable first: the upper half holds the coefficients with that k.
  for (int j = n - 1; j >= 0; --j) {
    size >>= 1;
    for (int mask = 0; mask < size; ++mask) v[mask] += k[j] * v[mask + size];
  }
  return v[0];
}

bool isZero(const Poly& p, int n) {
  for (int i = 0; i < (1 << n); ++i)
    if (p.c[i] != 0) return false;
  return true;
}

RatioRange ratioRange(const Poly& num, const Poly& den, int n, const Box& box) {
  std::array<double, MAX_COEFFICIENTS> nv, dv;
  cornerValues(den, n, box, dv);
  const int size = 1 << n;
  double dmin = dv[0], dmax = dv[0];
  for (int i = 1; i < size; ++i) dmin = std::min(dmin, dv[i]), dmax = std::max(dmax, dv[i]);
  RatioRange r;
  if (!(dmin > 1e-12 || dmax < -1e-12)) return r;
  cornerValues(num, n, box, nv);
  r.bounded = true;
  r.min = r.max = nv[0] / dv[0];
  for (int i = 1; i < size; ++i) {
    const double q = nv[i] / dv[i];
    r.min = std::min(r.min, q);
    r.max = std::max(r.max, q);
  }
  return r;
}

bool mayLieIn(const Poly& num, const Poly& den, int n, const Box& box, double lo, double hi) {
  std::array<double, MAX_COEFFICIENTS> nv{}, dv{};
  cornerValues(den, n, box, dv);
  cornerValues(num, n, box, nv);
  return mayLieIn(nv, dv, n, lo, hi);
}

RatioRange rangeFromCorners(const std::array<double, MAX_COEFFICIENTS>& nv,
                            const std::array<double, MAX_COEFFICIENTS>& dv, int n) {
  const int size = 1 << n;
  double dMax = dv[0], dMin = dv[0];
  for (int i = 1; i < size; ++i) dMax = std::max(dMax, dv[i]), dMin = std::min(dMin, dv[i]);
  RatioRange r;
  if (!(dMin > 1e-12 || dMax < -1e-12)) {
    // Unbounded: min and max keep the extremes of D for the test across the pole.
    r.min = dMin, r.max = dMax;
    return r;
  }
  r.bounded = true;
  r.min = r.max = nv[0] / dv[0];
  for (int i = 1; i < size; ++i) {
    const double q = nv[i] / dv[i];
    r.min = std::min(r.min, q), r.max = std::max(r.max, q);
  }
  return r;
}

bool mayLieIn(const std::array<double, MAX_COEFFICIENTS>& nv, const std::array<double, MAX_COEFFICIENTS>& dv,
              int n, double lo, double hi) {
  return mayLieIn(rangeFromCorners(nv, dv, n), nv, dv, n, lo, hi);
}

bool mayLieIn(const RatioRange& range, const std::array<double, MAX_COEFFICIENTS>& nv,
              const std::array<double, MAX_COEFFICIENTS>& dv, int n, double lo, double hi) {
  if (range.bounded) return range.max >= lo && range.min <= hi;  // the exact range
  const int size = 1 << n;
  const double dMin = range.min, dMax = range.max;
  double aMax = -INFINITY, aMin = INFINITY, bMax = -INFINITY, bMin = INFINITY;
  for (int i = 0; i < size; ++i) {
    const double a = nv[i] - lo * dv[i], b = nv[i] - hi * dv[i];
    aMax = std::max(aMax, a), aMin = std::min(aMin, a);
    bMax = std::max(bMax, b), bMin = std::min(bMin, b);
  }
  // D > 0 needs N - lo D >= 0 >= N - hi D; D < 0 the reverse.
  return (dMax > 0 && aMax >= 0 && bMin <= 0) || (dMin < 0 && aMin <= 0 && bMax >= 0);
}

void halfCornerValues(const Poly& p, int n, const Box& box, std::array<double, MAX_GRID>& v) {
  // Index base 3 per k: 0 lo, 1 middle, 2 hi; the k of lower sets vary fastest.
  int size = 1;
  v[0] = 0;
  std::array<double, MAX_GRID> w{};
  // Start from the coefficients, spread over base-3 digits 0 (constant) and 1 (slope).
  for (int mask = 0; mask < (1 << n); ++mask) {
    int index = 0, place = 1;
    for (int j = 0; j < n; ++j, place *= 3) index += (mask >> j & 1) * place;
    w[index] = p.c[mask];
  }
  for (int j = 0; j < n; ++j) size *= 3;
  int place = 1;
  for (int j = 0; j < n; ++j, place *= 3) {
    const double values[3] = {box.lo[j], (box.lo[j] + box.hi[j]) / 2, box.hi[j]};
    for (int index = 0; index < size; ++index) {
      if ((index / place) % 3 != 0) continue;
      const double c0 = w[index], c1 = w[index + place];
      for (int d = 0; d < 3; ++d) w[index + d * place] = c0 + values[d] * c1;
    }
  }
  v = w;
}

namespace {

// p written over the k of `vars` as sum_s f_s(k in vars) q(other k): true when p is one
// such product, with f[s] the factor's coefficient of the sub-mask s and q the pivot.
bool splitsOver(const Poly& p, int n, unsigned vars, std::array<double, MAX_COEFFICIENTS>& f, Poly& q) {
  const unsigned size = 1u << n;
  unsigned pivot = 0;
  double pivotNorm = -1;
  for (unsigned s = vars;; s = (s - 1) & vars) {
    double norm = 0;
    for (unsigned m = 0; m < size; ++m)
      if (!(m & vars)) norm += p.c[m | s] * p.c[m | s];
    if (norm > pivotNorm) pivotNorm = norm, pivot = s;
    if (!s) break;
  }
  if (!(pivotNorm > 0)) return false;
  q = Poly{};
  for (unsigned m = 0; m < size; ++m)
    if (!(m & vars)) q.c[m] = p.c[m | pivot];
  for (unsigned s = vars;; s = (s - 1) & vars) {
    double dot = 0;
    for (unsigned m = 0; m < size; ++m)
      if (!(m & vars)) dot += p.c[m | s] * q.c[m];
    f[s] = dot / pivotNorm;
    for (unsigned m = 0; m < size; ++m)
      if (!(m & vars) && std::abs(p.c[m | s] - f[s] * q.c[m]) > 1e-9 * (1 + std::abs(p.c[m | s]))) return false;
    if (!s) break;
  }
  return true;
}

}  // namespace

bool cancelCommonFactor(ModeRatio& r, int n) {
  bool cancelled = false;
  for (unsigned vars = 1; vars < (1u << n); ++vars) {
    std::array<double, MAX_COEFFICIENTS> fn{}, fd{};
    Poly qn, qd;
    if (!splitsOver(r.num, n, vars, fn, qn) || !splitsOver(r.den, n, vars, fd, qd)) continue;
    // A factor that depends on no k of vars is a constant, nothing to cancel.
    bool varies = false;
    unsigned big = 0;
    for (unsigned s = vars;; s = (s - 1) & vars) {
      varies |= s && fd[s] != 0;
      if (std::abs(fd[s]) > std::abs(fd[big])) big = s;
      if (!s) break;
    }
    if (!varies) continue;
    const double lambda = fn[big] / fd[big];
    bool same = true;
    for (unsigned s = vars;; s = (s - 1) & vars) {
      same &= std::abs(fn[s] - lambda * fd[s]) <= 1e-9 * (1 + std::abs(fn[s]));
      if (!s) break;
    }
    if (!same) continue;
    for (double& c : qn.c) c *= lambda;
    r.num = qn, r.den = qd;
    cancelled = true;
  }
  const int size = 1 << n;
  bool equal = true;
  for (int c = 0; c < size; ++c) equal &= std::abs(r.num.c[c] - r.den.c[c]) <= 1e-12 * (1 + std::abs(r.den.c[c]));
  if (cancelled && equal) r.num = r.den;
  r.direct = r.proper && equal;
  return cancelled;
}

unsigned dependence(const ModeRatio& r, int n) {
  unsigned seen = 0;
  for (int c = 0; c < (1 << n); ++c)
    if (r.num.c[c] != 0 || r.den.c[c] != 0) seen |= static_cast<unsigned>(c);
  return seen;
}

// Whether N1 / D1 and N2 / D2 are one function: N1 D2 - N2 D1 vanishes identically.
// The products have degree 2 in each k (base-3 digits of the index); the polynomials
// have few terms, so only those are multiplied.
bool sameRatio(const ModeRatio& a, const ModeRatio& b, int n) {
  struct Term {
    int index;
    double value;
  };
  const auto terms = [n](const Poly& p, std::array<Term, MAX_COEFFICIENTS>& out) {
    int count = 0;
    for (int i = 0; i < (1 << n); ++i) {
      if (p.c[i] == 0) continue;
      int index = 0;
      for (int v = 0, place = 1; v < n; ++v, place *= 3) index += (i >> v & 1) * place;
      out[count++] = {index, p.c[i]};
    }
    return count;
  };
  std::array<Term, MAX_COEFFICIENTS> an, ad, bn, bd;
  const int nan = terms(a.num, an), nad = terms(a.den, ad), nbn = terms(b.num, bn), nbd = terms(b.den, bd);
  std::array<double, MAX_GRID> diff;
  int size = 1;
  for (int v = 0; v < n; ++v) size *= 3;
  std::fill(diff.begin(), diff.begin() + size, 0.0);
  double scale = 0;
  for (int i = 0; i < nan; ++i)
    for (int j = 0; j < nbd; ++j) {
      const double t = an[i].value * bd[j].value;
      diff[an[i].index + bd[j].index] += t, scale = std::max(scale, std::abs(t));
    }
  for (int i = 0; i < nbn; ++i)
    for (int j = 0; j < nad; ++j) {
      const double t = bn[i].value * ad[j].value;
      diff[bn[i].index + ad[j].index] -= t, scale = std::max(scale, std::abs(t));
    }
  return std::all_of(diff.begin(), diff.begin() + size, [&](double d) { return std::abs(d) <= 1e-9 * scale; });
}

namespace {

// Entry of set row j in the column of a member: a + b k_j.
constexpr double kA[3] = {1, 0, -1};
constexpr double kB[3] = {0, -1, 1};

int inversions(const int* c, int count) {
  int inv = 0;
  for (int i = 0; i < count; ++i)
    for (int j = i + 1; j < count; ++j) inv += c[i] > c[j];
  return inv;
}

}  // namespace

Kinematics::Kinematics(const Structure& s)
    : n_(s.sets), links_(s.links()), o_(s.o), x_(s.x) {
  for (int l = 0; l < links_; ++l)
    if (l != o_ && l != x_) elements_.push_back({l, -1});
  for (int a = 0; a < links_; ++a)
    for (int b = a + 1; b < links_; ++b) elements_.push_back({a, b});

  // role[j][column]: the member of set j in that link, or -1.
  std::vector<std::array<int, MAX_LINKS>> role(n_);
  for (int j = 0; j < n_; ++j) {
    role[j].fill(-1);
    for (int t = 0; t < 3; ++t) role[j][s.link(j, t)] = t;
  }
  minorIndex_.assign(1u << links_, -1);
  for (unsigned cols = 0; cols < (1u << links_); ++cols) {
    if (std::popcount(cols) != n_) continue;
    int column[MAX_SETS];
    for (int i = 0, c = 0; c < links_; ++c)
      if (cols & (1u << c)) column[i++] = c;
    Poly det;
    // Rows in order, each taking one unused column of the minor (position p).
    int pick[MAX_SETS];
    auto expand = [&](auto&& self, int row, unsigned used) -> void {
      if (row == n_) {
        const double sign = inversions(pick, n_) % 2 ? -1.0 : 1.0;
        for (int mask = 0; mask < (1 << n_); ++mask) {
          double term = sign;
          for (int j = 0; j < n_ && term != 0; ++j) {
            const int t = role[j][column[pick[j]]];
            term *= (mask >> j) & 1 ? kB[t] : kA[t];
          }
          det.c[mask] += term;
        }
        return;
      }
      for (int p = 0; p < n_; ++p) {
        if (used & (1u << p) || role[row][column[p]] < 0) continue;
        pick[row] = p;
        self(self, row + 1, used | (1u << p));
      }
    };
    expand(expand, 0, 0);
    minorIndex_[cols] = static_cast<int>(minors_.size());
    minors_.push_back(det);
  }
}

ModeRatio Kinematics::mode(const int* elementIndices, int count) const {
  ModeRatio m;
  const unsigned all = (1u << links_) - 1;
  const int size = 1 << n_;
  // Each element row has one column (brake) or two (clutch, +1 and -1).
  const int choices = 1 << count;
  for (int choice = 0; choice < choices; ++choice) {
    int cols[MAX_LINKS];
    double coefficient = 1;
    bool valid = true;
    for (int i = 0; i < count && valid; ++i) {
      const ShiftElement& e = elements_[elementIndices[i]];
      const bool second = (choice >> i) & 1;
      if (second && e.brake()) valid = false;
      cols[i] = second ? e.b : e.a;
      if (second) coefficient = -coefficient;
    }
    if (!valid) continue;
    for (int last = 0; last < 2; ++last) {
      cols[count] = last == 0 ? o_ : x_;
      unsigned below = 0;
      bool distinct = true;
      for (int i = 0; i <= count; ++i) {
        distinct &= !(below & (1u << cols[i]));
        below |= 1u << cols[i];
      }
      if (!distinct) continue;
      const unsigned above = all & ~below;
      int parity = inversions(cols, count + 1);
      for (int i = 0; i <= count; ++i) parity += std::popcount(above >> (cols[i] + 1));
      const double sign = parity % 2 ? -coefficient : coefficient;
      const Poly& q = minor(above);
      Poly& target = last == 0 ? m.num : m.den;
      for (int c = 0; c < size; ++c) target.c[c] += sign * q.c[c];
    }
  }
  m.proper = !isZero(m.num, n_) && !isZero(m.den, n_);
  m.direct = m.proper && std::equal(m.num.c.begin(), m.num.c.begin() + size, m.den.c.begin());
  return m;
}

}  // namespace topology
