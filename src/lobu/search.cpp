// The tooth-number search. Every quantity is a single-precision real computed in the
// written order of operations (the build forbids contraction into fused multiply-adds),
// with pi taken as 3.14159, so that the variants come out digit for digit as the original
// program printed them. Comparisons that reject a candidate are written so that a NaN
// rejects it too.
#include "lobu/search.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <vector>

#include "common/cp866.h"
#include "common/numfmt.h"
#include "lobu/shift_bounds.h"

namespace lobu {

using namespace cp866::literals;

namespace {

int truncToInt(float x) { return static_cast<int>(std::trunc(x)); }

// Far above any ring tooth number (at most TOOTH_NUMBER_LIMIT), well inside int.
constexpr float SUN_LOWER_BOUND_LIMIT = 1.0e6f;

float inv(float a) { return std::tan(a) - a; }

// Where a candidate goes after its checks.
enum class Next { Z4, Z1, Stop };

struct Prepared {
  float k, alpha, tanA, invA, cosA;
  float r2max, r1min, r4min;
  float kmax, kmin;
  float c, smin;
};

Prepared prepare(const DesignData& d) {
  Prepared p{};
  p.k = std::fabs(d.K);
  p.alpha = d.ALFA * PI / 180.0f;
  p.tanA = std::tan(p.alpha);
  p.invA = p.tanA - p.alpha;
  p.cosA = std::cos(p.alpha);
  p.r2max = std::fabs(d.DF2MAX) / 2.0f;
  p.r1min = std::fabs(d.DF1MIN) / 2.0f;
  p.r4min = std::fabs(d.DF4MIN) / 2.0f;
  float delta = d.DELK / p.k;
  p.kmax = (1.0f + delta) * p.k;
  if (p.kmax > K_ABS_MAX) p.kmax = K_ABS_MAX;
  p.kmin = (1.0f - delta) * p.k;
  if (p.kmin < K_ABS_MIN) p.kmin = K_ABS_MIN;
  p.c = (1.0f + 2.0f * d.AKX) * d.M;
  p.smin = MIN_TIP_THICKNESS_FACTOR * d.M;
  return p;
}

float ringTeethLimit(const DesignData& d, const Prepared& p) {
  return (p.r2max - (d.HA + d.CF) * d.M) * 2.0f / d.M;
}

// The largest planet tooth number that can still give a variant, from the planet
// spacing alone. A stored variant has its ring root circle inside r2max, so
// aw + ra4 < r2max; its planets are at least DELTA apart at the first planet count,
// nw >= 3, so DELTA <= 2 aw sin(pi/nw) - 2 ra4 <= sqrt(3) aw - 2 ra4
// < sqrt(3) r2max - (2 + sqrt(3)) ra4; and the planet tip circle lies outside its base
// circle (the c4 check), so ra4 >= M z4 cos(alpha) / 2. The coefficients below are
// rounded the safe way and the margin covers single-precision rounding many times over,
// so a planet above the bound fails the spacing or the ring size on every shift.
// Leaving such planets out changes nothing that is stored: a candidate that stores
// nothing only decides whether the larger planets of its sun are tried, and those are
// above the bound too. Without a positive module there is no bound.
int planetBound(const DesignData& d, const Prepared& p) {
  if (!(d.M > 0.0f) || !(p.cosA > 0.0f)) return std::numeric_limits<int>::max();
  const double r2max = p.r2max;
  const double margin = 1.0e-3 * (1.0 + r2max);
  const double perTooth = 3.7320 * 0.9999 * static_cast<double>(d.M) * p.cosA / 2.0;
  const double room = 1.7322 * r2max + margin - static_cast<double>(d.DELTA);
  if (room < 0.0) return -1;
  const double z4 = std::floor(room / perTooth);
  return z4 >= static_cast<double>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                     : static_cast<int>(z4);
}

// The inverse of inv(a) = tan(a) - a on (0, pi/2), in double precision.
double inverseInvolute(double w) {
  double lo = 0.0, hi = 1.5707963;
  for (int i = 0; i < 60; ++i) {
    const double mid = (lo + hi) / 2.0;
    (std::tan(mid) - mid < w ? lo : hi) = mid;
  }
  return hi;
}

// The largest contact ratio E14 that any shift of any sun and planet of this search can
// reach; infinity where no bound is known (a module, addendum or shift ratio that is not
// positive, or working pressure angles near 90 degrees). Above it no variant can be
// stored, whatever the other limits.
//
// On each gear the path of contact is at most its tip height over the working pitch
// circle divided by sin(aw), aw the working pressure angle; the two tip heights add up to
// (2 HA - dy) M, with the tip shortening dy >= 0 for shifts >= 0, and aw >= alpha. Over
// the base pitch pi M cos(alpha) that is E14 <= 2 HA / (pi sin(alpha) cos(alpha)).
// The solve stops with aw off its root by a step under 1e-5, so that dy may fall below
// zero by Z (1e-5 tan(aw)^2 + rounding) / tan(alpha), Z = (z1 + z4) / 2; that and the
// rounding of single-precision E14 (tip angles from cosines up to COS_LIMIT, sums of
// terms of size Z tan) are added with room to spare.
double contactRatioCeiling(const DesignData& d, const Prepared& p, int z2max, int z2min) {
  constexpr double none = std::numeric_limits<double>::infinity();
  if (!(d.M > 0.0f && d.HA > 0.0f && d.AKX >= 0.0f && p.kmin > 0.0f && p.kmax > 0.0f) || z2max < ZMIN) return none;
  const double M = d.M, alpha = p.alpha, tanA = p.tanA, cosA = p.cosA;
  const double z1min = std::max(static_cast<double>(ZMIN), std::floor(z2min / static_cast<double>(p.kmax)));
  const double zmin = (z1min + ZMIN) / 2.0;
  const double zmax = (z2max / static_cast<double>(p.kmin) + 1.0 + z2max / 2.0 + 4.0) / 2.0;
  const double lowestRout = M * (3.0 * ZMIN + 2.0 * d.HA + d.CF) / 2.0;
  const double x1max = std::max(0.0, (p.r2max - lowestRout) / p.c) * (1.0 + 1e-5) + 1e-3;
  const double wmax = ((1.0 + d.AKX) * x1max * tanA / zmin + p.invA) * (1.0 + 1e-5) + 1e-7;
  const double awmax = inverseInvolute(wmax) + 1e-4;
  if (!(awmax < 1.4)) return none;
  const double tmax = std::tan(awmax);
  const double dyBelowZero = zmax * (1e-5 * tmax * tmax + 1e-6 * (tmax + wmax + awmax + 1.0)) / tanA +
                             1e-6 * (z2max + 2.0 * x1max + 10.0);
  const double awmin = alpha - 2e-5 - 1e-6 / tanA;
  if (!(awmin > 0.0)) return none;
  const double ceiling = (2.0 * d.HA + dyBelowZero) / (3.14159 * std::sin(awmin) * cosA);
  const double relative = 1e-6 * (2.0 + zmax / z1min);
  const double rounding = relative * (4.0 * zmax * tmax + 64.0 * zmax + 40.0) / (2.0 * 3.14159);
  return ceiling * (1.0 + 1e-3) + rounding + 1e-3;
}

struct Triple {
  int z1 = 0, z2 = 0, z4 = 0;
  bool operator==(const Triple&) const = default;
};

// One shift of the sun that passes the sun-planet checks: what the planet counts and the
// stored variant need of it.
struct ShiftPass {
  float x1, x4, rf1, rf4, alw, aw, ra1, ra4, aa4, e14;
};

// The shift loop of one sun and planet. Nothing in it depends on the ring: every ring
// tooth number that tries this pair walks the same shifts and sees the same passes, and
// only the planet counts differ. So the passes found are kept, in the order tried, with
// the point where the loop goes on and how it ends once no further shift passes.
struct ShiftRun {
  std::vector<ShiftPass> passes;
  float nextX1 = 0.0f;
  bool ended = false;
  Next end = Next::Z4;
  // No shift from 0 up to here passes the sun-planet checks (negative: none shown yet);
  // the bounds failed to show it up to `unshownFrom`.
  double passFreeUpTo = -1.0;
  double unshownFrom = std::numeric_limits<double>::infinity();
};

// The shift runs of the pairs tried so far, for as long as they fit the budget; past it
// they are dropped and found again, which gives the same values.
class ShiftCache {
 public:
  ShiftRun& runFor(int z1, int z4, float startX1) {
    if (size_ > BUDGET) {
      runs_.clear();
      size_ = 0;
    }
    const auto key = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(z1)) << 32) |
                     static_cast<std::uint32_t>(z4);
    auto [it, fresh] = runs_.try_emplace(key);
    if (fresh) {
      it->second.nextX1 = startX1;
      ++size_;
    }
    return it->second;
  }
  void grew() { ++size_; }

 private:
  static constexpr std::size_t BUDGET = 1u << 20;  // runs and passes, some 40 MB at most
  std::unordered_map<std::uint64_t, ShiftRun> runs_;
  std::size_t size_ = 0;
};

struct SearchState {
  const DesignData& d;
  const Prepared& p;
  SearchOutcome& out;
  std::optional<Triple> lastStored;
  ShiftCache* cache;              // none in the plain search
  PressureAngleSolver* solver;    // none in the plain search
  struct FirstCount {
    int sum = 0, count = 0;  // the smallest planet count from 3 on that divides sum
  } firstCount{};
  std::vector<double> ringAngleCosines;  // ringAngleCos by z2 - z4, NaN until worked out
  double ringAngleCos(const PairGeometry& g, int u) {
    if (u < 0) return lobu::ringAngleCos(g, u);
    if (static_cast<std::size_t>(u) >= ringAngleCosines.size())
      ringAngleCosines.resize(static_cast<std::size_t>(u) + 1, std::numeric_limits<double>::quiet_NaN());
    double& c = ringAngleCosines[static_cast<std::size_t>(u)];
    if (std::isnan(c)) c = lobu::ringAngleCos(g, u);
    return c;
  }
};

// The working pressure angle of one shift with its tangent: by the solver when there is
// one, else by the plain solve.
std::optional<PressureAngleSolver::Angle> pressureAngle(PressureAngleSolver* solver, const Prepared& p, float fz1,
                                                        float fz4, float x1, float x4) {
  if (solver) return solver->solve(pressureAngleTarget(fz1, fz4, x1, x4, p.tanA, p.invA));
  const std::optional<float> a = workingPressureAngle(fz1, fz4, x1, x4, p.tanA, p.invA);
  if (!a) return std::nullopt;
  return PressureAngleSolver::Angle{*a, std::tan(*a)};
}

enum class Shift { Next, End, Pass };

// The sun-planet checks of one shift x1 whose root circles are large enough. Each tip
// thickness, and then the contact ratio, is worked out only when the checks before it
// passed, since every one of these failures retries alike.
Shift checkShift(const DesignData& d, const Prepared& p, float fz1, float fz4, float x1, PressureAngleSolver* solver,
                 ShiftPass& pass) {
  const float x4 = d.AKX * x1;
  const std::optional<PressureAngleSolver::Angle> alw = pressureAngle(solver, p, fz1, fz4, x1, x4);
  if (!alw) return Shift::Next;
  const float cosAlw = std::cos(alw->angle);
  if (!(cosAlw > 0.0f)) return Shift::Next;
  const float a = d.M * (fz1 + fz4) / 2.0f;
  const float aw = a * p.cosA / cosAlw;
  const float dy = x1 + x4 - (aw - a) / d.M;
  const float ra1 = d.M * fz1 / 2.0f + (d.HA + x1 - dy) * d.M;
  const float ra4 = d.M * fz4 / 2.0f + (d.HA + x4 - dy) * d.M;
  const float c1 = d.M * fz1 * p.cosA / (2.0f * ra1);
  const float c4 = d.M * fz4 * p.cosA / (2.0f * ra4);
  if (!(c1 > 0.0f && c1 <= COS_LIMIT) || !(c4 > 0.0f && c4 <= COS_LIMIT)) return Shift::End;
  const float aa1 = std::acos(c1);
  const float tanAa1 = std::tan(aa1);
  const float sa1 = 2.0f * ra1 * ((PI / 2.0f + 2.0f * x1 * p.tanA) / fz1 + p.invA - (tanAa1 - aa1));
  if (!(sa1 >= p.smin)) return Shift::Next;
  const float aa4 = std::acos(c4);
  const float tanAa4 = std::tan(aa4);
  const float sa4 = 2.0f * ra4 * ((PI / 2.0f + 2.0f * x4 * p.tanA) / fz4 + p.invA - (tanAa4 - aa4));
  if (!(sa4 >= p.smin)) return Shift::Next;
  const float e14 = (fz1 * tanAa1 - (fz1 + fz4) * alw->tanAngle + fz4 * tanAa4) / (2.0f * PI);
  if (!(e14 >= d.EMIN)) return Shift::Next;
  const float rf1 = d.M * fz1 / 2.0f - (d.HA + d.CF - x1) * d.M;
  const float rf4 = d.M * fz4 / 2.0f - (d.HA + d.CF - x4) * d.M;
  pass = ShiftPass{x1, x4, rf1, rf4, alw->angle, aw, ra1, ra4, aa4, e14};
  return Shift::Pass;
}

// Whether the loop ends at shift x1 before its pressure angle is solved: a shift too
// large for the step to change it could never reach zero (Z1), root circles too small (Z4).
std::optional<Next> shiftLoopEnd(const DesignData& d, const Prepared& p, float fz1, float fz4, float x1) {
  if (x1 - SHIFT_STEP == x1 || x1 < 0.0f) return Next::Z1;
  const float x4 = d.AKX * x1;
  const float rf1 = d.M * fz1 / 2.0f - (d.HA + d.CF - x1) * d.M;
  const float rf4 = d.M * fz4 / 2.0f - (d.HA + d.CF - x4) * d.M;
  if (rf1 < p.r1min || rf4 < p.r4min) return Next::Z4;
  return std::nullopt;
}

PairGeometry pairGeometry(const DesignData& d, const Prepared& p, float fz1, float fz4) {
  const float a = d.M * (fz1 + fz4) / 2.0f;
  return PairGeometry{d.M,   d.HA,   d.AKX,  fz1,    fz4,     a,          p.alpha, p.tanA,
                      p.invA, p.cosA, p.smin, d.EMIN, COS_LIMIT, PI};
}

// Step D from run.nextX1 on, until a shift passes (true) or the loop ends (false, with
// run.end telling where the search goes next).
bool extendShiftRun(const DesignData& d, const Prepared& p, float fz1, float fz4, ShiftRun& run,
                    PressureAngleSolver* solver) {
  for (float x1 = run.nextX1;; x1 = x1 - SHIFT_STEP) {
    if (const std::optional<Next> end = shiftLoopEnd(d, p, fz1, fz4, x1)) {
      run.ended = true;
      run.end = *end;
      return false;
    }
    ShiftPass pass{};
    switch (checkShift(d, p, fz1, fz4, x1, solver, pass)) {
      case Shift::Next:
        continue;
      case Shift::End:
        run.ended = true;
        run.end = Next::Z4;
        return false;
      case Shift::Pass:
        run.passes.push_back(pass);
        run.nextX1 = x1 - SHIFT_STEP;
        return true;
    }
  }
}

enum class Planets { Retry, Z4, Stop };

// Step E for one passing shift: the ring mesh and the planet counts, storing the variant
// or adding counts to the one just stored. Retry asks for the next shift.
Planets tryPlanetCounts(SearchState& st, int z2, int z1, int z4, float ka, const ShiftPass& s) {
  const DesignData& d = st.d;
  const Prepared& p = st.p;
  const float fz2 = static_cast<float>(z2), fz4 = static_cast<float>(z4);
  // For one shift, everything below but the planet gap is the same for every count, so a
  // stored triple only gathers further counts until the gap fails.
  int j = 1;
  int nw = 2;
  for (;;) {
    nw = nw + 1;
    if (nw > z1 + z2) return Planets::Z4;  // past z1 + z2 no count can assemble
    // Equal spacing: z1 + z2 divisible by the planet count, tested exactly. Every shift
    // of every planet of a sun and ring begins with the same smallest count, found once.
    if (nw == 3 && st.firstCount.sum == z1 + z2) {
      nw = st.firstCount.count;
    } else {
      const int from = nw;
      while ((z1 + z2) % nw != 0) nw = nw + 1;
      if (from == 3) st.firstCount = {z1 + z2, nw};
    }
    const float gap = 2.0f * s.aw * std::sin(PI / static_cast<float>(nw)) - 2.0f * s.ra4;
    if (!(gap >= d.DELTA)) return Planets::Z4;
    const float a42 = d.M * (fz2 - fz4) / 2.0f;
    const float c42 = a42 * p.cosA / s.aw;
    if (!(c42 <= COS_LIMIT && c42 > -1.0f)) return Planets::Z4;
    const float alw42 = std::acos(c42);
    const float xd = (inv(alw42) - p.invA) * (fz2 - fz4) / (2.0f * p.tanA);
    const float x2 = xd + s.x4;
    if (x2 > 3.0f) return Planets::Retry;
    if (!(x2 >= 0.0f)) return Planets::Z4;
    const float rf2 = s.aw + s.ra4 + 0.2f * d.M;
    if (!(rf2 <= p.r2max)) return Planets::Retry;
    const float dy42 = xd - (s.aw - a42) / d.M;
    const float k2 = x2 < 2.0f ? 0.25f - 0.125f * x2 : 0.0f;
    const float ra2 = d.M * fz2 / 2.0f - (d.HA - x2 + dy42 - k2) * d.M;
    // The ring's tip circle must lie outside its base circle, as the sun's and planet's do.
    const float c2 = d.M * fz2 * p.cosA / (2.0f * ra2);
    if (!(c2 > 0.0f && c2 <= COS_LIMIT)) return Planets::Z4;
    const float aa2 = std::acos(c2);
    const float e42 =
        (fz4 * (std::tan(s.aa4) - std::tan(alw42)) - fz2 * (std::tan(aa2) - std::tan(alw42))) / (2.0f * PI);
    if (!(e42 >= d.EMIN)) return Planets::Retry;

    const Triple t{z1, z2, z4};
    VariantTable& table = st.out.table;
    if (st.lastStored && *st.lastStored == t) {
      // Counts beyond the table's room are dropped; the first ones are kept.
      if (j <= MAX_PLANET_COUNTS) {
        ToothVariant& var = table.variants[table.count];
        var.LAM[j] = static_cast<std::int16_t>(nw);
        var.lamCount = static_cast<std::int16_t>(j);
      }
      j = j + 1;
      continue;
    }
    st.lastStored = t;
    if (table.count == MAX_VARIANTS) return Planets::Stop;
    table.count = static_cast<std::int16_t>(table.count + 1);
    table.stored = true;
    ToothVariant& var = table.variants[table.count];
    var = ToothVariant{};
    var.N = table.count;
    var.Z1 = static_cast<std::int16_t>(z1);
    var.Z4 = static_cast<std::int16_t>(z4);
    var.Z2 = static_cast<std::int16_t>(z2);
    var.DF1 = 2.0f * s.rf1;
    var.DF4 = 2.0f * s.rf4;
    var.DF2 = 2.0f * rf2;
    var.K = -ka;
    var.X1 = s.x1;
    var.X4 = s.x4;
    var.X2 = x2;
    var.DA1 = 2.0f * s.ra1;
    var.DA4 = 2.0f * s.ra4;
    var.DA2 = 2.0f * ra2;
    var.DK = (ka - p.k) * 100.0f / p.k;
    var.E14 = s.e14;
    var.E42 = e42;
    var.ALW14 = s.alw * 180.0f / PI;
    var.AW = s.aw;
    var.ALW2 = alw42 * 180.0f / PI;
    var.LAM[1] = static_cast<std::int16_t>(nw);
    var.lamCount = 1;
    j = 2;
  }
}

float startShift(const DesignData& d, const Prepared& p, float fz1, float fz4) {
  const float rout = d.M * (fz1 + 2.0f * fz4 + 2.0f * d.HA + d.CF) / 2.0f;
  return (p.r2max - rout) / p.c;
}

// Whether the shifts of this pair from 0 up to `need` all fail the sun-planet checks:
// known from the run where it has got that far, else shown by the interval bounds on pieces of
// at least an eighth; the rings of the search share what was shown.
bool passFree(const PairGeometry& g, ShiftRun& run, double need) {
  if (run.passFreeUpTo >= need) return true;
  if (!run.passes.empty() && run.passes.back().x1 <= need) return false;  // a pass is known
  if (run.ended) return true;  // and its passes are all above
  if (need >= run.unshownFrom) return false;
  double lo = std::max(0.0, run.passFreeUpTo), width = (need - lo) / 2.0;
  const double piece = width / 4.0;
  while (lo < need) {
    const double hi = std::min(need, lo + width);
    if (shiftsAllFail(g, lo, hi)) {
      lo = hi;
      run.passFreeUpTo = hi;
    } else if (width > piece) {
      width /= 2.0;
    } else {
      run.unshownFrom = need;
      return false;
    }
  }
  return true;
}

enum class Hope { Some, None, NoneFromHere };
constexpr float SHORT_RUN = 40.0f;  // shifts

// Whether (z2, z1, z4) can store anything: NoneFromHere says that neither it nor any
// larger planet of this sun and ring up to z2 - 8 can.
Hope hopeFor(SearchState& st, int z2, int z1, int z4) {
  const float fz1 = static_cast<float>(z1), fz4 = static_cast<float>(z4);
  const PairGeometry g = pairGeometry(st.d, st.p, fz1, fz4);
  const StorableShifts s = storableShifts(g, static_cast<double>(z2), st.ringAngleCos(g, z2 - z4));
  if (s.none) return Hope::NoneFromHere;
  if (s.x1max < 0.0) return Hope::None;
  if (!(s.x1max < std::numeric_limits<double>::infinity())) return Hope::Some;
  const float startX1 = startShift(st.d, st.p, fz1, fz4);
  ShiftRun& run = st.cache->runFor(z1, z4, startX1);
  // A run of a few dozen shifts costs less than the bounds.
  if (!(startX1 >= SHORT_RUN * SHIFT_STEP) && !run.ended) return Hope::Some;
  return passFree(g, run, s.x1max) ? Hope::None : Hope::Some;
}

// Steps D and E for one (z2, z1, z4): the shift loop and the planet counts.
Next tryCandidate(SearchState& st, int z2, int z1, int z4, float ka) {
  const DesignData& d = st.d;
  const float fz1 = static_cast<float>(z1), fz4 = static_cast<float>(z4);
  const float startX1 = startShift(d, st.p, fz1, fz4);
  ShiftRun own;
  ShiftRun& run = st.cache ? st.cache->runFor(z1, z4, startX1) : own;
  if (!st.cache) own.nextX1 = startX1;
  for (std::size_t i = 0;; ++i) {
    if (i == run.passes.size()) {
      if (run.ended || !extendShiftRun(d, st.p, fz1, fz4, run, st.solver)) return run.end;
      if (st.cache) st.cache->grew();
    }
    switch (tryPlanetCounts(st, z2, z1, z4, ka, run.passes[i])) {
      case Planets::Retry:
        break;
      case Planets::Z4:
        return Next::Z4;
      case Planets::Stop:
        return Next::Stop;
    }
  }
}

// The planets z4lo..z4top of one sun and ring, in order; true when the table is full.
// A planet that can store nothing changes nothing but, by its shift loop's end, whether
// the larger ones are tried; so the bounded search sets such planets aside and tries
// them only when a later planet of the sun has to be tried, and not at all when none has.
bool tryPlanets(SearchState& st, int z2, int z1, int z4lo, int z4top, float ka) {
  const bool bounded = st.cache != nullptr;
  int setAside = z4lo;  // the planets from here on up to z4 are set aside
  for (int z4 = z4lo; z4 <= z4top; ++z4) {
    if (bounded) {
      const Hope hope = hopeFor(st, z2, z1, z4);
      if (hope == Hope::NoneFromHere && z4top <= z2 - 8) return false;
      if (hope != Hope::Some) continue;
    }
    for (int z = setAside; z <= z4; ++z) {
      const Next next = tryCandidate(st, z2, z1, z, ka);
      if (next == Next::Z1) return false;
      if (next == Next::Stop) return true;
    }
    setAside = z4 + 1;
  }
  return false;
}

}  // namespace

float pressureAngleTarget(float z1, float z4, float x1, float x4, float tanAlpha, float invAlpha) {
  return 2.0f * (x1 + x4) * tanAlpha / (z1 + z4) + invAlpha;
}

std::optional<float> workingPressureAngle(float z1, float z4, float x1, float x4, float tanAlpha,
                                          float invAlpha) {
  const float w = pressureAngleTarget(z1, z4, x1, x4, tanAlpha, invAlpha);
  if (w < 1.0e-10f) return w;
  float s = w;
  float a = s;
  for (int step = 0; step < PRESSURE_ANGLE_STEP_LIMIT; ++step) {
    const float t = std::tan(a);
    const float d = (t - w - a) / (t * t);
    if (std::fabs(d) > 0.2f) {
      s = s + 0.05f;
      a = s;
      continue;
    }
    if (std::fabs(d) < 1.0e-5f) return a;
    a = a - d;
  }
  return std::nullopt;
}

// Below the root of tan(a) - a - w in (0, pi/2), the step d = (tan(a) - a - w) / tan(a)^2
// is negative and grows by more than 1 for every 1 that a grows. So a start with d < -0.2 has, below
// it, only starts with d further below, at least 0.05 lower for each start, while the
// rounding of d stays under 0.006 once w >= 1e-4 (a >= w, so tan(a) >= 1e-4): all of
// them restart too, in exact arithmetic and in floats alike.
std::optional<PressureAngleSolver::Angle> PressureAngleSolver::solve(float w) {
  if (w < 1.0e-10f) return Angle{w, std::tan(w)};
  float t = 0.0f, d = 0.0f, at = 0.0f;
  auto stepAt = [&](float a) {
    at = a;
    t = tanOf(a);
    d = (t - w - a) / (t * t);
  };
  // Only on the first branch of the tangent does a negative step mean "below the root".
  auto restartsBelowRoot = [&] { return std::fabs(d) > 0.2f && d < 0.0f && t > 0.0f && at < 1.57f; };
  auto start = [w](int k) {
    float s = w;
    for (int i = 0; i < k; ++i) s = s + 0.05f;
    return s;
  };
  int k = w >= 1.0e-4f ? std::clamp(firstStart_, 0, PRESSURE_ANGLE_STEP_LIMIT - 1) : 0;
  float s = start(k);
  stepAt(s);
  if (restartsBelowRoot()) {
    while (restartsBelowRoot()) {
      if (++k >= PRESSURE_ANGLE_STEP_LIMIT) return std::nullopt;
      s = s + 0.05f;
      stepAt(s);
    }
  } else {
    while (k > 0) {
      const float tk = t, dk = d;
      const float below = start(k - 1);
      stepAt(below);
      if (restartsBelowRoot()) {
        t = tk;
        d = dk;
        break;
      }
      --k;
      s = below;
    }
  }
  firstStart_ = k;
  // From here on the steps of workingPressureAngle, the first one already taken.
  float a = s;
  for (int step = k; step < PRESSURE_ANGLE_STEP_LIMIT; ++step) {
    if (step > k) stepAt(a);
    if (std::fabs(d) > 0.2f) {
      s = s + 0.05f;
      a = s;
      continue;
    }
    if (std::fabs(d) < 1.0e-5f) return Angle{a, t};
    a = a - d;
  }
  return std::nullopt;
}

std::vector<std::string> searchObstacles(const DesignData& d) {
  std::vector<std::string> lines;
  if (d.M == 0.0f) {
    lines.emplace_back(" Модуль зацепления M равен нулю: расчет невозможен."_cp);
    return lines;
  }
  if (d.K == 0.0f) {
    lines.emplace_back(" Параметр планетарного ряда K равен нулю: расчет невозможен."_cp);
    return lines;
  }
  if (!(d.ALFA > 0.0f && d.ALFA < 90.0f)) {
    lines.emplace_back(" Угол профиля ALFA должен быть больше 0 и меньше 90 град:"_cp);
    lines.emplace_back(" расчет невозможен."_cp);
    return lines;
  }
  const Prepared p = prepare(d);
  if (!(p.kmax > 0.0f)) {
    lines.emplace_back(" При таком отклонении DELK верхняя граница параметра K"_cp);
    lines.emplace_back(" не больше нуля: расчет невозможен."_cp);
    return lines;
  }
  const float z2max = ringTeethLimit(d, p);
  if (!(std::fabs(z2max) <= TOOTH_NUMBER_LIMIT)) {
    lines.emplace_back(" Число зубьев эпицикла при этих DF2MAX и M больше 32767:"_cp);
    lines.emplace_back(" расчет невозможен."_cp);
  }
  return lines;
}

SearchOutcome searchToothNumbers(DesignData& d, bool& sizesChangeFlag, const SearchOptions& options) {
  SearchOutcome out;
  const Prepared p = prepare(d);
  d.K = p.k;  // the search works with |K|
  out.bounds.kmax = p.kmax;
  out.bounds.kmin = p.kmin;

  const int z2max = truncToInt(ringTeethLimit(d, p));
  const int z2min = truncToInt(RING_RANGE_FACTOR * static_cast<float>(z2max));
  ShiftCache cache;
  PressureAngleSolver solver;
  SearchState st{d, p, out, std::nullopt, options.bounded ? &cache : nullptr, options.bounded ? &solver : nullptr, {}, {}};
  const int z4bound = options.bounded ? planetBound(d, p) : std::numeric_limits<int>::max();
  // Past the contact ratio the rack allows only the ratio band and the tooth ranges decide
  // the outcome: no shift is tried.
  const bool noContact = options.bounded && d.EMIN > contactRatioCeiling(d, p, z2max, z2min);
  bool stop = false;
  for (int z2 = z2max; z2 >= z2min && !stop; --z2) {
    if (options.progress) options.progress(z2max - z2, z2max - z2min + 1);
    const float fz2 = static_cast<float>(z2);
    const int z1hi = truncToInt(fz2 / p.kmin) + 1;
    // A band end near zero puts z2 / kmax beyond the integers; far above z2max it only
    // means that no planet fits, whatever its size.
    int z1lo = truncToInt(std::fmin(fz2 / p.kmax, SUN_LOWER_BOUND_LIMIT));
    const int z4hi = truncToInt(static_cast<float>(z2max - z1lo) / 2.0f + 3.1f);
    if (z4hi < ZMIN || z1hi < ZMIN) {
      // Smaller rings only lower z1hi further. Variants found before are kept and shown.
      if (out.table.count == 0) out.diagnosis = z4hi < ZMIN ? 3 : 2;
      break;
    }
    if (z1lo < ZMIN) z1lo = ZMIN;
    out.bounds.z1lo = z1lo;

    for (int z1 = z1lo; z1 <= z1hi && !stop; ++z1) {
      const float ka = fz2 / static_cast<float>(z1);
      if (ka > p.kmax || ka < p.kmin) continue;
      out.diagnosis = 4;
      if (noContact) continue;
      int z4lo = truncToInt((fz2 - static_cast<float>(z1)) / 2.0f - 2.9f) + 1;
      if (z4lo < ZMIN) z4lo = ZMIN;
      const int z4top = std::min(z4hi, z4bound);
      stop = tryPlanets(st, z2, z1, z4lo, z4top, ka);
    }
  }

  d.K = -p.k;
  if (out.table.stored) sizesChangeFlag = true;
  return out;
}

std::string longSearchNote(const DesignData& d) {
  const Prepared p = prepare(d);
  const int z2max = truncToInt(ringTeethLimit(d, p));
  return std::string(" Поиск долгий: эпицикл до "_cp) + std::to_string(z2max) +
         std::string(" зубьев (DF2MAX / M), время растет как куб этого числа."_cp);
}

std::vector<std::string> reportNoVariants(std::int16_t diagnosis, const DesignData& d,
                                          const SearchBounds& b) {
  std::vector<std::string> out;
  out.emplace_back("         При этих исходных данных"_cp);
  out.emplace_back(" вариантов сочетания чисел зубьев не найдено!!!"_cp);
  out.emplace_back("          Не возможно обеспечить:"_cp);
  out.emplace_back("");
  auto adviceBlock = [&] {
    out.emplace_back("");
    out.emplace_back(std::string("     ") + std::string("Рекомендую:"_cp));
    out.emplace_back(" Увеличить DF2MAX и/или уменьшить модуль M"_cp);
    out.emplace_back("");
  };
  const float hc2 = 2.0f * (d.HA + d.CF);
  const bool df1Advice = (static_cast<float>(ZMIN) - hc2) * d.M <= d.DF1MIN;
  const bool df4Advice = (static_cast<float>(ZMIN) - hc2) * d.M <= d.DF4MIN;
  switch (diagnosis) {
    case 2:
      out.emplace_back(std::string(" Число зубьев солнечной шестерни больше ZMIN ="_cp) + numfmt::formatInt(ZMIN, 2));
      adviceBlock();
      break;
    case 3:
      out.emplace_back(std::string(" Число зубьев сателлита больше ZMIN ="_cp) + numfmt::formatInt(ZMIN, 2));
      adviceBlock();
      break;
    case 4: {
      out.emplace_back(std::string(" Размер эпицикла меньше DF2MAX ="_cp) + numfmt::formatFixed(d.DF2MAX, 7, 2));
      if ((static_cast<float>(b.z1lo) - hc2) * d.M <= d.DF1MIN)
        out.emplace_back(std::string(" Размер солнечной шестерни больше DF1MIN ="_cp) +
                         numfmt::formatFixed(d.DF1MIN, 7, 2));
      if (df4Advice)
        out.emplace_back(std::string(" Размер сателлита больше DF4MIN ="_cp) + numfmt::formatFixed(d.DF4MIN, 7, 2));
      out.emplace_back("");
      out.emplace_back(std::string(" Для получения сочетаний чисел"_cp) + std::string(" зубьев рекомендую:"_cp));
      const std::string five = "     ";
      out.emplace_back(five + std::string("- увеличить DF2MAX и/или"_cp));
      if (df1Advice) out.emplace_back(five + std::string("- уменьшить DF1MIN и/или"_cp));
      if (df4Advice) out.emplace_back(five + std::string("- уменьшить DF4MIN и/или"_cp));
      if (d.DELTA >= 1.0f) out.emplace_back(five + std::string("- уменьшить DELTA и/или"_cp));
      if (b.kmax < K_ABS_MAX || b.kmin > K_ABS_MIN) out.emplace_back(five + std::string("- увеличить DELK и/или"_cp));
      out.emplace_back(five + std::string("- уменьшить модуль M"_cp));
      break;
    }
    default:
      out.emplace_back(std::string(" Параметр K должен быть в пределах: -"_cp) + numfmt::formatFixed(b.kmax, 4, 2) +
                       std::string("< k < -"_cp) + numfmt::formatFixed(b.kmin, 4, 2));
      out.emplace_back("");
      out.emplace_back(std::string("     ") + std::string("Рекомедую:"_cp));
      out.emplace_back(" увеличить DELK и/или уменьшить модуль M"_cp);
      out.emplace_back("");
      break;
  }
  return out;
}

DesignData controlExample() {
  DesignData d;
  d.NAME = fixedWidth(std::string("   Контрольный пример"_cp), NAME_WIDTH);
  return d;
}

std::string fixedWidth(std::string text, int width) {
  text.resize(static_cast<std::size_t>(width), ' ');
  return text;
}

}  // namespace lobu
