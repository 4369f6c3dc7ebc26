// The tooth-number search. Every quantity is a single-precision real computed in the
// written order of operations (the build forbids contraction into fused multiply-adds),
// with pi taken as 3.14159, so that the variants come out digit for digit as the original
// program printed them. Comparisons that reject a candidate are written so that a NaN
// rejects it too.
#include "lobu/search.h"

#include <cmath>

#include "common/cp866.h"
#include "common/numfmt.h"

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

struct Triple {
  int z1 = 0, z2 = 0, z4 = 0;
  bool operator==(const Triple&) const = default;
};

struct SearchState {
  const DesignData& d;
  const Prepared& p;
  SearchOutcome& out;
  std::optional<Triple> lastStored;
};

// Steps D and E for one (z2, z1, z4): the shift loop and the planet counts.
Next tryCandidate(SearchState& st, int z2, int z1, int z4, float ka) {
  const DesignData& d = st.d;
  const Prepared& p = st.p;
  const float fz1 = static_cast<float>(z1), fz2 = static_cast<float>(z2), fz4 = static_cast<float>(z4);
  const float rout = d.M * (fz1 + 2.0f * fz4 + 2.0f * d.HA + d.CF) / 2.0f;
  float x1 = (p.r2max - rout) / p.c;

  for (;; x1 = x1 - SHIFT_STEP) {
    // A shift too large for the step to change it could never reach zero.
    if (x1 - SHIFT_STEP == x1) return Next::Z1;
    const float x4 = d.AKX * x1;
    if (x1 < 0.0f) return Next::Z1;
    const float rf1 = d.M * fz1 / 2.0f - (d.HA + d.CF - x1) * d.M;
    const float rf4 = d.M * fz4 / 2.0f - (d.HA + d.CF - x4) * d.M;
    if (rf1 < p.r1min || rf4 < p.r4min) return Next::Z4;

    const std::optional<float> alw = workingPressureAngle(fz1, fz4, x1, x4, p.tanA, p.invA);
    if (!alw || !(std::cos(*alw) > 0.0f)) continue;
    const float a = d.M * (fz1 + fz4) / 2.0f;
    const float aw = a * p.cosA / std::cos(*alw);
    const float dy = x1 + x4 - (aw - a) / d.M;
    const float ra1 = d.M * fz1 / 2.0f + (d.HA + x1 - dy) * d.M;
    const float ra4 = d.M * fz4 / 2.0f + (d.HA + x4 - dy) * d.M;
    const float c1 = d.M * fz1 * p.cosA / (2.0f * ra1);
    if (!(c1 > 0.0f && c1 <= COS_LIMIT)) return Next::Z4;
    const float aa1 = std::acos(c1);
    const float c4 = d.M * fz4 * p.cosA / (2.0f * ra4);
    if (!(c4 > 0.0f && c4 <= COS_LIMIT)) return Next::Z4;
    const float aa4 = std::acos(c4);
    const float sa1 = 2.0f * ra1 * ((PI / 2.0f + 2.0f * x1 * p.tanA) / fz1 + p.invA - inv(aa1));
    const float sa4 = 2.0f * ra4 * ((PI / 2.0f + 2.0f * x4 * p.tanA) / fz4 + p.invA - inv(aa4));
    const float e14 = (fz1 * std::tan(aa1) - (fz1 + fz4) * std::tan(*alw) + fz4 * std::tan(aa4)) / (2.0f * PI);
    const float dk = (ka - p.k) * 100.0f / p.k;
    if (!(sa1 >= p.smin) || !(sa4 >= p.smin) || !(e14 >= d.EMIN)) continue;

    // Planet counts. For one shift, everything below but the planet gap is the same for
    // every count, so a stored triple only gathers further counts until the gap fails.
    int j = 1;
    int nw = 2;
    bool retry = false;
    while (!retry) {
      nw = nw + 1;
      if (nw > z1 + z2) return Next::Z4;  // past z1 + z2 no count can assemble
      float v = static_cast<float>(z1 + z2) / static_cast<float>(nw) + 0.001f;
      while (std::fabs(v - std::trunc(v)) >= 0.05f) {
        nw = nw + 1;
        v = static_cast<float>(z1 + z2) / static_cast<float>(nw) + 0.001f;
      }
      const float gap = 2.0f * aw * std::sin(PI / static_cast<float>(nw)) - 2.0f * ra4;
      if (!(gap >= d.DELTA)) return Next::Z4;
      const float a42 = d.M * (fz2 - fz4) / 2.0f;
      const float c42 = a42 * p.cosA / aw;
      if (!(c42 <= COS_LIMIT && c42 > -1.0f)) return Next::Z4;
      const float alw42 = std::acos(c42);
      const float xd = (inv(alw42) - p.invA) * (fz2 - fz4) / (2.0f * p.tanA);
      const float x2 = xd + x4;
      if (x2 > 3.0f) {
        retry = true;
        break;
      }
      if (!(x2 >= 0.0f)) return Next::Z4;
      const float rf2 = aw + ra4 + 0.2f * d.M;
      if (!(rf2 <= p.r2max)) {
        retry = true;
        break;
      }
      const float dy42 = xd - (aw - a42) / d.M;
      const float k2 = x2 < 2.0f ? 0.25f - 0.125f * x2 : 0.0f;
      const float ra2 = d.M * fz2 / 2.0f - (d.HA - x2 + dy42 - k2) * d.M;
      // The ring's tip circle must lie outside its base circle, as the sun's and planet's do.
      const float c2 = d.M * fz2 * p.cosA / (2.0f * ra2);
      if (!(c2 > 0.0f && c2 <= COS_LIMIT)) return Next::Z4;
      const float aa2 = std::acos(c2);
      const float e42 = (fz4 * (std::tan(aa4) - std::tan(alw42)) - fz2 * (std::tan(aa2) - std::tan(alw42))) / (2.0f * PI);
      if (!(e42 >= d.EMIN)) {
        retry = true;
        break;
      }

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
      if (table.count == MAX_VARIANTS) return Next::Stop;
      table.count = static_cast<std::int16_t>(table.count + 1);
      table.stored = true;
      ToothVariant& var = table.variants[table.count];
      var = ToothVariant{};
      var.N = table.count;
      var.Z1 = static_cast<std::int16_t>(z1);
      var.Z4 = static_cast<std::int16_t>(z4);
      var.Z2 = static_cast<std::int16_t>(z2);
      var.DF1 = 2.0f * rf1;
      var.DF4 = 2.0f * rf4;
      var.DF2 = 2.0f * rf2;
      var.K = -ka;
      var.X1 = x1;
      var.X4 = x4;
      var.X2 = x2;
      var.DA1 = 2.0f * ra1;
      var.DA4 = 2.0f * ra4;
      var.DA2 = 2.0f * ra2;
      var.DK = dk;
      var.E14 = e14;
      var.E42 = e42;
      var.ALW14 = *alw * 180.0f / PI;
      var.AW = aw;
      var.ALW2 = alw42 * 180.0f / PI;
      var.LAM[1] = static_cast<std::int16_t>(nw);
      var.lamCount = 1;
      j = 2;
    }
  }
}

}  // namespace

std::optional<float> workingPressureAngle(float z1, float z4, float x1, float x4, float tanAlpha,
                                          float invAlpha) {
  const float w = 2.0f * (x1 + x4) * tanAlpha / (z1 + z4) + invAlpha;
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

SearchOutcome searchToothNumbers(DesignData& d, bool& sizesChangeFlag) {
  SearchOutcome out;
  const Prepared p = prepare(d);
  d.K = p.k;  // the search works with |K|
  out.bounds.kmax = p.kmax;
  out.bounds.kmin = p.kmin;

  const int z2max = truncToInt(ringTeethLimit(d, p));
  const int z2min = truncToInt(RING_RANGE_FACTOR * static_cast<float>(z2max));
  SearchState st{d, p, out, std::nullopt};
  bool stop = false;
  for (int z2 = z2max; z2 >= z2min && !stop; --z2) {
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
      int z4lo = truncToInt((fz2 - static_cast<float>(z1)) / 2.0f - 2.9f) + 1;
      if (z4lo < ZMIN) z4lo = ZMIN;
      for (int z4 = z4lo; z4 <= z4hi; ++z4) {
        const Next next = tryCandidate(st, z2, z1, z4, ka);
        if (next == Next::Z1) break;
        if (next == Next::Stop) {
          stop = true;
          break;
        }
      }
    }
  }

  d.K = -p.k;
  if (out.table.stored) sizesChangeFlag = true;
  return out;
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
