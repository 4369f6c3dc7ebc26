// The analysis of marked modes: ratios, torques, efficiency, planet speeds, the records
// of the analysis block, and the stops.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "analysis/ratio_expression.h"
#include "common/cp866.h"
#include "study_fixture.h"

using namespace scheme;
using namespace analysis;

using namespace study_test;
using namespace cp866::literals;

TEST(ModeAnalysis, SunDrivingRingHeldCarrierDriven) {
  Study s = studyOfSets(schemeOf({"OaX."}), {{'a'}});
  ASSERT_EQ(s.outcome, AnalysisOutcome::Done);
  const auto& r = s.results;
  ASSERT_EQ(r.analysedModeCount, 1);
  EXPECT_FLOAT_EQ(r.modeRatio[1], 3.0f);
  EXPECT_FLOAT_EQ(r.supportTorque[1][1], 2.0f);
  EXPECT_NEAR(r.modeEfficiency[1], 0.98f, 1e-6);
  EXPECT_FLOAT_EQ(r.planetSpeed[1][1], -4.0f / 3.0f);
  EXPECT_EQ(r.expressionLength[1], 6);  // -(x-1)
}

TEST(ModeAnalysis, CarrierDrivingDividesKByTheEfficiency) {
  Study s = studyOfSets(schemeOf({"XaO."}), {{'a'}});
  ASSERT_EQ(s.outcome, AnalysisOutcome::Done);
  const auto& r = s.results;
  EXPECT_FLOAT_EQ(r.modeRatio[1], 1.0f / 3.0f);
  // (1 - k) / (1 - k / eta): power flows backwards through the mechanism.
  const float kPrime = -2.0f / 0.97f;
  EXPECT_NEAR(r.modeEfficiency[1], 3.0f / (1.0f - kPrime), 1e-5);
  EXPECT_LT(r.modeEfficiency[1], 0.98f);
}

TEST(ModeAnalysis, StoppedOutputAndBrakedOutput) {
  const Scheme simpson = simpsonThreeSpeed();
  // {s, b}: the output cannot turn; {b, X}: the brake on X takes the whole unit load.
  Study s = studyOfSets(simpson, {{'s', 'b'}, {'b', 'X'}});
  ASSERT_EQ(s.outcome, AnalysisOutcome::Done);
  const auto& r = s.results;
  ASSERT_EQ(r.analysedModeCount, 2);
  for (int i = 1; i <= 2; ++i) {
    EXPECT_EQ(r.modeRatio[i], 0.0f);
    EXPECT_EQ(r.modeEfficiency[i], 0.0f);
  }
  // Both have ratio 0.0 and share a row, in recording order: {s, b} first.
  EXPECT_EQ(r.modeEngaged[2][2], simpson.element('X'));
  EXPECT_EQ(r.supportTorque[2][1], 0.0f);
  EXPECT_EQ(r.supportTorque[2][2], 1.0f);
  // The load on X is carried by the held sun and carrier.
  EXPECT_NE(r.supportTorque[1][1], 0.0f);
  EXPECT_NE(r.supportTorque[1][2], 0.0f);
}

TEST(ModeAnalysis, DirectDriveThroughClutchesLosesNothing) {
  Study s = studyOfSets(simpsonThreeSpeed(), {{'1', '2'}});
  ASSERT_EQ(s.outcome, AnalysisOutcome::Done);
  EXPECT_FLOAT_EQ(s.results.modeRatio[1], 1.0f);
  EXPECT_FLOAT_EQ(s.results.modeEfficiency[1], 1.0f);
}

TEST(ModeAnalysis, NoMarkedModeKeepsTheLastResults) {
  Study s = studyOfSets(simpsonThreeSpeed(), {{'b', '1'}});
  ASSERT_EQ(s.outcome, AnalysisOutcome::Done);
  const AnalysisResults before = s.results;
  const int blocks = s.xms.blockCount();
  s.marks = ModeMarks{};
  analyse(s);
  EXPECT_EQ(s.outcome, AnalysisOutcome::NoMarkedModes);
  EXPECT_EQ(std::memcmp(&before, &s.results, sizeof before), 0);
  EXPECT_EQ(s.xms.blockCount(), blocks);
  EXPECT_EQ(noMarkedModesMessage(), "Не выделено ни одного режима работы"_cp);
}

TEST(ModeAnalysis, ExtendedMemoryStops) {
  // Room for the analysis block but not for the report block.
  Study s;
  s.scheme = simpsonThreeSpeed();
  enumerateAll(s);
  markAll(s);
  s.xms = platform::ExtendedMemory(20, true);
  analyse(s);
  EXPECT_EQ(s.outcome, AnalysisOutcome::StopNoReportBlock);
  EXPECT_EQ(analysisStopMessage(s.outcome), " w5_1");
  // No driver at all: the analysis block itself cannot be had.
  s.xms = platform::ExtendedMemory(16384, false);
  analyse(s);
  EXPECT_EQ(s.outcome, AnalysisOutcome::StopNoStore);
  EXPECT_EQ(analysisStopMessage(s.outcome), " w5_1");
  EXPECT_EQ(analysisStopMessage(AnalysisOutcome::StopStoreRelease), "w5.");
}

// The 16-kilobyte analysis block and the 26-kilobyte report block decide where a small
// extended memory stops the study, with or without the report's lines; a block that was
// had is given back on the way out.
TEST(ModeAnalysis, TheStopsComeAtTheSameSizesWithOrWithoutReportLines) {
  struct Case {
    long capacityKb;
    AnalysisOutcome outcome;
  };
  const Case cases[] = {{15, AnalysisOutcome::StopNoStore},
                        {16, AnalysisOutcome::StopNoReportBlock},
                        {41, AnalysisOutcome::StopNoReportBlock},
                        {42, AnalysisOutcome::Done}};
  for (const bool lines : {true, false})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.capacityKb) + (lines ? " KB, with lines" : " KB, figures alone"));
      Study s;
      s.scheme = simpsonThreeSpeed();
      enumerateAll(s);
      markAll(s);
      s.xms = platform::ExtendedMemory(c.capacityKb, true);
      AnalysisInputs in{s.scheme.entry, s.scheme.topology, s.table, s.sortedOrder, s.marks};
      in.reportLines = lines;
      EXPECT_EQ(analyseModes(in, s.xms, s.results, s.report), c.outcome);
      EXPECT_EQ(s.report.analysis.handle, 0);
      EXPECT_EQ(s.xms.blockCount(), c.outcome == AnalysisOutcome::Done ? 1 : 0);
      EXPECT_EQ(s.report.lineCount > 0, lines && c.outcome == AnalysisOutcome::Done);
      if (c.outcome == AnalysisOutcome::Done) {
        EXPECT_GT(s.results.records.parking.candidate, 0);
      }
    }
}

TEST(ModeAnalysis, TheReportReleasesTheAnalysisBlockAndKeepsOnlyItsOwn) {
  Study s = studyOf(simpsonThreeSpeed());
  ASSERT_EQ(s.outcome, AnalysisOutcome::Done);
  EXPECT_EQ(s.report.analysis.handle, 0);
  EXPECT_EQ(s.xms.blockCount(), 1);
  analyse(s);  // the next analysis replaces the report block
  EXPECT_EQ(s.xms.blockCount(), 1);
  releaseResultReport(s.xms, s.report);
  EXPECT_EQ(s.xms.blockCount(), 0);
}

TEST(ModeAnalysis, MoreThan25MarksAnalyseTheFirst25InDisplayOrder) {
  Study s;
  s.scheme = fourSetEightSpeed();
  enumerateAll(s);
  markAll(s);
  ASSERT_GT(s.marked, MAX_ANALYSED_MODES);
  analyse(s);
  ASSERT_EQ(s.outcome, AnalysisOutcome::Done);
  ASSERT_EQ(s.results.analysedModeCount, MAX_ANALYSED_MODES);
  int i = 0;
  for (int row = 1; row <= s.table.ratioCount && i < MAX_ANALYSED_MODES; ++row)
    for (int v = 1; v <= s.table.variantCounts[s.sortedOrder[row]] && i < MAX_ANALYSED_MODES; ++v) {
      ++i;
      for (int e = 1; e <= s.scheme.topology.engagedPerMode; ++e)
        EXPECT_EQ(s.results.modeEngaged[i][e], s.table.variantElements[s.sortedOrder[row]][v][e]);
    }
  EXPECT_EQ(i, MAX_ANALYSED_MODES);
}

namespace {

// Forgets every expression the enumeration kept, so the analysis builds each one again
// as it did before it could reuse them.
void forgetKeptExpressions(ModeTable& table) {
  for (auto& row : table.variantExpressions)
    for (KeptExpression& kept : row) kept.kept = false;
}

int keptCount(const ModeTable& table) {
  int n = 0;
  for (int r = 1; r <= table.ratioCount; ++r)
    for (int v = 1; v <= table.variantCounts[r]; ++v) n += table.variantExpressions[r][v].kept ? 1 : 0;
  return n;
}

bool sameFloat(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The expressions the enumeration keeps give the analysis, to the bit, what building
// each one again gives: ratios, efficiencies, torques, planet speeds, formula texts and
// the whole report.
TEST(ModeAnalysis, KeptExpressionsGiveWhatBuildingAgainGives) {
  for (const Scheme& scheme : {simpsonThreeSpeed(), ravigneauxFourSpeed(), lepelletierSixSpeed(),
                               fourSetEightSpeed(), fiveDofChain()}) {
    const Study kept = studyOf(scheme);
    ASSERT_GT(kept.table.ratioCount, 0);
    int variants = 0;
    for (int r = 1; r <= kept.table.ratioCount; ++r) variants += kept.table.variantCounts[r];
    EXPECT_EQ(keptCount(kept.table), variants);

    Study built;
    built.scheme = scheme;
    enumerateAll(built);
    forgetKeptExpressions(built.table);
    markAll(built);
    analyse(built);

    ASSERT_EQ(built.outcome, kept.outcome);
    ASSERT_EQ(built.results.analysedModeCount, kept.results.analysedModeCount);
    for (int i = 1; i <= kept.results.analysedModeCount; ++i) {
      EXPECT_TRUE(sameFloat(built.results.modeRatio[i], kept.results.modeRatio[i])) << i;
      EXPECT_TRUE(sameFloat(built.results.modeEfficiency[i], kept.results.modeEfficiency[i])) << i;
      for (int e = 1; e <= MAX_ENGAGED; ++e)
        EXPECT_TRUE(sameFloat(built.results.supportTorque[i][e], kept.results.supportTorque[i][e])) << i;
      for (int j = 1; j <= MAX_SLOTS; ++j)
        EXPECT_TRUE(sameFloat(built.results.planetSpeed[i][j], kept.results.planetSpeed[i][j])) << i;
      EXPECT_EQ(built.results.expressionLength[i], kept.results.expressionLength[i]) << i;
    }
    EXPECT_EQ(built.raw, kept.raw);
  }
}

// A kept expression is used only for the set and the mechanisms it was built from, and
// a variant the screen records over a kept one does not inherit it.
TEST(ModeAnalysis, AKeptExpressionServesOnlyItsOwnSetAndScheme) {
  const Study s = studyOf(simpsonThreeSpeed());
  const KeptExpression& kept = s.table.variantExpressions[1][1];
  ASSERT_TRUE(kept.kept);
  const SchemeTopology& topo = s.scheme.topology;
  const EngagedSet own = s.table.variantElements[1][1];
  const std::int16_t n = topo.engagedPerMode;

  RatioExpressionTable reused{}, rebuilt{};
  ASSERT_TRUE(reuseExpression(reused, kept, topo, own, n));
  buildRatioExpression(rebuilt, topo, OneBasedView<const std::int16_t>(own), n, 1, 2);
  EXPECT_EQ(reused.t1, rebuilt.t1);
  EXPECT_EQ(reused.t2, rebuilt.t2);
  for (int t = 1; t <= rebuilt.t2; ++t)
    for (int p = 1; p <= topo.mechanismCount; ++p) EXPECT_EQ(reused.code[t][p], rebuilt.code[t][p]);

  EngagedSet other = own;
  other[1] = static_cast<std::int16_t>(own[1] == 3 ? 4 : 3);
  RatioExpressionTable untouched{};
  EXPECT_FALSE(reuseExpression(untouched, kept, topo, other, n));
  EXPECT_FALSE(reuseExpression(untouched, kept, topo, own, static_cast<std::int16_t>(n - 1)));
  SchemeTopology changed = topo;
  std::swap(changed.mechanismElements[1][1], changed.mechanismElements[1][2]);
  EXPECT_FALSE(reuseExpression(untouched, kept, changed, own, n));
  EXPECT_EQ(untouched.t2, 0);

  ModeTable table = s.table;
  recordMode(table, table.ratios[1], other, n);  // a new variant of row 1, from the screen
  EXPECT_FALSE(table.variantExpressions[1][table.variantCounts[1]].kept);
  emptyModeTable(table);
  EXPECT_FALSE(table.variantExpressions[1][1].kept);
}

}  // namespace
