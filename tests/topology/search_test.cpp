// The searches of the small spaces: the known gearboxes come back from their ratios
// alone, every candidate's gears hold in the study, and the result does not depend on
// the thread count or on how the chunks are merged.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "support/synthesis_targets.h"
#include "topology/search.h"

namespace {

using namespace topology;

// A topology by its sets (sun, ring, carrier; O = 0, X = 1) and shift elements.
struct Known {
  int links;
  std::vector<std::array<int, 3>> sets;
  std::vector<ShiftElement> elements;
};

std::vector<std::pair<int, int>> normalised(const std::vector<ShiftElement>& elements, const std::vector<int>& map) {
  std::vector<std::pair<int, int>> out;
  for (const ShiftElement& e : elements) {
    int a = map[e.a], b = e.brake() ? -1 : map[e.b];
    if (b >= 0 && a > b) std::swap(a, b);
    out.emplace_back(a, b);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// True when some renaming of the sets and links (O and X kept) turns c into k.
bool sameTopology(const Candidate& c, const Known& k) {
  if (c.linkCount != k.links || c.sets.size() != k.sets.size() || c.elements.size() != k.elements.size()) return false;
  std::vector<int> order(c.sets.size());
  std::iota(order.begin(), order.end(), 0);
  const auto wanted = normalised(k.elements, [&] { std::vector<int> id(k.links); std::iota(id.begin(), id.end(), 0); return id; }());
  do {
    std::vector<int> map(c.linkCount, -1);
    map[0] = 0, map[1] = 1;
    bool consistent = true;
    for (std::size_t j = 0; j < order.size() && consistent; ++j)
      for (int t = 0; t < 3 && consistent; ++t) {
        int& to = map[c.sets[j][t]];
        if (to < 0) to = k.sets[order[j]][t];
        consistent = to == k.sets[order[j]][t];
      }
    if (!consistent) continue;
    // Links no set holds (free links) take the free links of k in every order.
    std::vector<int> freeHere, freeThere;
    std::vector<bool> used(k.links, false);
    for (int l = 0; l < c.linkCount; ++l)
      if (map[l] >= 0) used[map[l]] = true;
    for (int l = 0; l < c.linkCount; ++l)
      if (map[l] < 0) freeHere.push_back(l);
    for (int l = 0; l < k.links; ++l)
      if (!used[l]) freeThere.push_back(l);
    if (freeHere.size() != freeThere.size()) continue;
    do {
      for (std::size_t i = 0; i < freeHere.size(); ++i) map[freeHere[i]] = freeThere[i];
      if (normalised(c.elements, map) == wanted) return true;
    } while (std::next_permutation(freeThere.begin(), freeThere.end()));
  } while (std::next_permutation(order.begin(), order.end()));
  return false;
}

bool inTopThree(const ChunkResult& r, const Known& k) {
  for (std::size_t i = 0; i < r.candidates.size() && i < 3; ++i) {
    if (sameTopology(r.candidates[i], k)) return true;
    for (const Candidate& v : r.candidates[i].variants)
      if (sameTopology(v, k)) return true;
  }
  return false;
}

TEST(Search, SimpsonThreeSpeedFromItsRatiosAlone) {
  // O (0) free; the suns 2, the front ring 3, the rear carrier 4; X the front carrier and rear ring.
  const Known simpson{5, {{2, 3, 1}, {2, 1, 4}}, {{2, -1}, {4, -1}, {0, 3}, {0, 2}}};
  RunOptions options;
  options.threads = 2;
  const RunResult run = runSearch(test_support::simpsonThreeSpeedTarget(), options);
  ASSERT_TRUE(run.complete);
  EXPECT_TRUE(inTopThree(run.result, simpson));
  EXPECT_EQ(run.result.counts.undecided, 0);
}

TEST(Search, RavigneauxFourSpeedFromItsRatiosAlone) {
  const Known ravigneaux{5, {{2, 1, 3}, {4, 3, 1}}, {{2, -1}, {3, -1}, {0, 4}, {0, 3}, {0, 2}}};
  RunOptions options;
  options.threads = 2;
  const RunResult run = runSearch(test_support::ravigneauxFourSpeedTarget(), options);
  EXPECT_TRUE(inTopThree(run.result, ravigneaux));
}

TEST(Search, EveryCandidateHoldsItsGearsAndTheTargetsShape) {
  const Target t = test_support::simpsonThreeSpeedTarget();
  const RunResult run = runSearch(t, {});
  ASSERT_FALSE(run.result.candidates.empty());
  for (const Candidate& head : run.result.candidates) {
    std::vector<const Candidate*> all{&head};
    for (const Candidate& v : head.variants) all.push_back(&v);
    for (const Candidate* c : all) {
      EXPECT_EQ(static_cast<int>(c->elements.size()), t.shiftElements);
      ASSERT_EQ(c->gears.size(), 4u);
      for (std::size_t g = 0; g + 1 < 3; ++g) {
        // single swap: consecutive forward gears share all but one element
        std::vector<int> common;
        std::set_intersection(c->gears[g].engaged.begin(), c->gears[g].engaged.end(), c->gears[g + 1].engaged.begin(),
                              c->gears[g + 1].engaged.end(), std::back_inserter(common));
        EXPECT_EQ(static_cast<int>(common.size()), t.engaged - 1);
      }
      for (const Gear& g : c->gears) EXPECT_LE(std::abs(g.ratio / g.target - 1), t.tolerance) << c->structure;
      for (double k : c->k) EXPECT_TRUE(k >= t.kMin && k <= t.kMax);
    }
  }
}

std::vector<std::string> ranking(const ChunkResult& r) {
  std::vector<std::string> out;
  for (const Candidate& c : r.candidates) {
    std::string line = c.structure;
    for (double k : c.k) line += " " + std::to_string(k);
    for (const Candidate& v : c.variants) line += " | " + v.structure;
    out.push_back(line);
  }
  return out;
}

TEST(Search, TheSameResultForAnyThreadCountAndAnyMergeOrder) {
  const Target t = test_support::ravigneauxFourSpeedTarget();
  RunOptions one, three;
  one.threads = 1, three.threads = 3;
  const RunResult a = runSearch(t, one), b = runSearch(t, three);
  EXPECT_EQ(ranking(a.result), ranking(b.result));
  EXPECT_EQ(a.result.counts.withinTolerance, b.result.counts.withinTolerance);

  // Chunks searched one by one and merged backwards, in two halves, give the same.
  const SearchSpace space(t);
  std::vector<ChunkResult> chunks;
  for (int i = space.chunkCount() - 1; i >= 0; --i) chunks.push_back(space.searchChunk(i));
  const std::size_t half = chunks.size() / 2;
  const ChunkResult first = merge({chunks.begin(), chunks.begin() + half});
  const ChunkResult second = merge({chunks.begin() + half, chunks.end()});
  const ChunkResult all = merge({second, first});
  EXPECT_EQ(ranking(all), ranking(a.result));
  EXPECT_EQ(all.counts.structures, a.result.counts.structures);
  EXPECT_EQ(all.counts.assignments, a.result.counts.assignments);
  EXPECT_EQ(all.chunksDone, space.chunkCount());
}

// One gearbox fitted at two k (a k the largest error does not see) is still one entry:
// the head's twin, its sets written the other way round and one k moved, joins it as a
// variant, and the other entries stay apart.
TEST(Search, KinematicEquivalentsFittedApartAreOneEntry) {
  const RunResult run = runSearch(test_support::simpsonThreeSpeedTarget(), RunOptions{});
  ASSERT_GE(run.result.candidates.size(), 2u);
  const Candidate& head = run.result.candidates[0];
  ASSERT_EQ(head.sets.size(), 2u);
  Candidate twin = head;
  twin.variants.clear();
  twin.sets = {head.sets[1], head.sets[0]};
  twin.k = {head.k[1] + 0.01, head.k[0]};
  twin.structure = "~ the twin";
  ChunkResult extra;
  extra.candidates = {twin};
  const ChunkResult merged = merge({run.result, extra});
  ASSERT_EQ(merged.candidates.size(), run.result.candidates.size());
  const auto& variants = merged.candidates[0].variants;
  EXPECT_TRUE(std::any_of(variants.begin(), variants.end(), [](const Candidate& v) { return v.structure == "~ the twin"; }));
  EXPECT_EQ(variants.size(), head.variants.size() + 1);
}

TEST(Search, AStopBeforeTheStartLeavesTheRunIncomplete) {
  std::atomic<bool> stop{true};
  RunOptions options;
  options.stop = &stop;
  const RunResult run = runSearch(test_support::simpsonThreeSpeedTarget(), options);
  EXPECT_FALSE(run.complete);
  EXPECT_TRUE(run.result.candidates.empty());
  EXPECT_EQ(run.result.counts.placed, 279);
}

}  // namespace
