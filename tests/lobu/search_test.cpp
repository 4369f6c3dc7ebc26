// The tooth-number search called directly: the control example, independent checks of
// every variant over a set of data sets, planet counts, diagnoses with their reports,
// data sets the search must refuse, and the working pressure angle.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <tuple>
#include <string>
#include <vector>

#include "common/cp866.h"
#include "lobu/search.h"

using namespace lobu;
using namespace cp866::literals;

namespace {

DesignData data(float M, float K, float DELK, float DF1MIN, float DF2MAX, float DF4MIN, float AKX, float DELTA) {
  DesignData d = controlExample();
  d.M = M;
  d.K = K;
  d.DELK = DELK;
  d.DF1MIN = DF1MIN;
  d.DF2MAX = DF2MAX;
  d.DF4MIN = DF4MIN;
  d.AKX = AKX;
  d.DELTA = DELTA;
  return d;
}

SearchOutcome search(DesignData d) {
  bool flag = false;
  return searchToothNumbers(d, flag);
}

std::vector<int> counts(const ToothVariant& v) {
  std::vector<int> c;
  for (int j = 1; j <= v.lamCount; ++j) c.push_back(v.LAM[j]);
  return c;
}

TEST(LobuSearch, ControlExample) {
  DesignData d = controlExample();
  bool flag = false;
  SearchOutcome o = searchToothNumbers(d, flag);
  EXPECT_EQ(d.K, -1.93f);  // given back its sign
  EXPECT_TRUE(flag);
  ASSERT_EQ(o.table.count, MAX_VARIANTS);  // the eleventh triple ended the search
  struct Want {
    int z1, z4, z2;
    std::vector<int> lam;
  } want[] = {
      {37, 16, 71, {3, 4, 6}}, {37, 17, 71, {3, 4, 6}}, {35, 16, 70, {3, 5}}, {35, 17, 70, {3, 5}},
      {35, 18, 70, {3, 5}},    {38, 15, 70, {3, 4, 6}}, {38, 16, 70, {3, 4, 6}}, {35, 16, 69, {4}},
      {35, 17, 69, {4}},       {35, 18, 69, {4}},
  };
  for (int i = 1; i <= o.table.count; ++i) {
    const ToothVariant& v = o.table.variants[i];
    const Want& w = want[i - 1];
    EXPECT_EQ(v.N, i);
    EXPECT_EQ((std::vector<int>{v.Z1, v.Z4, v.Z2}), (std::vector<int>{w.z1, w.z4, w.z2})) << i;
    EXPECT_EQ(counts(v), w.lam) << i;
  }
  // A few values to the last bit of the single-precision arithmetic.
  const ToothVariant& v1 = o.table.variants[1];
  EXPECT_FLOAT_EQ(v1.X1, 0.625f);
  EXPECT_NEAR(v1.AW, 136.984f, 0.0005f);
  EXPECT_NEAR(v1.E14, 1.334f, 0.0005f);
}

// Every variant printed must meet the limits it was searched under; checked here from
// the stored numbers alone, not by the search's own steps.
DesignData lowPressureAngle() {  // ring tips near their base circle: the ring's guard works
  DesignData d = data(5, -1.93f, 0.5f, 0, 370, 0, 0.6f, 1);
  d.ALFA = 5;
  d.EMIN = 0.5f;
  return d;
}

// The gear geometry of a variant worked out again in double precision from its tooth
// numbers and its shifts alone: every printed figure must agree with it.
void expectGeometryOf(const ToothVariant& v, const DesignData& d) {
  const double pi = 3.14159, M = d.M, HA = d.HA, CF = d.CF, k = std::fabs(d.K);
  const double z1 = v.Z1, z4 = v.Z4, z2 = v.Z2, x1 = v.X1, x4 = v.X4;
  const double alpha = d.ALFA * pi / 180, tanA = std::tan(alpha), cosA = std::cos(alpha);
  auto inv = [](double a) { return std::tan(a) - a; };
  auto near = [](double got, double want, const char* what) {
    EXPECT_NEAR(got, want, 2e-4 * std::fmax(1.0, std::fabs(want))) << what;
  };
  // the sun's shift is the one that fills the ring's size, lowered in steps of 0.05
  const double x1Start = (std::fabs(d.DF2MAX) / 2 - M * (z1 + 2 * z4 + 2 * HA + CF) / 2) / ((1 + 2 * d.AKX) * M);
  const double steps = (x1Start - x1) / 0.05;
  EXPECT_GT(steps, -1e-3);
  EXPECT_NEAR(steps, std::round(steps), 1e-2) << "shift steps";
  near(v.DK, (z2 / z1 - k) * 100 / k, "DK");
  near(v.DF1, M * z1 - 2 * (HA + CF - x1) * M, "DF1");
  near(v.DF4, M * z4 - 2 * (HA + CF - x4) * M, "DF4");
  const double alw = v.ALW14 * pi / 180;
  near(inv(alw), 2 * (x1 + x4) * tanA / (z1 + z4) + inv(alpha), "inv ALW14");
  const double a = M * (z1 + z4) / 2;
  near(v.AW, a * cosA / std::cos(alw), "AW");
  const double dy = x1 + x4 - (v.AW - a) / M;
  near(v.DA1, M * z1 + 2 * (HA + x1 - dy) * M, "DA1");
  near(v.DA4, M * z4 + 2 * (HA + x4 - dy) * M, "DA4");
  const double aa1 = std::acos(M * z1 * cosA / v.DA1), aa4 = std::acos(M * z4 * cosA / v.DA4);
  near(v.E14, (z1 * std::tan(aa1) - (z1 + z4) * std::tan(alw) + z4 * std::tan(aa4)) / (2 * pi), "E14");
  const double a42 = M * (z2 - z4) / 2, alw42 = v.ALW2 * pi / 180;
  near(std::cos(alw42), a42 * cosA / v.AW, "cos ALW2");
  const double xd = (inv(alw42) - inv(alpha)) * (z2 - z4) / (2 * tanA);
  near(v.X2, xd + x4, "X2");
  near(v.DF2, 2 * v.AW + v.DA4 + 0.4 * M, "DF2");
  const double x2 = v.X2, dy42 = xd - (v.AW - a42) / M, k2 = x2 < 2 ? 0.25 - 0.125 * x2 : 0;
  near(v.DA2, M * z2 - 2 * (HA - x2 + dy42 - k2) * M, "DA2");
  const double aa2 = std::acos(M * z2 * cosA / v.DA2);
  near(v.E42, (z4 * (std::tan(aa4) - std::tan(alw42)) - z2 * (std::tan(aa2) - std::tan(alw42))) / (2 * pi), "E42");
}

TEST(LobuSearch, EveryVariantMeetsTheLimits) {
  const DesignData sets[] = {
      lowPressureAngle(),
      controlExample(),
      data(5, -1.93f, 0.5f, 100, 370, 0, 0.6f, 30),
      data(2, -1.93f, 0.1f, 20, 200, 0, 0.6f, 30),
      data(3, -2.5f, 0.5f, 50, 400, 0, 0.6f, 5),
      data(4, -4.5f, 0.2f, 100, 600, 0, 0.3f, 10),
      data(1.5f, -1.5f, 0.1f, 30, 150, 10, 0.6f, 30),
      data(6, -5.8f, 0.5f, 40, 800, 0, 0.6f, 2),
      data(2.5f, -2.2f, 0.4f, 30, 300, 0, 1.0f, 3),
      data(1, -3, 0.5f, 10, 120, 0, 0.6f, 1),
      data(1, -1.5f, 0.05f, 0, 250, 0, 0.6f, 0.5f),
      data(5, -1.93f, 0.5f, 0, 180, 0, 0.6f, 30),
  };
  int checked = 0;
  for (const DesignData& d : sets) {
    SCOPED_TRACE("M=" + std::to_string(d.M) + " K=" + std::to_string(d.K) + " DF2MAX=" + std::to_string(d.DF2MAX));
    SearchOutcome o = search(d);
    ASSERT_GT(o.table.count, 0);
    const float k = std::fabs(d.K);
    const float kmax = std::fmin((1 + d.DELK / k) * k, K_ABS_MAX), kmin = std::fmax((1 - d.DELK / k) * k, K_ABS_MIN);
    for (int i = 1; i <= o.table.count; ++i) {
      const ToothVariant& v = o.table.variants[i];
      SCOPED_TRACE(i);
      for (int j = 1; j < i; ++j) {
        const ToothVariant& u = o.table.variants[j];
        EXPECT_FALSE(u.Z1 == v.Z1 && u.Z2 == v.Z2 && u.Z4 == v.Z4) << "triple twice";
      }
      EXPECT_GE(v.Z1, ZMIN);
      EXPECT_GE(v.Z4, ZMIN);
      EXPECT_NEAR(-v.K, static_cast<float>(v.Z2) / v.Z1, 1e-5f);
      EXPECT_TRUE(-v.K >= kmin && -v.K <= kmax) << v.K;
      EXPECT_GE(v.E14, d.EMIN);
      EXPECT_GE(v.E42, d.EMIN);
      EXPECT_GE(v.DF1, d.DF1MIN);
      EXPECT_GE(v.DF4, d.DF4MIN);
      EXPECT_LE(v.DF2, d.DF2MAX);
      EXPECT_GT(v.DA1, v.DF1);
      EXPECT_GT(v.DA4, v.DF4);
      EXPECT_LT(v.DA2, v.DF2);  // the ring's tips point inwards
      EXPECT_GE(v.X1, 0.0f);
      EXPECT_TRUE(v.X2 >= 0.0f && v.X2 <= 3.0f);
      EXPECT_FLOAT_EQ(v.X4, d.AKX * v.X1);
      // every tip circle lies outside its base circle
      const float cosA = std::cos(d.ALFA * 3.14159f / 180.0f);
      EXPECT_GT(v.DA1 * COS_LIMIT, d.M * v.Z1 * cosA * 0.99999f);
      EXPECT_GT(v.DA4 * COS_LIMIT, d.M * v.Z4 * cosA * 0.99999f);
      EXPECT_GT(v.DA2 * COS_LIMIT, d.M * v.Z2 * cosA * 0.99999f);
      EXPECT_TRUE(std::isfinite(v.DK) && std::isfinite(v.ALW14) && std::isfinite(v.ALW2));
      ASSERT_GE(v.lamCount, 1);
      int previous = 2;
      for (int j = 1; j <= v.lamCount; ++j) {
        const int nw = v.LAM[j];
        EXPECT_GT(nw, previous);
        previous = nw;
        EXPECT_EQ((v.Z1 + v.Z2) % nw, 0) << "assembly with " << nw << " planets";
        const double gap = 2.0 * v.AW * std::sin(3.14159 / nw) - v.DA4;
        EXPECT_GE(gap, d.DELTA - 1e-3) << "tip clearance with " << nw << " planets";
      }
      expectGeometryOf(v, d);
      ++checked;
    }
  }
  EXPECT_GT(checked, 80);
}

TEST(LobuSearch, PlanetCounts) {
  // z1 + z2 = 240 with room for six planets: one variant with four counts, not four.
  SearchOutcome o = search(data(1, -1.5f, 0.1f, 0, 150, 0, 0.6f, 30));
  ASSERT_GE(o.table.count, 1);
  EXPECT_EQ(o.table.variants[1].Z1 + o.table.variants[1].Z2, 240);
  EXPECT_EQ(counts(o.table.variants[1]), (std::vector<int>{3, 4, 5, 6}));

  // Five counts fill the table's room.
  o = search(data(1, -1.5f, 0.05f, 0, 250, 0, 0.6f, 0.5f));
  ASSERT_GE(o.table.count, 4);
  EXPECT_EQ(counts(o.table.variants[4]), (std::vector<int>{3, 4, 6, 8, 12}));

  // A negative DELTA (kept so from a file) lets every count through: the first five are
  // kept and the collection ends at z1 + z2 instead of running on.
  o = search(data(5, -1.93f, 0.1f, 100, 370, 0, 0.6f, -1000));
  ASSERT_GE(o.table.count, 1);
  bool five = false;
  for (int i = 1; i <= o.table.count; ++i) {
    const ToothVariant& v = o.table.variants[i];
    std::vector<int> firstFive;  // the divisors of z1 + z2 from 3 on, counted out
    for (int nw = 3; nw <= v.Z1 + v.Z2 && firstFive.size() < 5; ++nw)
      if ((v.Z1 + v.Z2) % nw == 0) firstFive.push_back(nw);
    EXPECT_EQ(counts(v), firstFive) << "variant " << i;
    five = five || v.lamCount == MAX_PLANET_COUNTS;
  }
  EXPECT_TRUE(five);
}

TEST(LobuSearch, PlanetCountsDivideTheTeethExactly) {
  // With small planets (K near -1.2) counts above 20 fit. 358 / 21 = 17.05 is within the
  // old 0.05 tolerance of a whole number, yet 21 planets cannot be assembled: the triple
  // 161, 16, 197 has no count that divides 358 with room between its planets.
  SearchOutcome o = search(data(1, -1.2f, 0.05f, 0, 200, 0, 0.6f, 0.5f));
  ASSERT_GE(o.table.count, 3);
  bool twentyOne = false;
  for (int i = 1; i <= o.table.count; ++i) {
    const ToothVariant& v = o.table.variants[i];
    EXPECT_FALSE(v.Z1 == 161 && v.Z2 == 197) << "no count of 358 teeth fits";
    for (int j = 1; j <= v.lamCount; ++j) {
      EXPECT_EQ((v.Z1 + v.Z2) % v.LAM[j], 0) << v.Z1 << "+" << v.Z2 << " with " << v.LAM[j];
      twentyOne = twentyOne || v.LAM[j] == 21;
    }
  }
  EXPECT_TRUE(twentyOne) << "357 = 17 * 21 keeps its 21 planets";
}

TEST(LobuSearch, DiagnosesAndTheirReports) {
  struct Case {
    const char* what;
    DesignData d;
    int diagnosis;
    std::vector<std::string> tail;  // report lines after the common opening
  };
  const std::string five = "     ";
  const Case cases[] = {
      {"no ring tooth number at all", data(5, -1.93f, 0.1f, 100, 2, 0, 0.6f, 30), 1,
       {std::string(" Параметр K должен быть в пределах: -2.03< k < -1.83"_cp), "",
        five + std::string("Рекомедую:"_cp), std::string(" увеличить DELK и/или уменьшить модуль M"_cp), ""}},
      {"planet range below ZMIN at once", data(5, -1.93f, 0.1f, 100, 100, 0, 0.6f, 30), 3,
       {std::string(" Число зубьев сателлита больше ZMIN = 9"_cp), "", five + std::string("Рекомендую:"_cp),
        std::string(" Увеличить DF2MAX и/или уменьшить модуль M"_cp), ""}},
      {"sun range below ZMIN", data(5, -5.5f, 0.1f, 100, 212.5f, 0, 0.6f, 30), 2,
       {std::string(" Число зубьев солнечной шестерни больше ZMIN = 9"_cp), "", five + std::string("Рекомендую:"_cp),
        std::string(" Увеличить DF2MAX и/или уменьшить модуль M"_cp), ""}},
      {"planets too close", data(5, -1.93f, 0.1f, 100, 370, 0, 0.6f, 300), 4,
       {std::string(" Размер эпицикла меньше DF2MAX = 370.00"_cp), "",
        std::string(" Для получения сочетаний чисел зубьев рекомендую:"_cp),
        five + std::string("- увеличить DF2MAX и/или"_cp), five + std::string("- уменьшить DF1MIN и/или"_cp),
        five + std::string("- уменьшить DELTA и/или"_cp), five + std::string("- увеличить DELK и/или"_cp),
        five + std::string("- уменьшить модуль M"_cp)}},
      {"sun and planet roots too large", data(5, -1.93f, 5.0f, 500, 370, 400, 0.6f, 0.5f), 4,
       {std::string(" Размер эпицикла меньше DF2MAX = 370.00"_cp),
        std::string(" Размер солнечной шестерни больше DF1MIN = 500.00"_cp),
        std::string(" Размер сателлита больше DF4MIN = 400.00"_cp), "",
        std::string(" Для получения сочетаний чисел зубьев рекомендую:"_cp),
        five + std::string("- увеличить DF2MAX и/или"_cp), five + std::string("- уменьшить DF1MIN и/или"_cp),
        five + std::string("- уменьшить DF4MIN и/или"_cp), five + std::string("- уменьшить модуль M"_cp)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DesignData d = c.d;
    bool flag = false;
    SearchOutcome o = searchToothNumbers(d, flag);
    EXPECT_EQ(o.table.count, 0);
    EXPECT_FALSE(o.table.stored);
    EXPECT_FALSE(flag);
    EXPECT_EQ(o.diagnosis, c.diagnosis);
    std::vector<std::string> lines = reportNoVariants(o.diagnosis, d, o.bounds);
    std::vector<std::string> want = {std::string("         При этих исходных данных"_cp),
                                     std::string(" вариантов сочетания чисел зубьев не найдено!!!"_cp),
                                     std::string("          Не возможно обеспечить:"_cp), ""};
    want.insert(want.end(), c.tail.begin(), c.tail.end());
    EXPECT_EQ(lines, want);
  }
}

TEST(LobuSearch, KCloseToZeroFailsWithoutOverflow) {
  // The band's upper end so near zero that z2 / kmax leaves the integers: the planet range
  // lies below ZMIN at once, as for any sun range above the ring.
  DesignData d = data(5, -1e-12f, 0, 100, 370, 0, 0.6f, 30);
  ASSERT_TRUE(searchObstacles(d).empty());
  SearchOutcome o = search(d);
  EXPECT_EQ(o.table.count, 0);
  EXPECT_EQ(o.diagnosis, 3);
}

TEST(LobuSearch, BandIsClampedBeforeUse) {
  SearchOutcome o = search(data(5, -1.93f, 5.0f, 500, 370, 400, 0.6f, 0.5f));
  EXPECT_EQ(o.bounds.kmax, K_ABS_MAX);
  EXPECT_EQ(o.bounds.kmin, K_ABS_MIN);
}

TEST(LobuSearch, RefusesDataItCannotSearch) {
  struct Case {
    const char* what;
    DesignData d;
  } cases[] = {
      {"M = 0", data(0, -1.93f, 0.1f, 100, 370, 0, 0.6f, 30)},
      {"K = 0", data(5, 0, 0.1f, 100, 370, 0, 0.6f, 30)},
      {"DELK takes the band below zero", data(5, -1.93f, -2.0f, 100, 370, 0, 0.6f, 30)},
      {"ring beyond 16-bit tooth numbers", data(0.001f, -1.93f, 0.1f, 100, 370, 0, 0.6f, 30)},
  };
  for (const Case& c : cases) EXPECT_FALSE(searchObstacles(c.d).empty()) << c.what;
  DesignData flat = controlExample();
  flat.ALFA = 0;
  EXPECT_FALSE(searchObstacles(flat).empty()) << "ALFA = 0";
  EXPECT_TRUE(searchObstacles(controlExample()).empty());
  EXPECT_TRUE(searchObstacles(data(-5, -7, 0.1f, 100, 370, 0, 0.6f, 30)).empty()) << "odd but defined";
}

// The bounded search (planets the spacing rules out left untried, shift runs kept per sun
// and planet) against the plain one: the same variants bit for bit, in the same order,
// the same diagnosis and the same bounds for the failure report.
void expectSameOutcome(const DesignData& given, const std::string& what) {
  DesignData a = given, b = given;
  bool fa = false, fb = false;
  SearchOptions plain;
  plain.bounded = false;
  const SearchOutcome bounded = searchToothNumbers(a, fa);
  const SearchOutcome full = searchToothNumbers(b, fb, plain);
  ASSERT_EQ(bounded.table.count, full.table.count) << what;
  EXPECT_EQ(bounded.diagnosis, full.diagnosis) << what;
  EXPECT_EQ(bounded.bounds.z1lo, full.bounds.z1lo) << what;
  EXPECT_EQ(fa, fb) << what;
  for (int i = 1; i <= full.table.count; ++i) {
    const ToothVariant &x = bounded.table.variants[i], &y = full.table.variants[i];
    EXPECT_EQ(std::tie(x.N, x.Z1, x.Z4, x.Z2, x.lamCount), std::tie(y.N, y.Z1, y.Z4, y.Z2, y.lamCount)) << what;
    EXPECT_EQ(counts(x), counts(y)) << what;
    const float xs[] = {x.DF1, x.DF4, x.DF2, x.K, x.X1, x.X4, x.X2, x.DA1, x.DA4, x.DA2,
                        x.DK, x.E14, x.E42, x.ALW14, x.AW, x.ALW2};
    const float ys[] = {y.DF1, y.DF4, y.DF2, y.K, y.X1, y.X4, y.X2, y.DA1, y.DA4, y.DA2,
                        y.DK, y.E14, y.E42, y.ALW14, y.AW, y.ALW2};
    EXPECT_EQ(std::memcmp(xs, ys, sizeof xs), 0) << what << ", variant " << i;
  }
}

TEST(LobuSearch, BoundedSearchGivesWhatTheFullOneGives) {
  struct Case {
    const char* what;
    DesignData d;
  } cases[] = {
      {"control example", controlExample()},
      {"spacing lets one variant through", data(5, -1.93f, 0.1f, 100, 370, 0, 0.6f, 150)},
      {"spacing just out of reach", data(5, -1.93f, 0.1f, 100, 370, 0, 0.6f, 200)},
      {"no spacing can be reached", data(5, -1.93f, 0.1f, 100, 1200, 0, 0.6f, 1.0e6f)},
      {"large spacing, small planets", data(2, -1.3f, 0.1f, 0, 600, 0, 0.6f, 250)},
      {"many planet counts", data(1, -1.2f, 0.05f, 0, 200, 0, 0.6f, 0.5f)},
      {"negative spacing from a file", data(5, -1.93f, 0.1f, 100, 370, 0, 0.6f, -1000)},
      {"no shift of the planet", data(4, -2.5f, 0.2f, 50, 500, 60, 0, 40)},
  };
  for (const Case& c : cases) expectSameOutcome(c.d, c.what);
  DesignData tight = data(5, -1.93f, 0.3f, 100, 800, 0, 0.6f, 30);
  tight.EMIN = 1.75f;  // contact ratios that few shifts reach: runs are long and shared
  expectSameOutcome(tight, "high EMIN");

  // Tall teeth and wide K bands: most planets can store nothing, are set aside, and some
  // must be tried after all when a later planet of the sun is tried.
  struct Rack {
    const char* what;
    DesignData d;
    float emin, alfa, ha, cf;
  } racks[] = {
      {"high teeth, no variant", data(1, -1.93f, 0.5f, 100, 400, 0, 0.6f, 30), 1.2f, 20, 2, 0.25f},
      {"tall teeth, one variant", data(1.26171f, -2.22362f, 0.4663f, 30.6676f, 143.479f, 1.96836f, 0.769815f, 30),
       1.03756f, 17.3645f, 1.69159f, 0.147952f},
      {"set aside, then tried", data(0.583408f, -1.61421f, 0.200512f, 26.4489f, 113.955f, 1.66129f, 0.6f, 30),
       1.22691f, 24.2076f, 1.21574f, 0.254008f},
      {"wide band, high EMIN", data(1.4497f, -2.92521f, 0.414978f, 107.251f, 298.903f, 31.58f, 0.385703f, 30),
       1.97059f, 20, 1.30705f, 0.25f},
      {"large spacing", data(2.28362f, -2.15544f, 0.458716f, 220.553f, 707.493f, 33.0337f, 0.6f, 288.292f), 1.27619f,
       20, 1.42761f, 0.25f},
  };
  for (Rack& r : racks) {
    r.d.EMIN = r.emin;
    r.d.ALFA = r.alfa;
    r.d.HA = r.ha;
    r.d.CF = r.cf;
    expectSameOutcome(r.d, r.what);
  }

  std::mt19937 rng(11);
  auto u = [&rng](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  for (int i = 0; i < 40; ++i) {
    const float df2max = u(100, 600);
    DesignData d = data(u(1, 8), -u(1.2f, 6), u(0.01f, 0.5f), u(0, 0.5f * df2max), df2max, u(0, 0.3f * df2max),
                        u(0, 2), u(0, 1.5f * df2max));
    d.EMIN = u(1.0f, 1.8f);
    if (searchObstacles(d).empty()) expectSameOutcome(d, "random data set " + std::to_string(i));
  }
}

// Past the contact ratio the rack allows nothing is stored, and the answer comes at once
// with the diagnosis and the bounds the full search gives.
TEST(LobuSearch, ContactRatioBeyondTheRack) {
  struct Case {
    const char* what;
    float df2max, emin, alfa, ha;
  } cases[] = {
      {"standard rack, EMIN 3", 300, 3.0f, 20, 1},
      {"just above the standard rack's 1.98", 250, 2.1f, 20, 1},
      {"steep rack", 250, 1.6f, 35, 0.7f},
      {"high teeth, EMIN 4.5", 250, 4.5f, 20, 2},
      {"below the ceiling: the ordinary search", 250, 1.9f, 20, 1},
  };
  for (const Case& c : cases) {
    DesignData d = data(1, -1.7f, 0.5f, 100, c.df2max, 0, 0.6f, 30);
    d.EMIN = c.emin;
    d.ALFA = c.alfa;
    d.HA = c.ha;
    expectSameOutcome(d, c.what);
  }
}

// The solver against the plain solve: the same angle to the last bit over shifts of many
// pairs, pressure angles and racks, with fewer tangents.
TEST(LobuSearch, PressureAngleSolverMatchesThePlainSolve) {
  std::mt19937 rng(3);
  auto u = [&rng](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  PressureAngleSolver solver;
  long long solves = 0, plainTangents = 0;
  for (float degrees : {0.5f, 5.0f, 14.5f, 20.0f, 30.0f, 45.0f, 60.0f}) {
    const float alpha = degrees * PI / 180.0f, t = std::tan(alpha), inv = t - alpha;
    for (int pair = 0; pair < 60; ++pair) {
      const float z1 = std::floor(u(9, 2000)), z4 = std::floor(u(9, 800)), akx = u(0, 2);
      for (float x1 = u(0, 120); x1 >= 0.0f; x1 = x1 - SHIFT_STEP) {
        const float x4 = akx * x1;
        const std::optional<float> plain = workingPressureAngle(z1, z4, x1, x4, t, inv);
        const auto fast = solver.solve(pressureAngleTarget(z1, z4, x1, x4, t, inv));
        ASSERT_EQ(plain.has_value(), fast.has_value()) << degrees << " " << z1 << " " << z4 << " " << x1;
        ++solves;
        if (!plain) continue;
        ASSERT_EQ(std::memcmp(&*plain, &fast->angle, sizeof(float)), 0) << degrees << " " << z1 << " " << z4 << " " << x1;
        const float tanAngle = std::tan(*plain);
        EXPECT_EQ(std::memcmp(&tanAngle, &fast->tanAngle, sizeof(float)), 0);
        // the plain solve takes one tangent a step
        const float w = pressureAngleTarget(z1, z4, x1, x4, t, inv);
        float s = w, a = s;
        for (int step = 0; step < PRESSURE_ANGLE_STEP_LIMIT && w >= 1.0e-10f; ++step) {
          ++plainTangents;
          const float ta = std::tan(a), d = (ta - w - a) / (ta * ta);
          if (std::fabs(d) > 0.2f) {
            s = s + 0.05f;
            a = s;
          } else if (std::fabs(d) < 1.0e-5f) {
            break;
          } else {
            a = a - d;
          }
        }
      }
    }
  }
  EXPECT_GT(solves, 100000);
  EXPECT_LT(solver.tangents * 3, plainTangents * 2) << solver.tangents << " against " << plainTangents;
}

TEST(LobuSearch, ProgressCountsTheRingTeeth) {
  DesignData d = controlExample();
  d.DELTA = 1.0e6f;  // nothing qualifies: the whole ring range is walked
  std::vector<std::pair<int, int>> calls;
  SearchOptions o;
  o.progress = [&calls](int done, int total) { calls.emplace_back(done, total); };
  bool flag = false;
  searchToothNumbers(d, flag, o);
  ASSERT_FALSE(calls.empty());
  for (std::size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].first, static_cast<int>(i));
    EXPECT_EQ(calls[i].second, static_cast<int>(calls.size()));
  }
}

TEST(LobuSearch, WorkingPressureAngle) {
  const float alpha = 20.0f * PI / 180.0f, t = std::tan(alpha), inv = t - alpha;
  for (float x : {0.0f, 0.12f, 0.625f, 2.0f}) {
    auto a = workingPressureAngle(37, 16, x, 0.6f * x, t, inv);
    ASSERT_TRUE(a.has_value()) << x;
    const float w = 2 * (x + 0.6f * x) * t / 53 + inv;
    EXPECT_NEAR(std::tan(*a) - *a, w, 2e-6f) << x;
  }
  // Far beyond any gear: the steps give up instead of running for ever.
  EXPECT_FALSE(workingPressureAngle(9, 9, 1e6f, 1e6f, t, inv).has_value());
}

}  // namespace
