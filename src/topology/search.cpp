// The search of one chunk: per structure the modes of every set of shift elements and
// their ratio ranges over the k box, the rules that drop a structure, the topologies
// built gear by gear, their fits, and the candidates studied and ranked.
#include "topology/search.h"

#include <algorithm>
#include <bit>
#include <bitset>
#include <chrono>
#include <cmath>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "topology/fit.h"
#include "topology/kinematics.h"
#include "topology/structures.h"
#include "topology/study.h"
#include "topology/teeth.h"

namespace topology {

const char* targetFault(const Target& t) {
  if (t.forward.empty() && t.reverse.empty()) return "no gear ratio is given";
  for (double r : t.forward)
    if (!(r > 0) || !std::isfinite(r)) return "a forward ratio is not a positive number";
  for (double r : t.reverse)
    if (!(r < 0) || !std::isfinite(r)) return "a reverse ratio is not a negative number";
  if (!(t.tolerance > 0 && t.tolerance < 0.5)) return "the tolerance lies outside 0 to 0.5";
  if (t.planetarySets < 1 || t.planetarySets > MAX_SETS) return "planetarySets lies outside 1 to 5";
  if (t.engaged < 1 || t.engaged > 4) return "engaged lies outside 1 to 4";
  if (t.links() > MAX_LINKS) return "the sets and engaged elements need more than 11 links";
  if (t.shiftElements <= t.engaged) return "shiftElements must exceed engaged";
  if (t.brakes.min < 0 || t.brakes.min > t.brakes.max) return "the brake range is empty";
  if (t.freeLinks.min < 0 || t.freeLinks.min > t.freeLinks.max || t.freeLinks.max > 2)
    return "freeLinks lies outside 0 to 2";
  if (!(t.kMin < t.kMax) || !(t.kMax < -1.01) || !std::isfinite(t.kMin))
    return "the k box must be a range of negative k below -1";
  if (t.gears() > t.shiftElements * 8) return "more gears than modes";
  return nullptr;
}

StageCounts& StageCounts::operator+=(const StageCounts& o) {
  structures += o.structures, placed += o.placed, choicesInSpace += o.choicesInSpace;
  sameLinks += o.sameLinks, noDirectDrive += o.noDirectDrive, noReverse += o.noReverse;
  gearUnreachable += o.gearUnreachable, structuresKept += o.structuresKept;
  topologies += o.topologies, assignments += o.assignments, boxRejected += o.boxRejected;
  cellCuts += o.cellCuts, sameRatioCuts += o.sameRatioCuts, fitted += o.fitted, withinTolerance += o.withinTolerance, undecided += o.undecided;
  candidates += o.candidates;
  return *this;
}

namespace {

constexpr int kStructuresPerChunk = 32;

std::int64_t binomial(int n, int k) {
  if (k < 0 || k > n) return 0;
  std::int64_t r = 1;
  for (int i = 1; i <= k; ++i) r = r * (n - k + i) / i;
  return r;
}

int maxClutches(const Target& t) {
  // The scheme model: at most 8 mechanisms (sets and clutches), 13 elements (links and clutches).
  return std::min({8 - t.planetarySets, 13 - t.links(), t.shiftElements - t.brakes.min});
}

bool isDirectTarget(const Target& t, double r) { return t.directDrive && std::abs(r - 1) < 1e-12; }

// Sets of `e` elements numbered by the combinatorial number system.
struct Ranker {
  std::vector<std::array<std::int64_t, 6>> c;
  explicit Ranker(int elements) : c(elements + 1) {
    for (int n = 0; n <= elements; ++n)
      for (int k = 0; k < 6; ++k) c[n][k] = binomial(n, k);
  }
  std::int64_t rank(const int* sorted, int e) const {
    std::int64_t r = 0;
    for (int i = 0; i < e; ++i) r += c[sorted[i]][i + 1];
    return r;
  }
};

using CellMask = std::bitset<512>;

struct ModeInfo {
  ModeRatio ratio;
  std::uint64_t mask = 0;
  std::array<int, 4> elements{};
  int sameAs = -1;  // the first mode with the very same ratio function of the k
};

class StructureSearch {
 public:
  // `stop`, when set during the run, ends it early: one structure can take minutes, and
  // an interrupted search should end at once (what it found of this structure is then
  // thrown away by the caller).
  StructureSearch(const Target& t, const Structure& s, StageCounts& counts, const std::atomic<bool>* stop = nullptr)
      : t_(t), s_(s), counts_(counts), stop_(stop), kin_(s), ranker_(static_cast<int>(kin_.elements().size())) {}

  void run(std::vector<Candidate>& out);

 private:
  bool buildModes();
  void markSameRatios();
  void walk(int pos, std::uint64_t unionMask, const CellMask& cells, std::vector<int>& assignment);
  void planOrder();
  const CellMask& boxMask(int gear, int mode);
  const std::vector<int>& swapsOf(int gear, int from);
  bool acceptUnion(std::uint64_t mask) const;
  bool canonical(std::uint64_t mask) const;
  bool stopped() const { return stop_ != nullptr && stop_->load(std::memory_order_relaxed); }
  int modeOf(const int* sorted) const { return static_cast<int>(ranker_.rank(sorted, t_.engaged)); }
  Candidate makeCandidate(std::uint64_t mask, const std::vector<int>& assignment, const FitOutcome& fit) const;
  struct Assignment;
  void buildProblem(const std::vector<Assignment>& assignments, std::vector<int>& local, TopologyProblem& problem) const;

  const Target& t_;
  const Structure& s_;
  StageCounts& counts_;
  const std::atomic<bool>* stop_;
  Kinematics kin_;
  Ranker ranker_;
  Box box_;
  std::vector<double> targets_;
  // Kept from one structure to the next on each thread: a ten-speed structure has
  // 123,410 modes, and memory given back and taken again for each one costs the whole
  // process its page tables' lock.
  std::vector<ModeInfo>& modes_ = scratch().modes;
  std::vector<std::vector<char>>& fits_ = scratch().fits;  // [gear][mode]
  struct Scratch {
    std::vector<ModeInfo> modes;
    std::vector<std::vector<char>> fits;
  };
  static Scratch& scratch() {
    thread_local Scratch s;
    return s;
  }
  std::vector<std::vector<int>> fitList_;     // [gear] modes in rank order
  std::vector<int> order_, anchor_;
  std::vector<std::vector<int>> elementImage_;  // [automorphism][element]
  // The k box cut into a grid shared by all gears: which cells can hold gear g in mode
  // m (computed when first asked). Each coarse cell is halved in every k into fine
  // cells, numbered coarse * 2^n + sub; a fine cell is tested only inside a coarse one
  // that holds the gear.
  std::vector<Box> coarse_, cells_;
  std::unordered_map<int, std::vector<CellMask>> cellMasks_;  // [first mode of a ratio][gear]
  std::vector<double> bandLo_, bandHi_;                             // [gear] the tolerance band
  std::vector<std::vector<char>> apart_;                            // [gear][gear] bands do not meet
  std::unordered_map<std::int64_t, std::vector<int>> swaps_;        // [gear, mode] swapsOf
  struct Assignment {
    std::vector<int> modes;
    CellMask cells;
  };
  std::map<std::uint64_t, std::vector<Assignment>> topologies_;
};

// Coarse cells per k: the coarse grid has at most 64 cells, the fine one (2^n times
// as many) at most 512.
int cellsPerSet(int sets) { return sets <= 2 ? 8 : sets == 3 ? 4 : sets == 4 ? 2 : 1; }

bool StructureSearch::buildModes() {
  const int e = t_.engaged, n = t_.planetarySets;
  const int elements = static_cast<int>(kin_.elements().size());
  for (int j = 0; j < n; ++j) box_.lo[j] = t_.kMin, box_.hi[j] = t_.kMax;
  const int per = cellsPerSet(n);
  int cellCount = 1;
  for (int j = 0; j < n; ++j) cellCount *= per;
  const double step = (t_.kMax - t_.kMin) / per;
  for (int cell = 0; cell < cellCount; ++cell) {
    Box b;
    for (int j = 0, rest = cell; j < n; ++j, rest /= per) {
      b.lo[j] = t_.kMin + step * (rest % per);
      b.hi[j] = (rest % per == per - 1) ? t_.kMax : b.lo[j] + step;
    }
    coarse_.push_back(b);
    for (int sub = 0; sub < (1 << n); ++sub) {
      Box f = b;
      for (int j = 0; j < n; ++j) {
        const double mid = (b.lo[j] + b.hi[j]) / 2;
        (sub >> j & 1 ? f.lo[j] : f.hi[j]) = mid;
      }
      cells_.push_back(f);
    }
  }
  modes_.assign(binomial(elements, e), ModeInfo{});
  std::array<int, 4> c{};
  auto visit = [&](auto&& self, int depth, int from) -> void {
    if (depth == e) {
      ModeInfo& m = modes_[modeOf(c.data())];
      m.elements = c;
      for (int i = 0; i < e; ++i) m.mask |= std::uint64_t{1} << c[i];
      m.ratio = kin_.mode(c.data(), e);
      return;
    }
    for (int i = from; i < elements; ++i) c[depth] = i, self(self, depth + 1, i + 1);
  };
  visit(visit, 0, 0);
  // Most modes share their ratio with others: what depends on the ratio alone is worked
  // out once, on the first mode of each ratio, and read through sameAs.
  markSameRatios();
  for (std::size_t m = 0; m < modes_.size(); ++m) {
    ModeRatio& r = modes_[m].ratio;
    // A factor shared by both determinants is a pole only where it vanishes.
    if (modes_[m].sameAs == static_cast<int>(m) && r.proper && !ratioRange(r.num, r.den, n, box_).bounded)
      cancelCommonFactor(r, n);
  }

  targets_ = t_.forward;
  targets_.insert(targets_.end(), t_.reverse.begin(), t_.reverse.end());
  const int gears = static_cast<int>(targets_.size());
  fits_.resize(gears);
  for (auto& f : fits_) f.assign(modes_.size(), 0);
  fitList_.assign(gears, {});
  for (double r : targets_) {
    bandLo_.push_back(r > 0 ? r * (1 - t_.tolerance) : r * (1 + t_.tolerance));
    bandHi_.push_back(r > 0 ? r * (1 + t_.tolerance) : r * (1 - t_.tolerance));
  }
  apart_.assign(gears, std::vector<char>(gears, 0));
  for (int g = 0; g < gears; ++g)
    for (int h = 0; h < gears; ++h) apart_[g][h] = bandHi_[g] < bandLo_[h] || bandHi_[h] < bandLo_[g];
  bool anyDirect = false, anyReverse = t_.reverse.empty(), everyGear = true;
  std::array<double, MAX_COEFFICIENTS> nv, dv;
  for (std::size_t m = 0; m < modes_.size(); ++m) {
    const ModeInfo& mode = modes_[m];
    if (!mode.ratio.proper || mode.sameAs != static_cast<int>(m)) continue;
    // The corners once per ratio, for the bands of every gear.
    cornerValues(mode.ratio.num, n, box_, nv);
    cornerValues(mode.ratio.den, n, box_, dv);
    const RatioRange range = rangeFromCorners(nv, dv, n);
    for (int g = 0; g < gears; ++g) {
      bool fits;
      if (isDirectTarget(t_, targets_[g])) fits = mode.ratio.direct;
      else if (mode.ratio.direct) fits = std::abs(targets_[g] - 1) <= t_.tolerance * std::abs(targets_[g]);
      else fits = mayLieIn(range, nv, dv, n, bandLo_[g], bandHi_[g]);
      fits_[g][m] = fits;
    }
  }
  for (int g = 0; g < gears; ++g)
    for (std::size_t m = 0; m < modes_.size(); ++m)
      if ((fits_[g][m] = fits_[g][modes_[m].sameAs])) fitList_[g].push_back(static_cast<int>(m));
  for (int g = 0; g < gears; ++g) {
    if (isDirectTarget(t_, targets_[g])) anyDirect = !fitList_[g].empty();
    if (g >= static_cast<int>(t_.forward.size()) && !fitList_[g].empty()) anyReverse = true;
    everyGear &= !fitList_[g].empty();
  }
  const bool wantsDirect = std::any_of(t_.forward.begin(), t_.forward.end(),
                                       [&](double r) { return isDirectTarget(t_, r); });
  if (wantsDirect && !anyDirect) return ++counts_.noDirectDrive, false;
  if (!anyReverse) return ++counts_.noReverse, false;
  if (!everyGear) return ++counts_.gearUnreachable, false;
  ++counts_.structuresKept;
  return true;
}

// Modes that differ in their elements but not in their ratio (an element that joins
// what the others already hold together): two gears whose bands do not meet cannot
// take two of them. Found by the ratio at two points of no special meaning, then
// proved equal.
void StructureSearch::markSameRatios() {
  const int n = t_.planetarySets;
  const double p1[MAX_SETS] = {-2.1373, -3.4159, -1.7321, -4.1414, -2.6458};
  const double p2[MAX_SETS] = {-3.3166, -1.6180, -2.8284, -1.9365, -4.3589};
  std::vector<std::pair<std::array<double, 2>, int>> keyed;
  for (std::size_t m = 0; m < modes_.size(); ++m) {
    const ModeRatio& r = modes_[m].ratio;
    if (!r.proper) continue;
    const double d1 = evaluate(r.den, n, p1), d2 = evaluate(r.den, n, p2);
    if (d1 == 0 || d2 == 0) continue;
    keyed.push_back({{evaluate(r.num, n, p1) / d1, evaluate(r.num, n, p2) / d2}, static_cast<int>(m)});
  }
  std::sort(keyed.begin(), keyed.end());
  const auto near = [](double a, double b) { return std::abs(a - b) <= 1e-9 * (1 + std::abs(a)); };
  std::vector<std::size_t> roots;
  for (std::size_t i = 0; i < keyed.size();) {
    std::size_t end = i + 1;
    while (end < keyed.size() && near(keyed[end].first[0], keyed[end - 1].first[0])) ++end;
    // Within a run of near values, each mode joins the first earlier one it equals that
    // joined none itself; a run can hold thousands of modes of a few ratios.
    roots.assign(1, i);
    for (std::size_t a = i + 1; a < end; ++a) {
      ModeInfo& ma = modes_[keyed[a].second];
      for (std::size_t b : roots) {
        if (!near(keyed[a].first[1], keyed[b].first[1])) continue;
        if (!sameRatio(ma.ratio, modes_[keyed[b].second].ratio, n)) continue;
        ma.sameAs = keyed[b].second;
        break;
      }
      if (ma.sameAs < 0) roots.push_back(a);
    }
    i = end;
  }
  for (std::size_t m = 0; m < modes_.size(); ++m)
    if (modes_[m].sameAs < 0) modes_[m].sameAs = static_cast<int>(m);
}

bool StructureSearch::acceptUnion(std::uint64_t mask) const {
  int brakes = 0, clutches = 0;
  std::vector<int> freeClutches(s_.links(), 0);
  for (std::uint64_t m = mask; m; m &= m - 1) {
    const ShiftElement& e = kin_.elements()[std::countr_zero(m)];
    if (e.brake()) {
      ++brakes;
    } else {
      ++clutches;
      ++freeClutches[e.a];
      ++freeClutches[e.b];
    }
  }
  if (brakes < t_.brakes.min || brakes > t_.brakes.max || clutches > maxClutches(t_)) return false;
  // A free link is reached through clutches only; with fewer than two it is no link of
  // its own but an element engaged in every gear (or never).
  for (int l = s_.memberLinks; l < s_.links(); ++l)
    if (freeClutches[l] < 2) return false;
  return true;
}

bool StructureSearch::canonical(std::uint64_t mask) const {
  for (const auto& image : elementImage_) {
    std::uint64_t moved = 0;
    for (std::uint64_t m = mask; m; m &= m - 1) moved |= std::uint64_t{1} << image[std::countr_zero(m)];
    if (moved < mask) return false;
  }
  return true;
}

const CellMask& StructureSearch::boxMask(int gear, int mode) {
  mode = modes_[mode].sameAs;
  auto [place, inserted] = cellMasks_.try_emplace(mode);
  std::vector<CellMask>& masks = place->second;
  if (!inserted) return masks[gear];
  // The masks of every gear the mode may serve at once, the corners of each cell once.
  const int gears = static_cast<int>(targets_.size()), n = t_.planetarySets;
  masks.assign(gears, CellMask{});
  const ModeRatio& m = modes_[mode].ratio;
  if (m.direct) {
    for (int g = 0; g < gears; ++g)
      for (std::size_t c = 0; c < cells_.size(); ++c) masks[g].set(c);
    return masks[gear];
  }
  std::array<double, MAX_COEFFICIENTS> nv, dv;
  std::array<double, MAX_GRID> ngrid, dgrid;
  const int sub = 1 << n;
  std::vector<int> held;
  for (std::size_t c = 0; c < coarse_.size(); ++c) {
    halfCornerValues(m.num, n, coarse_[c], ngrid);
    halfCornerValues(m.den, n, coarse_[c], dgrid);
    // The coarse cell's corners are the outer points of its halving grid.
    for (int corner = 0; corner < sub; ++corner) {
      int index = 0, place = 1;
      for (int j = 0; j < n; ++j, place *= 3) index += 2 * (corner >> j & 1) * place;
      nv[corner] = ngrid[index], dv[corner] = dgrid[index];
    }
    RatioRange range = rangeFromCorners(nv, dv, n);
    held.clear();
    for (int g = 0; g < gears; ++g)
      if (fits_[g][mode] && mayLieIn(range, nv, dv, n, bandLo_[g], bandHi_[g])) held.push_back(g);
    if (held.empty()) continue;
    for (int half = 0; half < sub; ++half) {
      halfCorners(ngrid, n, half, nv), halfCorners(dgrid, n, half, dv);
      range = rangeFromCorners(nv, dv, n);
      for (int g : held)
        if (mayLieIn(range, nv, dv, n, bandLo_[g], bandHi_[g])) masks[g].set(c * sub + half);
    }
  }
  return masks[gear];
}

void StructureSearch::walk(int pos, std::uint64_t unionMask, const CellMask& cells, std::vector<int>& assignment) {
  const int limit = t_.shiftElements;
  if (stopped()) return;
  if (pos == static_cast<int>(order_.size())) {
    if (std::popcount(unionMask) == limit && acceptUnion(unionMask) && canonical(unionMask))
      topologies_[unionMask].push_back({assignment, cells});
    return;
  }
  const int gear = order_[pos];
  auto tryMode = [&](int m) {
    if (!fits_[gear][m]) return;
    for (int i = 0; i < pos; ++i) {
      const int other = assignment[order_[i]];
      if (other == m) return;
      if (modes_[other].sameAs == modes_[m].sameAs && apart_[gear][order_[i]]) return void(++counts_.sameRatioCuts);
    }
    const std::uint64_t grown = unionMask | modes_[m].mask;
    if (std::popcount(grown) > limit) return;
    // The bound shared by the gears so far: some cell must hold them all.
    const CellMask still = cells & boxMask(gear, m);
    if (still.none()) return void(++counts_.cellCuts);
    assignment[gear] = m;
    walk(pos + 1, grown, still, assignment);
    assignment[gear] = -1;
  };
  if (anchor_[pos] >= 0) {
    for (int m : swapsOf(gear, assignment[anchor_[pos]])) tryMode(m);
    return;
  }
  for (int m : fitList_[gear]) tryMode(m);
}

// The modes of `gear` one swap from mode `from` (one element out, one in), in the order
// of the element taken out and the one put in; kept per structure, since many partial
// assignments share the same neighbour.
const std::vector<int>& StructureSearch::swapsOf(int gear, int from) {
  auto [place, inserted] = swaps_.try_emplace(static_cast<std::int64_t>(gear) * std::int64_t(modes_.size()) + from);
  if (!inserted) return place->second;
  const ModeInfo& next = modes_[from];
  const int e = t_.engaged, elements = static_cast<int>(kin_.elements().size());
  for (int out = 0; out < e; ++out)
    for (int in = 0; in < elements; ++in) {
      if (next.mask >> in & 1) continue;
      std::array<int, 4> c = next.elements;
      c[out] = in;
      // Restore the order around the one element replaced.
      for (int i = out; i > 0 && c[i] < c[i - 1]; --i) std::swap(c[i], c[i - 1]);
      for (int i = out; i + 1 < e && c[i] > c[i + 1]; ++i) std::swap(c[i], c[i + 1]);
      const int m = modeOf(c.data());
      if (fits_[gear][m]) place->second.push_back(m);
    }
  return place->second;
}

// The gears in the order they are placed: the forward gear with the fewest modes first
// (the direct drive, as a rule), the chain of single swaps outwards from it, then the
// reverse gears. anchor: the gear whose mode a gear's mode swaps one element of.
void StructureSearch::planOrder() {
  const int forward = static_cast<int>(t_.forward.size()), gears = static_cast<int>(targets_.size());
  order_.clear();
  anchor_.clear();
  int first = 0;
  for (int g = 1; g < forward; ++g)
    if (fitList_[g].size() < fitList_[first].size()) first = g;
  const bool chain = t_.singleSwap;
  if (forward > 0) {
    order_.push_back(first), anchor_.push_back(-1);
    for (int g = first - 1; g >= 0; --g) order_.push_back(g), anchor_.push_back(chain ? g + 1 : -1);
    for (int g = first + 1; g < forward; ++g) order_.push_back(g), anchor_.push_back(chain ? g - 1 : -1);
  }
  for (int g = forward; g < gears; ++g) order_.push_back(g), anchor_.push_back(-1);
}

void StructureSearch::run(std::vector<Candidate>& out) {
  for (int j = 0; j + 1 < s_.sets; ++j)
    for (int i = j + 1; i < s_.sets; ++i) {
      std::array<int, 3> a{s_.link(j, 0), s_.link(j, 1), s_.link(j, 2)};
      std::array<int, 3> b{s_.link(i, 0), s_.link(i, 1), s_.link(i, 2)};
      std::sort(a.begin(), a.end());
      std::sort(b.begin(), b.end());
      if (a == b) return void(++counts_.sameLinks);
    }
  const int brakes = s_.links() - 2;
  const int clutches = s_.links() * (s_.links() - 1) / 2;
  for (int b = t_.brakes.min; b <= std::min(t_.brakes.max, t_.shiftElements); ++b)
    if (t_.shiftElements - b <= maxClutches(t_))
      counts_.choicesInSpace += binomial(brakes, b) * binomial(clutches, t_.shiftElements - b);
  if (!buildModes()) return;

  const auto& elements = kin_.elements();
  for (const auto& g : s_.automorphisms) {
    std::vector<int> image(elements.size());
    for (std::size_t i = 0; i < elements.size(); ++i) {
      ShiftElement moved{g[elements[i].a], elements[i].brake() ? -1 : g[elements[i].b]};
      if (!moved.brake() && moved.a > moved.b) std::swap(moved.a, moved.b);
      image[i] = static_cast<int>(std::find(elements.begin(), elements.end(), moved) - elements.begin());
    }
    elementImage_.push_back(std::move(image));
  }
  planOrder();
  std::vector<int> assignment(targets_.size(), -1);
  CellMask all;
  for (std::size_t c = 0; c < cells_.size(); ++c) all.set(c);
  walk(0, 0, all, assignment);

  TopologyProblem problem;
  problem.sets = t_.planetarySets;
  problem.targets = targets_;
  problem.tolerance = t_.tolerance;
  problem.box = box_;
  std::vector<int> local(modes_.size(), -1);
  for (const auto& [mask, assignments] : topologies_) {
    if (stopped()) return;
    ++counts_.topologies;
    counts_.assignments += static_cast<std::int64_t>(assignments.size());
    buildProblem(assignments, local, problem);
    const FitOutcome fit = fitTopology(problem);
    counts_.fitted += fit.fittedAssignments;
    counts_.boxRejected += fit.provedEmpty;
    if (fit.verdict != FitVerdict::Found) {
      counts_.undecided += fit.verdict == FitVerdict::Undecided;
      continue;
    }
    ++counts_.withinTolerance;
    out.push_back(makeCandidate(mask, assignments[fit.assignment].modes, fit));
  }
}

// The topology's modes numbered locally, its assignments in them, and where to begin:
// the cells of the k grid some assignment may hold in, each with those assignments.
// Cells that differ only in k no mode depends on are one start, widened to the whole
// range in those k.
void StructureSearch::buildProblem(const std::vector<Assignment>& assignments, std::vector<int>& local,
                                   TopologyProblem& problem) const {
  problem.modes.clear();
  problem.assignments.clear();
  problem.starts.clear();
  unsigned seen = 0;
  for (const Assignment& a : assignments) {
    std::vector<int> modes;
    for (int mode : a.modes) {
      const int m = modes_[mode].sameAs;
      if (local[m] < 0) {
        local[m] = static_cast<int>(problem.modes.size());
        problem.modes.push_back(&modes_[m].ratio);
        seen |= dependence(modes_[m].ratio, t_.planetarySets);
      }
      modes.push_back(local[m]);
    }
    problem.assignments.push_back(std::move(modes));
  }
  for (const Assignment& a : assignments)
    for (int m : a.modes) local[modes_[m].sameAs] = -1;
  std::vector<int> startOf(cells_.size());
  for (std::size_t c = 0; c < cells_.size(); ++c) {
    Box b = cells_[c];
    for (int j = 0; j < t_.planetarySets; ++j)
      if (!(seen >> j & 1)) b.lo[j] = box_.lo[j], b.hi[j] = box_.hi[j];
    const auto same = [&](const TopologyProblem::Start& s) {
      return std::equal(b.lo.begin(), b.lo.end(), s.box.lo.begin()) && std::equal(b.hi.begin(), b.hi.end(), s.box.hi.begin());
    };
    const auto found = std::find_if(problem.starts.begin(), problem.starts.end(), same);
    startOf[c] = static_cast<int>(found - problem.starts.begin());
    if (found == problem.starts.end()) problem.starts.emplace_back().box = b;
  }
  std::vector<int> lastAdded(problem.starts.size(), -1);
  for (std::size_t a = 0; a < assignments.size(); ++a) {
    const CellMask& cells = assignments[a].cells;
    for (std::size_t c = cells._Find_first(); c < cells_.size(); c = cells._Find_next(c)) {
      const int s = startOf[c];
      if (lastAdded[s] == static_cast<int>(a)) continue;
      lastAdded[s] = static_cast<int>(a);
      problem.starts[s].assignments.push_back(static_cast<int>(a));
    }
  }
  // A start no assignment holds in is no start.
  std::erase_if(problem.starts, [](const TopologyProblem::Start& s) { return s.assignments.empty(); });
}

Candidate StructureSearch::makeCandidate(std::uint64_t mask, const std::vector<int>& assignment,
                                         const FitOutcome& fit) const {
  Candidate c;
  const int links = s_.links();
  std::vector<int> number(links);
  number[s_.o] = 0;
  number[s_.x] = 1;
  for (int l = 0, next = 2; l < links; ++l)
    if (l != s_.o && l != s_.x) number[l] = next++;
  auto letter = [&](int l) { return number[l] == 0 ? 'O' : number[l] == 1 ? 'X' : char('a' + number[l] - 2); };
  c.linkCount = links;
  std::string text = "sets ";
  for (int j = 0; j < s_.sets; ++j) {
    c.sets.push_back({number[s_.link(j, SUN)], number[s_.link(j, RING)], number[s_.link(j, CARRIER)]});
    if (j) text += ',';
    for (int t = 0; t < 3; ++t) text += letter(s_.link(j, t));
  }
  if (s_.freeLinks) {
    text += "; free ";
    for (int l = s_.memberLinks; l < links; ++l) text += letter(l);
  }
  std::vector<int> position(kin_.elements().size(), -1);
  std::string brakes, clutches;
  for (std::uint64_t m = mask; m; m &= m - 1) {
    const int i = std::countr_zero(m);
    const ShiftElement& e = kin_.elements()[i];
    position[i] = static_cast<int>(c.elements.size());
    c.elements.push_back({number[e.a], e.brake() ? -1 : number[e.b]});
    if (e.brake()) {
      brakes += brakes.empty() ? "" : ",";
      brakes += letter(e.a);
    } else {
      clutches += clutches.empty() ? "" : ",";
      clutches += letter(e.a);
      clutches += letter(e.b);
    }
  }
  c.structure = text + "; brakes " + (brakes.empty() ? "-" : brakes) + "; clutches " +
                (clutches.empty() ? "-" : clutches);
  // The k as a scheme file holds them, single precision.
  c.k = fit.k;
  for (double& k : c.k) k = static_cast<float>(k);
  std::vector<double> teethK = c.k;
  for (int j = 0; j < t_.planetarySets; ++j) {
    const TeethPair three = nearestTeeth(c.k[j], 3, t_.kMin, t_.kMax);
    const TeethPair four = nearestTeeth(c.k[j], 4, t_.kMin, t_.kMax);
    c.teeth.push_back({three.sun, three.ring, four.sun, four.ring});
    if (three.found()) teethK[j] = three.k();
  }
  for (std::size_t g = 0; g < assignment.size(); ++g) {
    Gear gear;
    gear.target = targets_[g];
    const ModeInfo& m = modes_[assignment[g]];
    for (int i = 0; i < t_.engaged; ++i) gear.engaged.push_back(position[m.elements[i]]);
    std::sort(gear.engaged.begin(), gear.engaged.end());
    const ModeRatio& ratio = modes_[m.sameAs].ratio;
    gear.ratio = evaluate(ratio.num, t_.planetarySets, c.k.data()) / evaluate(ratio.den, t_.planetarySets, c.k.data());
    gear.teethRatio = evaluate(ratio.num, t_.planetarySets, teethK.data()) /
                      evaluate(ratio.den, t_.planetarySets, teethK.data());
    c.gears.push_back(gear);
  }
  c.metrics.maxError = fit.maxError;
  return c;
}

double roundTo(double v, double step) { return std::round(v / step) * step; }

// Equal gears with equal k: one kinematic scheme, several placements.
std::vector<double> equivalenceKey(const Candidate& c) {
  std::vector<double> key;
  for (const Gear& g : c.gears) key.push_back(roundTo(g.ratio / g.target, 1e-5));
  std::vector<double> k = c.k;
  std::sort(k.begin(), k.end());
  for (double v : k) key.push_back(roundTo(v, 1e-4));
  return key;
}

// The ratio of each gear of a candidate as a function of the k of its sets, from its
// own structure and elements.
struct GearFunctions {
  int sets = 0;
  std::vector<ModeRatio> gears;
};

GearFunctions gearFunctions(const Candidate& c) {
  GearFunctions f;
  Structure s;
  s.sets = static_cast<int>(c.sets.size());
  s.memberLinks = c.linkCount;  // the kinematics count links, free or not, alike
  for (const auto& set : c.sets) s.member.insert(s.member.end(), set.begin(), set.end());
  s.o = 0, s.x = 1;
  const Kinematics kin(s);
  f.sets = s.sets;
  for (const Gear& g : c.gears) {
    std::array<int, 4> index{};
    int count = 0;
    for (int e : g.engaged) {
      ShiftElement element = c.elements[e];
      if (!element.brake() && element.a > element.b) std::swap(element.a, element.b);
      const auto at = std::find(kin.elements().begin(), kin.elements().end(), element);
      index[count++] = static_cast<int>(at - kin.elements().begin());
    }
    f.gears.push_back(kin.mode(index.data(), count));
  }
  return f;
}

// Whether the gears `f` describe give the gears of `head` at head's k, its sets in some
// order: the same gearbox, whatever k each fit settled on.
bool sameGearsAt(const GearFunctions& f, const Candidate& head) {
  if (f.gears.size() != head.gears.size() || head.k.size() != static_cast<std::size_t>(f.sets)) return false;
  std::vector<int> order(f.sets);
  for (int j = 0; j < f.sets; ++j) order[j] = j;
  do {
    double k[MAX_SETS];
    for (int j = 0; j < f.sets; ++j) k[j] = head.k[order[j]];
    bool same = true;
    for (std::size_t g = 0; g < f.gears.size() && same; ++g) {
      const double den = evaluate(f.gears[g].den, f.sets, k), want = head.gears[g].ratio;
      same = den != 0 && std::abs(evaluate(f.gears[g].num, f.sets, k) / den - want) <= 1e-7 * std::abs(want);
    }
    if (same) return true;
  } while (std::next_permutation(order.begin(), order.end()));
  return false;
}

// The keys of the ranking in the order of RankKey, rounded so that near values tie.
std::array<double, 7> rankValues(const Metrics& m) {
  return {std::round(m.maxError * 1e6),        m.planar == 1 ? 0.0 : 1.0,
          -roundTo(m.minEfficiency, 1e-5),     roundTo(m.maxElementSpeed, 1e-4),
          roundTo(m.maxPlanetSpeed, 1e-4),     roundTo(m.maxElementTorque, 1e-4),
          roundTo(m.kOffCentre, 1e-4)};
}

}  // namespace

bool rankLess(const Candidate& a, const Candidate& b) {
  const auto x = rankValues(a.metrics), y = rankValues(b.metrics);
  if (x != y) return x < y;
  return a.structure < b.structure;
}

void rankBy(std::vector<Candidate>& candidates, RankKey key) {
  const auto i = static_cast<std::size_t>(key);
  std::stable_sort(candidates.begin(), candidates.end(), [i](const Candidate& a, const Candidate& b) {
    return rankValues(a.metrics)[i] < rankValues(b.metrics)[i];
  });
}

ChunkResult merge(const std::vector<ChunkResult>& results) {
  ChunkResult all;
  std::vector<Candidate> flat;
  for (const ChunkResult& r : results) {
    all.counts += r.counts;
    all.chunksDone += r.chunksDone;
    for (const Candidate& c : r.candidates) {
      Candidate head = c;
      head.variants.clear();
      flat.push_back(std::move(head));
      for (const Candidate& v : c.variants) flat.push_back(v);
    }
  }
  if (results.size() == 1) all.chunk = results[0].chunk;
  std::sort(flat.begin(), flat.end(), rankLess);
  std::map<std::vector<double>, std::size_t> entry;
  for (Candidate& c : flat) {
    const auto key = equivalenceKey(c);
    auto found = entry.find(key);
    std::size_t head = found == entry.end() ? all.candidates.size() : found->second;
    // Equal keys catch equal fits. Two fits of one kinematic scheme can also settle
    // apart, where the largest error does not depend on some k: so a candidate with a
    // new key is asked whether its gears give some head's gears at the head's k.
    if (found == entry.end()) {
      const GearFunctions mine = gearFunctions(c);
      for (std::size_t h = 0; h < all.candidates.size() && head == all.candidates.size(); ++h)
        if (sameGearsAt(mine, all.candidates[h])) head = h;
    }
    if (head == all.candidates.size()) {
      entry.emplace(key, head);
      all.candidates.push_back(std::move(c));
    } else {
      all.candidates[head].variants.push_back(std::move(c));
    }
  }
  all.counts.candidates = static_cast<std::int64_t>(all.candidates.size());
  return all;
}

SearchSpace::SearchSpace(const Target& target) : target_(target), structures_(new StructureList) {
  if (targetFault(target)) return;
  for (int f = target.freeLinks.min; f <= target.freeLinks.max; ++f) {
    auto part = enumerateStructures(target.planetarySets, target.links(), f);
    const StructureCounts counts = countStructures(target.planetarySets, target.links(), f);
    structures_->counts.partitions += counts.partitions;
    structures_->counts.placed += counts.placed;
    for (auto& s : part) structures_->structures.push_back(std::move(s));
  }
}

SearchSpace::~SearchSpace() { delete structures_; }

const StructureCounts& SearchSpace::structureCounts() const { return structures_->counts; }

int SearchSpace::chunkCount() const {
  const auto size = structures_->structures.size();
  return static_cast<int>((size + kStructuresPerChunk - 1) / kStructuresPerChunk);
}

ChunkResult SearchSpace::searchChunk(int i, const std::atomic<bool>* stop) const {
  ChunkResult result;
  result.chunk = i;
  if (i < 0 || i >= chunkCount()) return result;
  // The structure counts belong to the first chunk, so that a merge of all chunks has
  // them once.
  if (i == 0) {
    result.counts.structures = structures_->counts.partitions;
    result.counts.placed = structures_->counts.placed;
  }
  const auto& all = structures_->structures;
  const std::size_t end = std::min(all.size(), std::size_t(i + 1) * kStructuresPerChunk);
  std::vector<Candidate> found;
  for (std::size_t s = std::size_t(i) * kStructuresPerChunk; s < end; ++s) {
    if (stop && stop->load()) return result;
    StructureSearch(target_, all[s], result.counts, stop).run(found);
  }
  if (stop && stop->load()) return result;  // the last structure may have been cut short
  std::vector<Candidate> studied;
  for (Candidate& c : found)
    if (studyCandidate(target_, c)) studied.push_back(std::move(c));
  result.candidates = std::move(studied);
  result.chunksDone = 1;
  ChunkResult grouped = merge({result});
  grouped.chunk = i;
  return grouped;
}

int chunkCount(const Target& target) { return SearchSpace(target).chunkCount(); }

ChunkResult searchChunk(const Target& target, int i) { return SearchSpace(target).searchChunk(i); }

RunResult runSearch(const Target& target, const RunOptions& options) {
  const SearchSpace space(target);
  const int chunks = space.chunkCount();
  int threads = options.threads > 0 ? options.threads : static_cast<int>(std::thread::hardware_concurrency());
  threads = std::max(1, std::min(threads, std::max(1, chunks)));
  std::vector<ChunkResult> results(chunks);
  std::vector<char> done(chunks, 0);
  std::atomic<int> next{0};
  std::mutex mutex;
  Progress progress;
  progress.chunkCount = chunks;
  const auto start = std::chrono::steady_clock::now();
  auto work = [&] {
    for (;;) {
      if (options.stop && options.stop->load()) return;
      const int i = next.fetch_add(1);
      if (i >= chunks) return;
      ChunkResult r = space.searchChunk(i, options.stop);
      std::lock_guard lock(mutex);
      if (r.chunksDone == 0) return;  // stopped inside the chunk
      progress.candidates += r.counts.withinTolerance;
      results[i] = std::move(r);
      done[i] = 1;
      ++progress.chunksDone;
      progress.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (options.progress) options.progress(progress);
    }
  };
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (auto& t : pool) t.join();
  RunResult run;
  std::vector<ChunkResult> finished;
  for (int i = 0; i < chunks; ++i)
    if (done[i]) finished.push_back(std::move(results[i]));
  run.complete = static_cast<int>(finished.size()) == chunks;
  run.result = merge(finished);
  if (!done.empty() && !done[0]) {  // chunk 0 carries the structure counts
    run.result.counts.structures = space.structureCounts().partitions;
    run.result.counts.placed = space.structureCounts().placed;
  }
  return run;
}

}  // namespace topology
