// Shift sequences: the Simpson set's chain worked out by hand, the ranking on a table
// built for it, and over real gear sets the properties of every reported chain and the
// agreement with an exhaustive walk of all chains.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "analysis/power_flow.h"
#include "analysis/shift_sequences.h"
#include "study_fixture.h"

using namespace scheme;
using namespace analysis;

using namespace study_test;

namespace {


std::vector<std::string> labels(const SchemeTopology& t, const std::vector<ShiftGear>& gears) {
  std::vector<std::string> out;
  for (const ShiftGear& g : gears) out.push_back(engagedLabel(t, g.engaged));
  return out;
}

// A table row of two-element variants (element numbers).
void addRow(ModeTable& t, float ratio, std::initializer_list<std::pair<int, int>> variants) {
  const int r = ++t.ratioCount;
  t.ratios[r] = ratio;
  for (const auto& [a, b] : variants) {
    const int v = ++t.variantCounts[r];
    t.variantElements[r][v][1] = static_cast<std::int16_t>(a);
    t.variantElements[r][v][2] = static_cast<std::int16_t>(b);
  }
}

struct Chain {
  double spread, evenness;
};

// Every longest chain by an exhaustive walk, ranked as the search ranks them.
std::vector<Chain> everyLongestChain(const ModeTable& t, std::int16_t n) {
  std::vector<ShiftGear> modes;
  for (int r = 1; r <= t.ratioCount; ++r)
    for (int v = 1; v <= t.variantCounts[r]; ++v)
      if (t.ratios[r] > 0.0f) modes.push_back({static_cast<std::int16_t>(r), static_cast<std::int16_t>(v), t.ratios[r], t.variantElements[r][v]});
  std::vector<std::vector<double>> chains;
  std::vector<double> path;
  std::function<void(std::size_t)> walk = [&](std::size_t at) {
    path.push_back(modes[at].ratio);
    chains.push_back(path);
    for (std::size_t next = 0; next < modes.size(); ++next)
      if (modes[next].ratio < modes[at].ratio && modesAreNeighbours(modes[at].engaged, modes[next].engaged, n))
        walk(next);
    path.pop_back();
  };
  for (std::size_t m = 0; m < modes.size(); ++m) walk(m);
  std::size_t longest = 0;
  for (const auto& c : chains) longest = std::max(longest, c.size());
  std::vector<Chain> out;
  for (const auto& c : chains)
    if (c.size() == longest) out.push_back({c.front() / c.back(), sequenceEvenness(c)});
  std::sort(out.begin(), out.end(), [](const Chain& a, const Chain& b) {
    return a.spread != b.spread ? a.spread > b.spread : a.evenness < b.evenness;
  });
  return out;
}

}  // namespace

TEST(ShiftSequences, NeighboursDifferInExactlyOneElement) {
  const struct {
    std::vector<int> a, b;
    bool neighbours;
  } cases[] = {
      {{3, 5}, {3, 6}, true},     {{3, 5}, {6, 3}, true},        {{3, 5}, {6, 7}, false},
      {{3, 5}, {5, 3}, false},    {{4}, {7}, true},              {{3, 4, 5}, {3, 4, 9}, true},
      {{3, 4, 5}, {3, 8, 9}, false}, {{3, 4, 5, 6}, {6, 5, 4, 7}, true},
  };
  for (const auto& c : cases) {
    EngagedSet a{}, b{};
    for (std::size_t i = 0; i < c.a.size(); ++i) a[static_cast<long>(i + 1)] = static_cast<std::int16_t>(c.a[i]);
    for (std::size_t i = 0; i < c.b.size(); ++i) b[static_cast<long>(i + 1)] = static_cast<std::int16_t>(c.b[i]);
    EXPECT_EQ(modesAreNeighbours(a, b, static_cast<std::int16_t>(c.a.size())), c.neighbours);
  }
}

TEST(ShiftSequences, SimpsonChainWorkedOutByHand) {
  // k = -2 on both sets: first b + C1 (2.5), second s + C1 (1.5), third C1 + C2 (1.0),
  // each one element away from the next; reverse b + C2 (-2.0) is one away from first.
  // Brake a with C2 gives 3.0 but only reaches C1 + C2 in one swap: a chain of two.
  const Study s = [] {
    Study st;
    st.scheme = simpsonThreeSpeed();
    enumerateAll(st);
    return st;
  }();
  const SequenceSearch search = findShiftSequences(s.table, s.scheme.topology.engagedPerMode, 5);
  ASSERT_EQ(search.longest, 3);
  EXPECT_EQ(search.chainCount, 1.0);
  ASSERT_EQ(search.sequences.size(), 1u);
  const ShiftSequence& best = search.sequences[0];
  EXPECT_EQ(labels(s.scheme.topology, best.gears), (std::vector<std::string>{"TbC1", "TsC1", "C1C2"}));
  EXPECT_NEAR(best.gears[0].ratio, 2.5f, 1e-5f);
  EXPECT_NEAR(best.gears[1].ratio, 1.5f, 1e-5f);
  EXPECT_NEAR(best.gears[2].ratio, 1.0f, 1e-5f);
  EXPECT_NEAR(best.spread, 2.5, 1e-5);
  // Steps 5/3 and 3/2 around the geometric step sqrt(2.5): ln((5/3)/(3/2)) / 2.
  EXPECT_NEAR(best.evenness, std::log((5.0 / 3.0) / 1.5) / 2.0, 1e-6);
  EXPECT_EQ(labels(s.scheme.topology, best.reverses), std::vector<std::string>{"TbC2"});
}

TEST(ShiftSequences, EqualLengthsRankBySpreadThenEvenness) {
  // Chains of three: A (8, 4, 2): spread 4, even; B (8, 2.5, 2): spread 4, uneven;
  // C (6, 4, 2): spread 3. No set is one element away from both ends of a longer chain.
  ModeTable t{};
  addRow(t, 8.0f, {{3, 4}});
  addRow(t, 6.0f, {{5, 7}});
  addRow(t, 4.0f, {{4, 5}});
  addRow(t, 2.5f, {{3, 6}});
  addRow(t, 2.0f, {{5, 6}});
  addRow(t, -3.0f, {{4, 7}, {5, 8}});
  const SequenceSearch search = findShiftSequences(t, 2, 10);
  ASSERT_EQ(search.longest, 3);
  ASSERT_EQ(search.sequences.size(), 3u);
  EXPECT_EQ(search.chainCount, 3.0);
  const auto ratios = [](const ShiftSequence& s) {
    std::vector<float> r;
    for (const ShiftGear& g : s.gears) r.push_back(g.ratio);
    return r;
  };
  EXPECT_EQ(ratios(search.sequences[0]), (std::vector<float>{8.0f, 4.0f, 2.0f}));
  EXPECT_EQ(ratios(search.sequences[1]), (std::vector<float>{8.0f, 2.5f, 2.0f}));
  EXPECT_EQ(ratios(search.sequences[2]), (std::vector<float>{6.0f, 4.0f, 2.0f}));
  EXPECT_DOUBLE_EQ(search.sequences[0].evenness, 0.0);
  EXPECT_GT(search.sequences[1].evenness, 0.1);
  // The reverse neighbours of the first gear {3, 4}: {4, 7} alone.
  ASSERT_EQ(search.sequences[0].reverses.size(), 1u);
  EXPECT_EQ(search.sequences[0].reverses[0].engaged[2], 7);
  // --top 1 keeps the best.
  const SequenceSearch one = findShiftSequences(t, 2, 1);
  ASSERT_EQ(one.sequences.size(), 1u);
  EXPECT_EQ(ratios(one.sequences[0]), ratios(search.sequences[0]));
}

TEST(ShiftSequences, NoForwardModeGivesNoSequence) {
  ModeTable t{};
  addRow(t, -2.0f, {{3, 4}});
  addRow(t, 0.0f, {{3, 5}});
  const SequenceSearch search = findShiftSequences(t, 2, 5);
  EXPECT_EQ(search.modeCount, 2);
  EXPECT_EQ(search.forwardCount, 0);
  EXPECT_EQ(search.longest, 0);
  EXPECT_TRUE(search.sequences.empty());
}

TEST(ShiftSequences, EveryReportedChainShiftsOneElementAtATimeAndAgreesWithAnExhaustiveWalk) {
  for (const NamedScheme& c : kRealSchemes) {
    SCOPED_TRACE(c.name);
    Study s;
    s.scheme = c.make();
    enumerateAll(s);
    const std::int16_t n = s.scheme.topology.engagedPerMode;
    const SequenceSearch search = findShiftSequences(s.table, n, MAX_SEQUENCE_TOP);
    EXPECT_EQ(search.sequences.empty(), search.forwardCount == 0);  // the five-dof chain only reverses
    for (const ShiftSequence& seq : search.sequences) {
      ASSERT_EQ(static_cast<int>(seq.gears.size()), search.longest);
      for (std::size_t j = 0; j + 1 < seq.gears.size(); ++j) {
        EXPECT_TRUE(modesAreNeighbours(seq.gears[j].engaged, seq.gears[j + 1].engaged, n));
        EXPECT_GT(seq.gears[j].ratio, seq.gears[j + 1].ratio);
      }
      EXPECT_GT(seq.gears.back().ratio, 0.0f);
      for (const ShiftGear& r : seq.reverses) {
        EXPECT_LT(r.ratio, 0.0f);
        EXPECT_TRUE(modesAreNeighbours(seq.gears.front().engaged, r.engaged, n));
      }
    }
    const std::vector<Chain> all = everyLongestChain(s.table, n);
    EXPECT_EQ(search.chainCount, static_cast<double>(all.size()));
    ASSERT_EQ(search.sequences.size(), std::min<std::size_t>(all.size(), MAX_SEQUENCE_TOP));
    for (std::size_t k = 0; k < search.sequences.size(); ++k) {
      EXPECT_NEAR(search.sequences[k].spread, all[k].spread, 1e-9) << k;
      EXPECT_NEAR(search.sequences[k].evenness, all[k].evenness, 1e-9) << k;
    }
  }
}
