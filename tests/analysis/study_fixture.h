// Real gear sets and the study of a scheme as the batch front end runs it, for the
// analysis tests and benchmarks.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "analysis/mode_analysis.h"
#include "analysis/mode_table.h"
#include "analysis/result_report.h"
#include "platform/platform.h"
#include "scheme/scheme_model.h"
#include "support/scheme_fixture.h"

namespace study_test {

using namespace analysis;

// Schemes are written in the grid notation of support/scheme_fixture.h.
using test_support::GridSlot;
using test_support::Scheme;
using test_support::schemeOf;

// Real gear sets.
Scheme simpsonThreeSpeed();     // 2 sets, 2 clutches: dof 3
Scheme ravigneauxFourSpeed();   // Ravigneaux set (k < 0 and k > 0), 3 clutches: dof 3
Scheme lepelletierSixSpeed();   // simple set + Ravigneaux, 3 clutches, sun held by brake h: dof 4
Scheme fourSetEightSpeed();     // 4 sets, 3 clutches, 11 elements: dof 4
Scheme fiveDofChain();          // 3 sets, 2 clutches: dof 5
// Four simple sets, brakes a and b, four clutches: 8 mechanisms, 13 elements, dof 5;
// its six shift elements (TEN_SPEED_SHIFT_ELEMENTS) give 14 forward modes, ten gears in
// the longest clutch-to-clutch sequence.
Scheme tenSpeedFourSets();
inline constexpr const char* TEN_SPEED_SHIFT_ELEMENTS = "a b C1 C2 C3 C4";

// The real gear sets above by name, for the tests that hold a property over all of them.
struct NamedScheme {
  const char* name;
  Scheme (*make)();
};
inline constexpr NamedScheme kRealSchemes[] = {
    {"Simpson", simpsonThreeSpeed},   {"Ravigneaux", ravigneauxFourSpeed}, {"Lepelletier", lepelletierSixSpeed},
    {"four sets", fourSetEightSpeed}, {"five dof", fiveDofChain},
};

// The study of a scheme as the batch front end runs it: enumeration over `letters`
// (default: all but O and X), every variant marked in display order, analysis.
struct Study {
  Scheme scheme;
  ModeTable table{};
  SortedOrder sortedOrder{};
  ModeMarks marks{};
  int marked = 0;
  platform::ExtendedMemory xms{16384, true};
  AnalysisResults results{};
  ResultReportStore report{};
  AnalysisOutcome outcome = AnalysisOutcome::NoMarkedModes;
  std::vector<std::string> raw;    // the report lines as stored: 80 bytes, code page 866
  std::vector<std::string> lines;  // UTF-8, trailing blanks trimmed
};

void enumerateAll(Study& s, const std::string& cp866Letters = "");
void markAll(Study& s);
void analyse(Study& s);
Study studyOf(const Scheme& scheme, const std::string& cp866Letters = "");
// The given element sets (by letter) recorded as modes, as the mode screen records
// them, all marked in display order and analysed.
Study studyOfSets(const Scheme& scheme, const std::vector<std::vector<char>>& sets);

std::string trimmed(const std::string& cp866Line);  // UTF-8

// Every variant of the table, 25 at a time, analysed; calls check(study, mode) for each
// analysed mode. Returns how many modes were analysed.
template <typename Check>
int analyseEveryVariant(Study& s, Check check) {
  std::vector<std::pair<int, int>> all;  // (display row, variant)
  markAll(s);
  for (int i = 1; i <= s.table.ratioCount; ++i)
    for (int v = 1; v <= s.table.variantCounts[s.sortedOrder[i]]; ++v) all.emplace_back(i, v);
  int analysed = 0;
  for (std::size_t from = 0; from < all.size(); from += MAX_ANALYSED_MODES) {
    s.marks = ModeMarks{};
    for (std::size_t k = from; k < all.size() && k < from + MAX_ANALYSED_MODES; ++k)
      s.marks[all[k].first][all[k].second] = static_cast<std::int16_t>(all[k].second);
    analyse(s);
    EXPECT_EQ(s.outcome, AnalysisOutcome::Done);
    for (int i = 1; i <= s.results.analysedModeCount; ++i) check(s, i);
    analysed += s.results.analysedModeCount;
  }
  return analysed;
}

}  // namespace study_test
