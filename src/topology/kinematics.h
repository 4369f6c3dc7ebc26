// The ratio of every mode of a structure as a function of the sets' k.
//
// The link speeds w solve the set equations w(sun) - k w(ring) - (1 - k) w(carrier) = 0,
// one row per engaged element (a brake w(a) = 0, a clutch w(a) - w(b) = 0) and the
// input row w(O) = 1. By Cramer's rule the ratio w(O) / w(X) is det[M; E; O] /
// det[M; E; X], where M are the set rows, E the element rows and the last row picks O
// or X. Each k stands in one row only, so both determinants are multilinear in the k:
// a Poly holds the 2^n coefficients, bit j of the index standing for k of set j.
// Laplace's expansion along the constant rows below M writes both as signed sums of
// the n-by-n minors of M, computed once per structure; a mode then costs a few
// additions. Over a box of k a multilinear function takes its extremes at corners, and
// where the denominator keeps its sign the ratio is monotone in each k: its range over
// the box is spanned by its corner values.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "topology/structures.h"
#include "topology/search.h"

namespace topology {

inline constexpr int MAX_SETS = 5;
inline constexpr int MAX_LINKS = 11;
inline constexpr int MAX_COEFFICIENTS = 1 << MAX_SETS;

struct Poly {
  std::array<double, MAX_COEFFICIENTS> c{};
};

struct Box {
  std::array<double, MAX_SETS> lo{}, hi{};
};

// The values of p at the 2^n corners of the box (corner bit j set: hi of set j).
void cornerValues(const Poly& p, int n, const Box& box, std::array<double, MAX_COEFFICIENTS>& out);
double evaluate(const Poly& p, int n, const double* k);
bool isZero(const Poly& p, int n);

// The range of N / D over a box; unbounded when D does not keep one sign.
struct RatioRange {
  bool bounded = false;
  double min = 0, max = 0;
};
RatioRange ratioRange(const Poly& num, const Poly& den, int n, const Box& box);

// Whether N / D can lie in [lo, hi] somewhere in the box: the exact range where D keeps
// its sign; otherwise a necessary test on the signs N - lo D and N - hi D can take on
// either side of the pole (both multilinear, so their extremes are corner values).
bool mayLieIn(const Poly& num, const Poly& den, int n, const Box& box, double lo, double hi);
// The same from the corner values of N and D, for several bands over one box; faster
// still with their range taken once (rangeFromCorners: where unbounded, min and max
// hold the extremes of D).
bool mayLieIn(const std::array<double, MAX_COEFFICIENTS>& numCorners,
              const std::array<double, MAX_COEFFICIENTS>& denCorners, int n, double lo, double hi);
RatioRange rangeFromCorners(const std::array<double, MAX_COEFFICIENTS>& numCorners,
                            const std::array<double, MAX_COEFFICIENTS>& denCorners, int n);
bool mayLieIn(const RatioRange& range, const std::array<double, MAX_COEFFICIENTS>& numCorners,
              const std::array<double, MAX_COEFFICIENTS>& denCorners, int n, double lo, double hi);

// The values of p at the 3^n points of the box's halving grid (base-3 digit j of the
// index: 0 lo, 1 middle, 2 hi of set j), from which the corners of its 2^n halves are
// read (halfCorners).
inline constexpr int MAX_GRID = 243;
void halfCornerValues(const Poly& p, int n, const Box& box, std::array<double, MAX_GRID>& grid);
inline void halfCorners(const std::array<double, MAX_GRID>& grid, int n, int half,
                        std::array<double, MAX_COEFFICIENTS>& out) {
  for (int corner = 0; corner < (1 << n); ++corner) {
    int index = 0, place = 1;
    for (int j = 0; j < n; ++j, place *= 3) index += ((half >> j & 1) + (corner >> j & 1)) * place;
    out[corner] = grid[index];
  }
}

struct ModeRatio {
  Poly num, den;
  bool proper = false;  // both determinants non-zero: the output turns, the input may
  bool direct = false;  // num == den: ratio 1 for every k
};

// Divides N and D by a factor they share (one that depends on some of the k only; a
// constant ratio is the case where it is all of D), so that a removable pole, such as
// k_i - k_j in both, leaves the ratio's range bounded. The ratio itself is unchanged.
// True when a factor was removed.
bool cancelCommonFactor(ModeRatio& m, int n);

// The k a ratio depends on: bit j set when set j's k stands in N or D. (A coefficient's
// index is the set of k it multiplies, so their union is the answer.)
unsigned dependence(const ModeRatio& r, int n);

// Whether two ratios are one function of the k: N1 D2 - N2 D1 vanishes identically (up
// to rounding far below the size of its terms, which are small integers or simple
// fractions of them). Modes of different elements often share a ratio: an element
// that joins what the others already hold together adds nothing.
bool sameRatio(const ModeRatio& a, const ModeRatio& b, int n);

// The shift elements a structure can carry (brakes on every link but O and X, then
// clutches on every pair of links) and the ratio of any set of them.
class Kinematics {
 public:
  explicit Kinematics(const Structure& s);
  int sets() const { return n_; }
  int links() const { return links_; }
  const std::vector<ShiftElement>& elements() const { return elements_; }
  ModeRatio mode(const int* elementIndices, int count) const;

 private:
  const Poly& minor(unsigned columns) const { return minors_[minorIndex_[columns]]; }
  int n_, links_, o_, x_;
  std::vector<ShiftElement> elements_;
  std::vector<int> minorIndex_;  // by column mask of n columns
  std::vector<Poly> minors_;
};

}  // namespace topology
