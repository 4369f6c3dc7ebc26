// The result report: section layout column for column, ratio steps, the parking figure,
// the speed and gear tables at their size limits, expression lines and the line limit.
#include <gtest/gtest.h>

#include <algorithm>

#include "analysis/ratio_expression.h"
#include "analysis/solver.h"
#include "common/cp866.h"
#include "common/value_format.h"
#include "study_fixture.h"

using namespace scheme;
using namespace analysis;

using namespace study_test;
using namespace cp866::literals;

namespace {

// Columns from..to (1-based) of a stored line, as UTF-8.
std::string cols(const std::string& raw, int from, int to) {
  return cp866::toUtf8(raw.substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(to - from + 1)));
}

int find(const Study& s, std::string_view utf8Start, int from = 0) {
  for (int n = from; n < static_cast<int>(s.lines.size()); ++n)
    if (s.lines[static_cast<std::size_t>(n)].rfind(utf8Start, 0) == 0) return n;
  return -1;
}

// Main-table row of mode i (the table starts after the 9 lines of section 1).
const std::string& mainRow(const Study& s, int i) { return s.raw[static_cast<std::size_t>(9 + 5 + i - 1)]; }

}  // namespace

TEST(ResultReport, OneSetColumnForColumn) {
  Study s = studyOfSets(schemeOf({"OaX."}), {{'a'}});
  ASSERT_EQ(s.outcome, AnalysisOutcome::Done);
  const auto& L = s.lines;
  ASSERT_GE(L.size(), 20u);
  for (const auto& raw : s.raw) EXPECT_EQ(raw.size(), 80u);
  EXPECT_EQ(L[0], " Схема: расчет Без имени");
  EXPECT_EQ(L[1], std::string(17, ' ') + "─┐ a");
  EXPECT_EQ(L[2], std::string(17, ' ') + "═╪═");
  EXPECT_EQ(L[3], std::string(16, ' ') + "══╪═X");
  EXPECT_EQ(L[4], std::string(17, ' ') + "═╪═");
  EXPECT_EQ(L[5], std::string(18, ' ') + "└─O");
  EXPECT_EQ(L[6], "Параметры мех.  -2.000");
  EXPECT_EQ(L[7], "Имя параметра :    x");
  EXPECT_EQ(L[8], "Внутренний КПД   0.970");
  EXPECT_EQ(L[14], "│ 1│   3.000│       │ 0.980│   Ta      │    2.000" + std::string(28, ' ') + "│");
  EXPECT_EQ(L[15], "└──┴────────┴───────┴──────┴───────────┴─────────────────────────────────────┘");
  EXPECT_EQ(L[16], "");
  // Speeds: X and a; a is braked in a mode of the list, X in none.
  EXPECT_EQ(cols(s.raw[20], 9, 19), "*X       Ta");
  EXPECT_EQ(L[22], "│ 1│    0.333    0.000" + std::string(55, ' ') + "│");
  // One mode: the sum of squares is the parking figure; braking X instead of a leaves
  // the ring turning at -0.5.
  const int parking = find(s, "Рекомендуемый режим стоянки:");
  ASSERT_GT(parking, 0);
  EXPECT_EQ(L[static_cast<std::size_t>(parking)], "Рекомендуемый режим стоянки:       *X");
  EXPECT_FLOAT_EQ(s.results.records.parking.bestSum, 0.25f);
  EXPECT_FLOAT_EQ(s.results.records.parking.totalSum, 0.25f);
  EXPECT_EQ(cols(s.raw[static_cast<std::size_t>(parking + 1)], 71, 78), "     0.3");
  // Gear torque on the sun and planet speed.
  const std::string& gearHeads = s.raw[static_cast<std::size_t>(parking + 5)];
  EXPECT_EQ(cols(gearHeads, 10, 10), "O");
  EXPECT_EQ(cols(gearHeads, 47, 47), "x");
  const std::string& gearRow = s.raw[static_cast<std::size_t>(parking + 7)];
  EXPECT_EQ(cols(gearRow, 6, 13), "   1.000");
  EXPECT_EQ(cols(gearRow, 43, 50), "  -1.333");
  EXPECT_EQ(L[L.size() - 2], "│ 1│ -(x-1)" + std::string(66, ' ') + "│");
}

TEST(ResultReport, RatioStepsAndParkingRow) {
  const Scheme simpson = simpsonThreeSpeed();
  Study s = studyOfSets(simpson, {{'b', '1'}, {'1', '2'}, {'b', 'X'}, {'b', '2'}});
  ASSERT_EQ(s.outcome, AnalysisOutcome::Done);
  // 2.5, 1.0, 0.0 (X braked), -2.0.
  EXPECT_EQ(cols(mainRow(s, 1), 5, 12), "   2.500");
  EXPECT_EQ(cols(mainRow(s, 1), 14, 20), "   2.50");
  EXPECT_EQ(cols(mainRow(s, 2), 14, 20), "       ");  // 1.0 then 0.0
  EXPECT_EQ(cols(mainRow(s, 3), 5, 12), " Stop X ");
  EXPECT_EQ(cols(mainRow(s, 3), 22, 27), "   0.0");
  EXPECT_EQ(cols(mainRow(s, 3), 29, 39), "  Tb TX    ");
  EXPECT_EQ(cols(mainRow(s, 3), 42, 58), "   0.000    1.000");
  EXPECT_EQ(cols(mainRow(s, 4), 14, 20), "       ");  // the last row

  // Two reverse ratios: the step is the larger magnitude over the smaller.
  Study r = studyOfSets(schemeOf({"OXa.", {"OXb.", -4.0f}}),
                     {{'b'}, {'a'}});
  ASSERT_EQ(r.outcome, AnalysisOutcome::Done);
  EXPECT_EQ(cols(mainRow(r, 1), 5, 12), "  -2.000");
  EXPECT_EQ(cols(mainRow(r, 1), 14, 20), "   2.00");
  // A positive ratio followed by a negative one has no step.
  Study m = studyOfSets(simpson, {{'s', '1'}, {'b', '2'}});
  EXPECT_EQ(cols(mainRow(m, 1), 14, 20), "       ");
}

TEST(ResultReport, AParkingCandidateWhoseSpeedsCannotBeSolvedIsNone) {
  // Lepelletier in the mode Ts C2 C3. Braking X in place of C2 holds s and X with C3
  // engaged, which holds the input too: that speed system is singular. Its leftovers
  // gave the smallest sum (17.4) and made "Ts *X C3" the recommendation.
  const Scheme lep = lepelletierSixSpeed();
  Study s = studyOfSets(lep, {{'s', '2', '3'}});
  ASSERT_EQ(s.outcome, AnalysisOutcome::Done);
  const SchemeTopology& t = s.scheme.topology;
  EngagedSet locked = s.results.modeEngaged[1];
  locked[2] = 2;
  SolverMatrix a{};
  SolverVector b{};
  ASSERT_EQ(solveModeSpeeds(t.elementCount, 1, t.mechanismElements, t.mechanismCount, t.engagedPerMode,
                            locked, t.mechanismK, a, b), 1);

  EXPECT_EQ(s.results.records.parking.candidate, 1);
  EXPECT_NEAR(s.results.records.parking.bestSum, 20.093f, 0.001f);
  const int parking = find(s, "Рекомендуемый режим стоянки:");
  ASSERT_GT(parking, 0);
  EXPECT_EQ(s.lines[static_cast<std::size_t>(parking)], "Рекомендуемый режим стоянки:       *X  C2  C3");
  EXPECT_EQ(cols(s.raw[static_cast<std::size_t>(parking + 1)], 71, 78), "    20.1");

  // With X braked in mode 1 itself there are no speeds to compare with: no candidate.
  Study stop = studyOfSets(lep, {{'s', 'X', '3'}});
  ASSERT_EQ(stop.outcome, AnalysisOutcome::Done);
  EXPECT_EQ(stop.results.records.parking.candidate, 0);
  EXPECT_EQ(stop.results.records.parking.bestSum, 0.0f);
  EXPECT_EQ(stop.results.records.parking.totalSum, 0.0f);
  const int none = find(stop, "Рекомендуемый режим стоянки:");
  ASSERT_GT(none, 0);
  EXPECT_EQ(stop.lines[static_cast<std::size_t>(none)], "Рекомендуемый режим стоянки:");
  EXPECT_EQ(cols(stop.raw[static_cast<std::size_t>(none + 1)], 71, 78), "     0.0");
}

TEST(ResultReport, SpeedTablesAtNineAndTenElements) {
  // Lepelletier without clutch E: 9 elements, the wide table alone.
  const Scheme nine = schemeOf({{"hOm.", -1.8f}, {"bXc.", -2.1f}, {"sXc.", 2.7f}, ".sm1", ".bm2"});
  ASSERT_EQ(nine.topology.elementCount, 9);
  Study s9 = studyOfSets(nine, {{'h', 'c', '1'}});
  ASSERT_EQ(s9.outcome, AnalysisOutcome::Done);
  EXPECT_EQ(find(s9, "│  │  Угловые скорости звеньев и муфт   │"), -1);
  const int wide9 = find(s9, "│  │                 Угловые скорости");
  ASSERT_GT(wide9, 0);
  EXPECT_EQ(cols(s9.raw[static_cast<std::size_t>(wide9 + 2)], 72, 73), "C2");  // element 9

  const Scheme ten = lepelletierSixSpeed();
  ASSERT_EQ(ten.topology.elementCount, 10);
  Study s10 = studyOfSets(ten, {{'h', 'c', '1'}});
  ASSERT_EQ(s10.outcome, AnalysisOutcome::Done);
  const int narrow = find(s10, "│  │  Угловые скорости звеньев и муфт   │");
  ASSERT_GT(narrow, 0);
  EXPECT_EQ(cols(s10.raw[static_cast<std::size_t>(narrow + 2)], 1, 41),
            "│  │    C3" + std::string(30, ' ') + "│");
  // First gear: clutch E slips by the input speed, the carrier it couples being held.
  EXPECT_EQ(cols(s10.raw[static_cast<std::size_t>(narrow + 4)], 1, 41),
            "│ 1│    1.000" + std::string(27, ' ') + "│");
}

TEST(ResultReport, FivePlanetarySetsMakeASecondGearTable) {
  const Scheme five = schemeOf({"Oab.", "bac.", "cad.", "dae.", {"eaX.", -3.0f}});
  ASSERT_EQ(five.topology.dof, 2);
  Study s = studyOfSets(five, {{'a'}});
  ASSERT_EQ(s.outcome, AnalysisOutcome::Done);
  const int first = find(s, "│  │   Момент зубчатого венца с именем");
  const int second = find(s, "│  │   Момент зубчатого венца с именем", first + 1);
  ASSERT_GT(first, 0);
  ASSERT_GT(second, first);
  const std::string& heads = s.raw[static_cast<std::size_t>(second + 2)];
  EXPECT_EQ(cols(heads, 10, 10), "e");
  EXPECT_EQ(cols(heads, 47, 47), "m");
  EXPECT_EQ(cols(heads, 19, 19), " ");
  EXPECT_EQ(cols(heads, 56, 56), " ");
  // The column shows the fifth set's planet speed, not the first set's.
  const std::string& row = s.raw[static_cast<std::size_t>(second + 4)];
  const float expected = s.results.planetSpeed[1][5];
  EXPECT_NE(expected, s.results.planetSpeed[1][1]);
  EXPECT_EQ(row.substr(42, 8), formatValue8(expected));
}

namespace {

// A report built straight from records filled by hand: `modes` modes of the same
// engaged set, each with an expression text of `length` characters.
Study crafted(const Scheme& scheme, int modes, int length, std::initializer_list<char> engaged) {
  Study s;
  s.scheme = scheme;
  const auto& topo = scheme.topology;
  int error = 0;
  s.xms.allocate(AnalysisStore::SIZE_KB, s.report.analysis.handle, error);
  AnalysisRecords& records = s.results.records;
  records.elementLabels.fill(' ');
  records.engagedLabels.fill(' ');
  for (int j = 1; j <= topo.elementCount; ++j) {
    records.elementLabels[static_cast<std::size_t>(2 * (j - 1))] = 'T';
    records.elementLabels[static_cast<std::size_t>(2 * j - 1)] = topo.elementLetters[j];
  }
  std::array<char, EXPRESSION_BYTES> text{};
  text.fill(' ');
  for (int c = 0; c < length; ++c) text[static_cast<std::size_t>(c)] = static_cast<char>('a' + c % 26);
  s.results.analysedModeCount = static_cast<std::int16_t>(modes);
  for (int i = 1; i <= modes; ++i) {
    records.expressions[i] = text;
    s.results.modeRatio[i] = 2.0f;
    s.results.modeEfficiency[i] = 0.9f;
    int p = 0;
    for (char c : engaged) s.results.modeEngaged[i][++p] = scheme.element(c);
    s.results.expressionLength[i] = static_cast<std::int16_t>(length);
  }
  EXPECT_EQ(buildResultReport(scheme.entry, topo, s.results, s.xms, s.report), ReportOutcome::Done);
  s.raw = reportLines(s.xms, s.report).value_or(std::vector<std::string>{});
  for (const auto& l : s.raw) s.lines.push_back(trimmed(l));
  return s;
}

}  // namespace

TEST(ResultReport, LongExpressionInPiecesOf72) {
  Study s = crafted(schemeOf({"OaX."}), 1, 150, {'a'});
  EXPECT_EQ(s.report.analysis.handle, 0);  // released by the report
  const int top = find(s, "│ N│ Выражения");
  ASSERT_GT(top, 0);
  const auto line = [&](int k) { return s.raw[static_cast<std::size_t>(top + 1 + k)]; };
  std::string text;
  for (int c = 0; c < 150; ++c) text += static_cast<char>('a' + c % 26);
  EXPECT_EQ(cols(line(1), 1, 5), "│ 1│ ");
  EXPECT_EQ(cols(line(1), 6, 77), text.substr(0, 72));
  EXPECT_EQ(cols(line(2), 1, 5), "│  │ ");
  EXPECT_EQ(cols(line(2), 6, 77), text.substr(72, 72));
  EXPECT_EQ(s.lines[static_cast<std::size_t>(top + 4)], "│  │ " + text.substr(144) + std::string(66, ' ') + "│");
  EXPECT_EQ(s.lines[static_cast<std::size_t>(top + 5)].rfind("└──┴", 0), 0u);
}

TEST(ResultReport, AReportPastTheBlockIsCutAndSaysSo) {
  // Ten links and five sets: every table at its largest, 25 modes of 490-character texts
  // would need 346 lines.
  const Scheme big = schemeOf({"Oab.", "bcd.", "def.", "fgX.", "Xha."});
  ASSERT_EQ(big.topology.elementCount, 10);
  Study s = crafted(big, 25, 490, {'c', 'e', 'g', 'h'});
  EXPECT_TRUE(s.report.cut);
  EXPECT_EQ(s.report.lineCount, MAX_REPORT_LINES);
  EXPECT_EQ(s.lines.back(), " ... Отчёт обрезан: дальнейшие строки не поместились в память отчёта");
  // The line before it is an ordinary expression line.
  EXPECT_EQ(s.lines[s.lines.size() - 2].rfind("│  │ ", 0), 0u);

  // Twenty modes fit whole.
  Study fits = crafted(big, 20, 490, {'c', 'e', 'g', 'h'});
  EXPECT_FALSE(fits.report.cut);
  EXPECT_EQ(fits.lines.back().rfind("└──┴", 0), 0u);
}

TEST(ResultReport, UndefinedRatioLeavesSpeedAndTorqueCellsBlank) {
  // Simpson turned round (input and output exchanged) with k = 3 and -2: clutch 1 and the
  // held carrier b give the ratio k1 / (k1 + k2 - 1), whose denominator is exactly 0;
  // the reverse gear becomes 1 / k2.
  const Scheme turned = schemeOf({{"saO.", 3.0f}, "sOb.", ".aX1", ".sX2"});
  Study s = studyOfSets(turned, {{'b', '1'}, {'1', '2'}, {'b', '2'}});
  ASSERT_EQ(s.outcome, AnalysisOutcome::Done);
  // 1.0, -0.5 (reverse), undefined last; no step from -0.5 to the undefined ratio.
  ASSERT_EQ(s.results.modeRatio[3], UNDEFINED_RATIO);
  EXPECT_FLOAT_EQ(s.results.modeRatio[2], -0.5f);
  EXPECT_EQ(cols(mainRow(s, 2), 14, 20), "       ");
  const std::string row3 = mainRow(s, 3);
  EXPECT_EQ(s.results.modeEfficiency[3], 0.0f);
  EXPECT_EQ(cols(row3, 5, 12), "  -1000.");
  EXPECT_EQ(cols(row3, 22, 27), "   0.0");
  EXPECT_EQ(cols(row3, 29, 39), "  Tb C1    ");
  EXPECT_EQ(cols(row3, 41, 78), std::string(37, ' ') + "│");
  const int speeds = find(s, "│  │                 Угловые скорости");
  ASSERT_GT(speeds, 0);
  EXPECT_EQ(s.lines[static_cast<std::size_t>(speeds + 4)].rfind("│ 1│    1.000", 0), 0u);
  EXPECT_EQ(s.lines[static_cast<std::size_t>(speeds + 6)], "│ 3│" + std::string(73, ' ') + "│");
  const int gears = find(s, "│  │   Момент зубчатого венца");
  ASSERT_GT(gears, 0);
  EXPECT_EQ(s.lines[static_cast<std::size_t>(gears + 6)],
            "│ 3│" + std::string(36, ' ') + "│" + std::string(36, ' ') + "│");
}
