// The analysis of marked modes: ratios, torques, efficiency, planet speeds, the records
// of the analysis block, and the stops.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "analysis/ratio_expression.h"
#include "common/cp866.h"
#include "study_fixture.h"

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
