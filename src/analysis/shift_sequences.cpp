// The shift-sequence search: modes of the table -> neighbour graph in decreasing ratio ->
// for each mode (from the smallest ratio up) and each chain length the best K chains
// that start there -> the longest chains of all, ranked, rebuilt and given their
// reverse neighbours.
//
// A chain from mode v of length l is ranked among those from v by its last ratio
// (smaller first: larger spread) and then by the sum of the squared ln steps: with the
// first and last ratio and the length fixed, that sum is the evenness figure up to
// constants, and it adds up step by step, so the best K chains from v are a merge of the
// best K from each neighbour below it.
#include "analysis/shift_sequences.h"

#include <algorithm>
#include <cmath>
#include <queue>
#include <tuple>

#include "analysis/mode_analysis.h"

namespace analysis {

namespace {

struct Node {
  ShiftGear gear;
  std::vector<int> below;  // neighbours with a smaller positive ratio, by node index
};

// One ranked chain start: what the chain ends on, its cost and where it goes next.
struct Entry {
  double lastRatio = 0.0;
  double cost = 0.0;  // sum of (ln step)^2
  int next = -1;      // node index of the second gear (-1: a chain of one)
  int nextRank = -1;  // place in the next node's list of length l - 1
};

bool better(const Entry& a, const Entry& b) {
  return std::tie(a.lastRatio, a.cost, a.next, a.nextRank) < std::tie(b.lastRatio, b.cost, b.next, b.nextRank);
}

struct Graph {
  std::vector<Node> nodes;  // positive ratios, largest first
  std::vector<ShiftGear> reverses;
};

Graph buildGraph(const ModeTable& table, std::int16_t n, SequenceSearch& search) {
  Graph g;
  for (std::int16_t r = 1; r <= table.ratioCount; ++r)
    for (std::int16_t v = 1; v <= table.variantCounts[r]; ++v) {
      ++search.modeCount;
      const ShiftGear gear{r, v, table.ratios[r], table.variantElements[r][v]};
      if (gear.ratio > 0.0f) g.nodes.push_back({gear, {}});
      else if (gear.ratio < 0.0f && !ratioUndefined(gear.ratio)) g.reverses.push_back(gear);
    }
  std::stable_sort(g.nodes.begin(), g.nodes.end(),
                   [](const Node& a, const Node& b) { return a.gear.ratio > b.gear.ratio; });
  for (std::size_t i = 0; i < g.nodes.size(); ++i)
    for (std::size_t j = i + 1; j < g.nodes.size(); ++j)
      if (g.nodes[i].gear.ratio > g.nodes[j].gear.ratio &&
          modesAreNeighbours(g.nodes[i].gear.engaged, g.nodes[j].gear.engaged, n))
        g.nodes[i].below.push_back(static_cast<int>(j));
  search.forwardCount = static_cast<int>(g.nodes.size());
  return g;
}

double stepCost(const Node& from, const Node& to) {
  const double s = std::log(static_cast<double>(from.gear.ratio) / static_cast<double>(to.gear.ratio));
  return s * s;
}

// lists[v][l - 1]: the best `top` chains of l gears from node v.
using Lists = std::vector<std::vector<std::vector<Entry>>>;

// The best `top` chains of l gears from v, merged from the lists of its neighbours.
std::vector<Entry> mergeFrom(const Graph& g, const Lists& lists, int v, int l, int top) {
  using Head = std::pair<Entry, int>;  // candidate and the neighbour it comes from
  auto worse = [](const Head& a, const Head& b) { return better(b.first, a.first); };
  std::priority_queue<Head, std::vector<Head>, decltype(worse)> heads(worse);
  auto candidate = [&](int w, int rank) {
    const Entry& e = lists[static_cast<std::size_t>(w)][static_cast<std::size_t>(l - 2)][static_cast<std::size_t>(rank)];
    return Entry{e.lastRatio, e.cost + stepCost(g.nodes[static_cast<std::size_t>(v)], g.nodes[static_cast<std::size_t>(w)]), w, rank};
  };
  for (int w : g.nodes[static_cast<std::size_t>(v)].below)
    if (lists[static_cast<std::size_t>(w)].size() >= static_cast<std::size_t>(l - 1)) heads.push({candidate(w, 0), w});
  std::vector<Entry> out;
  while (!heads.empty() && static_cast<int>(out.size()) < top) {
    const Head h = heads.top();
    heads.pop();
    out.push_back(h.first);
    const auto& list = lists[static_cast<std::size_t>(h.second)][static_cast<std::size_t>(l - 2)];
    if (static_cast<std::size_t>(h.first.nextRank + 1) < list.size())
      heads.push({candidate(h.second, h.first.nextRank + 1), h.second});
  }
  return out;
}

ShiftSequence rebuild(const Graph& g, const Lists& lists, int v, int l, int rank, std::int16_t n) {
  ShiftSequence s;
  std::vector<double> ratios;
  while (v >= 0) {
    s.gears.push_back(g.nodes[static_cast<std::size_t>(v)].gear);
    ratios.push_back(s.gears.back().ratio);
    const Entry& e = lists[static_cast<std::size_t>(v)][static_cast<std::size_t>(l - 1)][static_cast<std::size_t>(rank)];
    v = e.next;
    rank = e.nextRank;
    --l;
  }
  s.spread = ratios.front() / ratios.back();
  s.evenness = sequenceEvenness(ratios);
  for (const ShiftGear& r : g.reverses)
    if (modesAreNeighbours(s.gears.front().engaged, r.engaged, n)) s.reverses.push_back(r);
  return s;
}

}  // namespace

bool modesAreNeighbours(const EngagedSet& a, const EngagedSet& b, std::int16_t n) {
  int shared = 0;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) shared += a[i] == b[j] ? 1 : 0;
  return shared == n - 1;
}

double sequenceEvenness(const std::vector<double>& ratios) {
  const std::size_t steps = ratios.size() < 2 ? 0 : ratios.size() - 1;
  if (steps < 2) return 0.0;
  const double mean = std::log(ratios.front() / ratios.back()) / static_cast<double>(steps);
  double sum = 0.0;
  for (std::size_t j = 0; j < steps; ++j) {
    const double d = std::log(ratios[j] / ratios[j + 1]) - mean;
    sum += d * d;
  }
  return std::sqrt(sum / static_cast<double>(steps));
}

SequenceSearch findShiftSequences(const ModeTable& table, std::int16_t engagedPerMode, int top) {
  SequenceSearch search;
  top = std::clamp(top, 1, MAX_SEQUENCE_TOP);
  const Graph g = buildGraph(table, engagedPerMode, search);
  const int count = static_cast<int>(g.nodes.size());
  Lists lists(static_cast<std::size_t>(count));
  std::vector<std::vector<double>> chains(static_cast<std::size_t>(count));  // [v][l - 1]
  for (int v = count - 1; v >= 0; --v) {
    auto& mine = lists[static_cast<std::size_t>(v)];
    auto& counted = chains[static_cast<std::size_t>(v)];
    mine.push_back({Entry{g.nodes[static_cast<std::size_t>(v)].gear.ratio, 0.0, -1, -1}});
    counted.push_back(1.0);
    for (int l = 2;; ++l) {
      std::vector<Entry> merged = mergeFrom(g, lists, v, l, top);
      if (merged.empty()) break;
      double total = 0.0;
      for (int w : g.nodes[static_cast<std::size_t>(v)].below)
        if (chains[static_cast<std::size_t>(w)].size() >= static_cast<std::size_t>(l - 1))
          total += chains[static_cast<std::size_t>(w)][static_cast<std::size_t>(l - 2)];
      mine.push_back(std::move(merged));
      counted.push_back(total);
    }
    search.longest = std::max(search.longest, static_cast<int>(mine.size()));
  }

  // Every chain of the longest length, ranked across their first gears.
  struct Ranked {
    double spread, evenness;
    int v, rank;
  };
  std::vector<Ranked> ranked;
  const int l = search.longest;
  for (int v = 0; v < count; ++v) {
    const auto& mine = lists[static_cast<std::size_t>(v)];
    if (static_cast<int>(mine.size()) < l) continue;
    search.chainCount += chains[static_cast<std::size_t>(v)][static_cast<std::size_t>(l - 1)];
    const double first = g.nodes[static_cast<std::size_t>(v)].gear.ratio;
    const auto& entries = mine[static_cast<std::size_t>(l - 1)];
    for (std::size_t r = 0; r < entries.size(); ++r) {
      const double spread = first / entries[r].lastRatio;
      double even = 0.0;
      if (l > 2) {
        const double mean = std::log(spread) / (l - 1);
        even = std::sqrt(std::max(0.0, entries[r].cost / (l - 1) - mean * mean));
      }
      ranked.push_back({spread, even, v, static_cast<int>(r)});
    }
  }
  std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
    if (a.spread != b.spread) return a.spread > b.spread;
    return a.evenness < b.evenness;
  });
  for (std::size_t k = 0; k < ranked.size() && static_cast<int>(k) < top; ++k)
    search.sequences.push_back(rebuild(g, lists, ranked[k].v, l, ranked[k].rank, engagedPerMode));
  return search;
}

}  // namespace analysis
