// The layout search and the solution count: the cycle keys, the reduction of cyclic
// lists, the rotation drop rules, and the layouts found against a brute force over all
// rotation systems of the scheme graph.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <random>
#include <set>

#include "planarity_fixtures.h"

using namespace planarity;

using namespace scheme;

using planarity_test::Blocks;
using test_support::columnsOf;
using test_support::topologyOf;

namespace {

using List = OneBased<std::int16_t, MAX_ROTATION_ENTRIES * 2>;

List listOf(std::initializer_list<int> values) {
  List l{};
  int i = 0;
  for (int v : values) l[++i] = static_cast<std::int16_t>(v);
  return l;
}

TEST(CycleKey, RotationsAndReflectionsShareOneKey) {
  for (auto values : {std::initializer_list<int>{1, 2, 3, 4}, {2, 3, 4, 1}, {4, 3, 2, 1}}) {
    List l = listOf(values);
    EXPECT_EQ(cycleKey(l, 4), 12340.0);
    EXPECT_EQ(l[1], 1);
    EXPECT_EQ(l[2], 2);
    EXPECT_EQ(l[4], 4);
  }
  List other = listOf({1, 3, 2, 4});
  EXPECT_EQ(cycleKey(other, 4), 13240.0);
}

TEST(CycleKey, WiderBaseKeepsEntriesAboveNineApart) {
  // In base 10, (1, 12) and (2, 2) would both give 220.
  List a = listOf({1, 12});
  List b = listOf({2, 2});
  EXPECT_NE(cycleKey(a, 2, 16), cycleKey(b, 2, 16));
  EXPECT_EQ(cycleKey(a, 2, 16), (1.0 * 16 + 12) * 16);
}

TEST(ReduceCycle, FlagsInterleavedRepeatsOnly) {
  struct Case {
    std::initializer_list<int> values;
    int n;
    int expected;
  };
  const Case cases[] = {
      {{1, 2, 1}, 3, 0},                // shorter than 4
      {{1, 2, 1, 2}, 4, 1},             // interleaved pair
      {{5, 1, 6, 2, 5, 7, 2}, 7, 1},    // 5 2 5 2 once the singles go
      {{1, 2, 3, 4, 5}, 5, 0},          // all distinct
      {{1, 7, 1, 2, 8, 2}, 6, 0},       // nested, not interleaved
      {{1, 7, 2, 8, 1, 9, 2}, 7, 1},    // 1 2 1 2 after the singles go
      {{3, 4, 3, 4, 3, 4}, 6, 1},
  };
  for (const Case& c : cases) {
    List l = listOf(c.values);
    List copy = l;
    EXPECT_EQ(reduceCycle(l, static_cast<std::int16_t>(c.n)), c.expected) << c.n << " " << l[1];
    EXPECT_EQ(l, copy);
  }
}

TEST(RotationAdmitted, NeighbouringRepeatsAndInterleavingsAreDropped) {
  EXPECT_FALSE(rotationAdmitted(listOf({5, 5, 3, 2}), 4));
  EXPECT_FALSE(rotationAdmitted(listOf({5, 3, 2, 5}), 4));  // last beside first
  EXPECT_TRUE(rotationAdmitted(listOf({5, 3, 5, 2}), 4));
  EXPECT_TRUE(rotationAdmitted(listOf({1, 2, 1, 2}), 4));   // four places: no reduction
  EXPECT_FALSE(rotationAdmitted(listOf({1, 2, 3, 1, 2}), 5));
  EXPECT_TRUE(rotationAdmitted(listOf({1, 2, 1, 3, 4}), 5));
}

TEST(FindInCycle, WrapsAndLooksAtMostNMinusOnePlaces) {
  OneBased<std::int16_t, MAX_FACE_CORNERS * 2> l{};
  l[1] = 4; l[2] = 7; l[3] = 1; l[4] = 7;
  EXPECT_EQ(findInCycle(l, 4, 2, 7), 4);
  EXPECT_EQ(findInCycle(l, 4, 4, 7), 2);
  EXPECT_EQ(findInCycle(l, 4, 3, 4), 1);
  EXPECT_EQ(findInCycle(l, 4, 1, 4), 0);  // its own place is not looked at
  EXPECT_EQ(findInCycle(l, 4, 1, 9), 0);
  OneBased<std::int16_t, MAX_ELEMENTS> need{};
  need[1] = 1; need[2] = 4;
  EXPECT_TRUE(containsAll(need, 2, l, 4));
  need[3] = 9;
  EXPECT_FALSE(containsAll(need, 3, l, 4));
}

// ---- brute force -------------------------------------------------------------------

// The number of faces of a rotation system (rot[v]: v's neighbours in cyclic order).
int traceFaces(const std::vector<std::vector<int>>& rot) {
  std::set<std::pair<int, int>> used;
  int faces = 0;
  for (std::size_t u = 0; u < rot.size(); ++u)
    for (int v : rot[u]) {
      if (used.count({static_cast<int>(u), v})) continue;
      ++faces;
      int a = static_cast<int>(u), b = v;
      while (!used.count({a, b})) {
        used.insert({a, b});
        const auto& r = rot[static_cast<std::size_t>(b)];
        auto it = std::find(r.begin(), r.end(), a);
        int next = (it + 1 == r.end()) ? r.front() : *(it + 1);
        a = b;
        b = next;
      }
    }
  return faces;
}

// Euler's count of faces F = E - V + 2 that a plane layout of the connected graph adj
// has; the neighbour lists are sorted, the first rotation system of the odometer below.
int planeFaceCount(std::vector<std::vector<int>>& adj) {
  int V = 0, E = 0;
  for (auto& a : adj) {
    if (!a.empty()) ++V;
    E += static_cast<int>(a.size());
    std::sort(a.begin(), a.end());
  }
  return E / 2 - V + 2;
}

// Odometer over the permutations of each rotation with its first entry fixed; false
// when every rotation system has been visited.
bool nextRotationSystem(std::vector<std::vector<int>>& rot) {
  for (auto& r : rot)
    if (r.size() >= 3 && std::next_permutation(r.begin() + 1, r.end())) return true;
  return false;
}

// Plane layouts (up to reflection) of the scheme graph without its pendant members:
// every oriented rotation system, faces traced, those with F faces counted.
long bruteForceLayouts(const PlanarityWork& w) {
  int M = w.mechanismCount;
  std::vector<std::vector<int>> adj(static_cast<std::size_t>(M + w.elementCount + 1));
  for (int p = 1; p <= M; ++p)
    for (int j = 1; j <= 3; ++j) {
      int e = w.members[p][j];
      if (w.elementDegree[e] < 2) continue;
      adj[static_cast<std::size_t>(p)].push_back(M + e);
      adj[static_cast<std::size_t>(M + e)].push_back(p);
    }
  const int F = planeFaceCount(adj);
  std::vector<std::vector<int>> rot = adj;
  bool anyBig = false;
  for (auto& a : adj) anyBig = anyBig || a.size() >= 3;
  long count = 0;
  while (true) {
    if (traceFaces(rot) == F) ++count;
    if (!nextRotationSystem(rot)) break;
  }
  return anyBig ? count / 2 : count;
}

// The same for the scheme graph with mechanism p passing through member g: g falls
// into two parts, one on each side of p, each with a non-empty share of g's other
// mechanisms; at p the two parts stand opposite each other. Summed over the shares.
long bruteForcePassThrough(const PlanarityWork& w, int p, int g) {
  int M = w.mechanismCount, N = w.elementCount;
  int gR = M + N + 1;
  std::vector<int> others;
  for (int q = 1; q <= M; ++q)
    for (int j = 1; j <= 3; ++j)
      if (q != p && w.members[q][j] == g) others.push_back(q);
  long total = 0;
  int k = static_cast<int>(others.size());
  for (int mask = 1; mask < (1 << k); ++mask) {
    if (!(mask & 1) || mask == (1 << k) - 1) continue;  // others[0] on side A; B not empty
    std::vector<std::vector<int>> adj(static_cast<std::size_t>(gR + 1));
    auto link = [&](int a, int b) {
      adj[static_cast<std::size_t>(a)].push_back(b);
      adj[static_cast<std::size_t>(b)].push_back(a);
    };
    for (int q = 1; q <= M; ++q)
      for (int j = 1; j <= 3; ++j) {
        int e = w.members[q][j];
        if (w.elementDegree[e] < 2) continue;
        if (e != g) {
          link(q, M + e);
        } else if (q == p) {
          link(q, M + g);
          link(q, gR);
        } else {
          int at = static_cast<int>(std::find(others.begin(), others.end(), q) - others.begin());
          link(q, (mask >> at) & 1 ? M + g : gR);
        }
      }
    const int F = planeFaceCount(adj);
    std::vector<std::vector<int>> rot = adj;
    long count = 0;
    while (true) {
      const auto& rp = rot[static_cast<std::size_t>(p)];
      auto at = [&](int v) { return static_cast<int>(std::find(rp.begin(), rp.end(), v) - rp.begin()); };
      bool opposite = (at(M + g) - at(gR) + 4) % 4 == 2;
      if (opposite && traceFaces(rot) == F) ++count;
      if (!nextRotationSystem(rot)) break;
    }
    total += count / 2;
  }
  return total;
}

struct Found {
  long plain = 0;  // layouts without a pass-through
  long all = 0;
  std::map<std::pair<int, int>, long> single;  // layouts with one pass-through (p, g)
};

// Rotation systems the brute force would have to walk through.
double rotationSystems(const PlanarityWork& w) {
  double product = 1;
  for (int e = 1; e <= w.elementCount; ++e)
    for (int d = w.elementDegree[e] + 1; d > 2 && w.elementDegree[e] > 1; --d) product *= d - 1;
  return product * std::pow(2.0, w.mechanismCount);
}

Found searchCounts(SchemeTopology topology, PlanarityWork& work, Blocks& blocks) {
  EXPECT_EQ(preparePlanarity(topology, "", work), PlanarityVerdict::NonPlanar);
  PlanarityStop stop = searchPlanarLayouts(work, blocks.store);
  EXPECT_FALSE(stop.stopped()) << stop.code;
  Found found;
  LayoutCursor cursor;
  LayoutRecord record;
  for (int i = 1; i <= blocks.store.count; ++i) {
    EXPECT_FALSE(readNextLayout(blocks.store, cursor, record).stopped());
    ++found.all;
    if (record.passCount == 0) ++found.plain;
    if (record.passCount == 1) ++found.single[{record.passMechanism[1], record.passElement[1]}];
  }
  return found;
}

TEST(LayoutSearch, MatchesBruteForceOnKnownSchemes) {
  const std::vector<std::vector<std::string>> schemes = {
      {"sOX.", "sXc."},                      // Simpson gear set
      {"aOb.", "bXc.", "caO.", "abX."},        // four mechanisms, all members shared
      {"OaX.", "abc.", "Xcd.", "bdO."},
      {"Oab.", "aXc.", "bcd.", "dXO."},
      {"OXa.", "abc.", "bcX.", "aOd."},
  };
  for (const auto& columns : schemes) {
    Blocks blocks;
    PlanarityWork work;
    SchemeTopology t = topologyOf(columnsOf(columns));
    Found found = searchCounts(t, work, blocks);
    EXPECT_EQ(found.plain, bruteForceLayouts(work)) << columns[0] << " " << columns[1];
  }
}

// M planetary mechanisms over the first N letters of "OXabcdef", each of three distinct
// letters; stops early (fewer columns) at a set of three letters drawn twice.
std::vector<std::string> randomMechanisms(std::mt19937& random, int M, int N) {
  const char letters[] = "OXabcdef";
  std::vector<std::string> columns;
  std::set<std::string> triples;
  for (int p = 0; p < M; ++p) {
    std::string c;
    while (c.size() < 3) {
      char l = letters[random() % static_cast<unsigned>(N)];
      if (c.find(l) == std::string::npos) c += l;
    }
    std::string key = c;
    std::sort(key.begin(), key.end());
    if (!triples.insert(key).second) break;
    columns.push_back(c + ".");
  }
  return columns;
}

// Random connected schemes of three to five mechanisms: the layouts without a
// pass-through are exactly the plane layouts of the graph, and those with one
// pass-through those of the graph with the member cut in two.
TEST(LayoutSearch, MatchesBruteForceOnRandomSchemes) {
  std::mt19937 random(20261222);
  int compared = 0, passCompared = 0;
  for (int trial = 0; trial < 400 && compared < 60; ++trial) {
    int M = 3 + static_cast<int>(random() % 3);
    int N = M + 2 + static_cast<int>(random() % 2);
    if (N > 8) N = 8;
    std::vector<std::string> columns = randomMechanisms(random, M, N);
    if (static_cast<int>(columns.size()) != M) continue;
    std::set<char> used;
    for (auto& c : columns) used.insert(c.begin(), c.begin() + 3);
    if (static_cast<int>(used.size()) != N || !used.count('O') || !used.count('X')) continue;
    SchemeTopology t = topologyOf(columnsOf(columns));
    if (t.dof < 2 || t.dof > 5) continue;
    PlanarityWork work;
    SchemeTopology probe = t;
    if (preparePlanarity(probe, "", work) != PlanarityVerdict::NonPlanar) continue;
    Blocks blocks;
    Found found = searchCounts(t, work, blocks);
    EXPECT_EQ(found.plain, bruteForceLayouts(work)) << columns[0] << columns[1] << columns[2];
    ++compared;
    if (rotationSystems(work) > 2e5) continue;
    for (int p = 1; p <= work.mechanismCount; ++p) {
      bool allShared = true;
      for (int j = 1; j <= 3; ++j) allShared = allShared && work.elementDegree[work.members[p][j]] > 1;
      for (int j = 1; j <= 3 && allShared; ++j) {
        int g = work.members[p][j];
        if (work.elementDegree[g] < 3) continue;
        long searched = found.single[std::make_pair(p, g)];
        EXPECT_EQ(searched, bruteForcePassThrough(work, p, g))
            << columns[0] << columns[1] << columns[2] << " p=" << p << " g=" << g;
        ++passCompared;
      }
    }
  }
  EXPECT_GE(compared, 20);
  EXPECT_GE(passCompared, 10);
}

// Layouts with one pass-through (p, g) against the brute force over the split graph.
TEST(LayoutSearch, PassThroughLayoutsMatchBruteForce) {
  const std::vector<std::vector<std::string>> schemes = {
      {"aOb.", "bXc.", "caO.", "abX."},
      {"OaX.", "abc.", "Xcd.", "bdO."},
      {"Oab.", "aXc.", "bcd.", "dXO."},
      {"abO.", "bcX.", "cda.", "deb.", "efc.", "fah."},
      {"Oab.", "Oac.", "Obc.", "Xae.", "Xcd."},  // O in three mechanisms
      {"abO.", "bcX.", "cda.", "deb.", "Xea."},
      {"Oab.", "Obc.", "Ocd.", "Ode.", "OeX."},  // O in all five: its parts can hold two each
  };
  int compared = 0;
  for (const auto& columns : schemes) {
    Blocks blocks;
    PlanarityWork work;
    SchemeTopology t = topologyOf(columnsOf(columns));
    if (preparePlanarity(t, "", work) != PlanarityVerdict::NonPlanar) continue;
    PlanarityStop stop = searchPlanarLayouts(work, blocks.store);
    ASSERT_FALSE(stop.stopped()) << columns[0] << columns[1] << " " << stop.code;
    std::map<std::pair<int, int>, long> found;
    LayoutCursor cursor;
    LayoutRecord record;
    for (int i = 1; i <= blocks.store.count; ++i) {
      ASSERT_FALSE(readNextLayout(blocks.store, cursor, record).stopped());
      if (record.passCount == 1) ++found[{record.passMechanism[1], record.passElement[1]}];
    }
    for (int p = 1; p <= work.mechanismCount; ++p) {
      bool allShared = true;
      for (int j = 1; j <= 3; ++j) allShared = allShared && work.elementDegree[work.members[p][j]] > 1;
      if (!allShared) continue;
      for (int j = 1; j <= 3; ++j) {
        int g = work.members[p][j];
        if (work.elementDegree[g] < 3) continue;  // no pass-through variant for g
        long searched = found[std::make_pair(p, g)];
        EXPECT_EQ(searched, bruteForcePassThrough(work, p, g))
            << columns[0] << columns[1] << " p=" << p << " g=" << g;
        ++compared;
      }
    }
  }
  EXPECT_GE(compared, 6);
}

TEST(LayoutSearch, OneCombinationLeavesTheProgressBarAtItsStart) {
  // No mechanism has three shared members: one combination, k = 1 of 1.
  Blocks blocks;
  PlanarityWork work;
  SchemeTopology t = topologyOf({"sOX.", "sXc."});
  ASSERT_EQ(preparePlanarity(t, "", work), PlanarityVerdict::NonPlanar);
  std::vector<std::pair<int, int>> calls;
  SearchStatistics stats;
  ASSERT_FALSE(searchPlanarLayouts(work, blocks.store,
                                   [&](std::int32_t k, std::int32_t total) { calls.emplace_back(k, total); },
                                   &stats)
                   .stopped());
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], std::make_pair(1, 1));
  EXPECT_EQ(stats.combinations, 1);
}

TEST(LayoutSearch, ProgressCoversEveryVariantCombination) {
  Blocks blocks;
  PlanarityWork work;
  SchemeTopology t = topologyOf({"aOb.", "bXc.", "caO.", "abX."});
  ASSERT_EQ(preparePlanarity(t, "", work), PlanarityVerdict::NonPlanar);
  std::vector<int> ks;
  int total = 0;
  ASSERT_FALSE(searchPlanarLayouts(work, blocks.store, [&](std::int32_t k, std::int32_t all) {
                 ks.push_back(k);
                 total = all;
               }).stopped());
  EXPECT_GT(total, 1);
  ASSERT_EQ(static_cast<int>(ks.size()), total);
  for (int i = 0; i < total; ++i) EXPECT_EQ(ks[static_cast<std::size_t>(i)], i + 1);
}

// Each stored layout is a distinct set of faces, and its corner records give the
// elements around each face.
TEST(LayoutSearch, StoresEveryLayoutOnce) {
  for (const auto& columns : std::vector<std::vector<std::string>>{
           {"aOb.", "bXc.", "caO.", "abX."}, {"OaX.", "abc.", "Xcd.", "bdO."}, {"sOX.", "sXc."},
           // O in all five: orders of O that differ only inside one of its parts
           {"Oab.", "Obc.", "Ocd.", "Ode.", "OeX."},
           // pendant carrier c, pendant ring O, a clutch
           {"sOX.", "sXc.", ".sX1"}}) {
    Blocks blocks;
    PlanarityWork work;
    SchemeTopology t = topologyOf(columnsOf(columns));
    ASSERT_EQ(preparePlanarity(t, "", work), PlanarityVerdict::NonPlanar);
    ASSERT_FALSE(searchPlanarLayouts(work, blocks.store).stopped());
    std::set<std::vector<std::vector<int>>> seen;
    LayoutCursor cursor;
    LayoutRecord record;
    for (int i = 1; i <= blocks.store.count; ++i) {
      ASSERT_FALSE(readNextLayout(blocks.store, cursor, record).stopped());
      std::vector<std::vector<int>> faces;
      for (int f = 1; f <= record.faceCount; ++f) {
        std::vector<int> face;
        for (int c = 1; c <= record.faces[f].cornerCount; ++c) {
          const CornerRecord& k = record.faces[f].corners[c];
          face.insert(face.end(), {k.mechanism, k.firstSide, k.secondSide});
        }
        faces.push_back(face);
      }
      // The boundary the count reads: around the face, each element the face comes by,
      // then the pendant member of the mechanism passed, clutches left out.
      for (int f = 1; f <= record.faceCount; ++f) {
        const LayoutFace& face = record.faces[f];
        std::vector<int> expected;
        for (int i = 1; i <= face.length; ++i) {
          int p = face.mechanisms[i];
          expected.push_back(face.elements[i == 1 ? face.length : i - 1]);
          for (int j = 1; j <= 3; ++j) {
            int e = work.members[p][j];
            bool clutch = false;
            for (int c = 1; c <= work.clutchElementCount; ++c) clutch = clutch || work.clutchElementList[c] == e;
            if (work.elementDegree[e] == 1 && !clutch) expected.push_back(e);
          }
        }
        OneBased<std::int16_t, MAX_FACE_CORNERS * 2> list{};
        std::int16_t n = faceBoundary(work, face, list);
        std::vector<int> got(list.begin(), list.begin() + n);
        EXPECT_EQ(got, expected) << "layout " << i << " face " << f;
        if (f > 1) {
          EXPECT_LE(record.faces[f - 1].length, face.length);
        }
      }
      std::sort(faces.begin(), faces.end());
      std::vector<int> pass;
      for (int i2 = 1; i2 <= record.passCount; ++i2) pass.push_back(record.passMechanism[i2] * 100 + record.passElement[i2]);
      faces.push_back(pass);
      EXPECT_TRUE(seen.insert(faces).second) << "layout " << i << " repeats";
      EXPECT_EQ(record.faceCount, 2 * work.mechanismCount - work.elementCount + 2);
    }
  }
}

// ---- verdicts against a brute force ------------------------------------------------

// 2 when some plane layout without a pass-through has a face that passes the coaxial
// test, 1 when only the non-coaxial one, 0 when none. Found independently of the search
// and of the corner records: every rotation system of the whole scheme graph, pendant
// members drawn as leaves (each in one face, wherever its rotation puts it), faces
// traced, and the elements met along each face tested as the boundary list.
// With passP, mechanism passP passes through its member passG: passG's other
// mechanisms in `side` (a bit per mechanism) keep it, the rest take its second part,
// and the two parts stand opposite each other at passP.
int bruteForceVerdict(const PlanarityWork& w, int passP = 0, int passG = 0, int side = 0) {
  int M = w.mechanismCount, N = w.elementCount;
  const int secondPart = M + N + 1;
  std::vector<std::vector<int>> rot(static_cast<std::size_t>(secondPart + 1));
  auto link = [&](int a, int b) {
    rot[static_cast<std::size_t>(a)].push_back(b);
    rot[static_cast<std::size_t>(b)].push_back(a);
  };
  for (int p = 1; p <= M; ++p)
    for (int j = 1; j <= 3; ++j) {
      int e = w.members[p][j];
      if (e != passG || passP == 0) {
        link(p, M + e);
      } else if (p == passP) {
        link(p, M + e);
        link(p, secondPart);
      } else {
        link(p, (side >> p) & 1 ? M + e : secondPart);
      }
    }
  for (auto& r : rot) std::sort(r.begin(), r.end());
  auto opposite = [&] {
    if (passP == 0) return true;
    const auto& r = rot[static_cast<std::size_t>(passP)];
    auto at = [&](int v) { return static_cast<int>(std::find(r.begin(), r.end(), v) - r.begin()); };
    return (at(M + passG) - at(secondPart) + 4) % 4 == 2;
  };
  const int F = 2 * M - N + 2;
  auto isClutch = [&](int e) {
    for (int i = 1; i <= w.clutchElementCount; ++i)
      if (w.clutchElementList[i] == e) return true;
    return false;
  };
  auto required = [&](const std::vector<int>& list) {
    for (int r = 1; r <= w.requiredCount; ++r)
      if (std::find(list.begin(), list.end(), w.requiredOuterElements[r]) == list.end()) return false;
    return true;
  };
  // O and X split the cycle into two stretches; the brakes must all lie on the one from
  // the X nearest O (in either direction) back round to O.
  auto coaxial = [&](const std::vector<int>& list) {
    int n = static_cast<int>(list.size());
    int o = w.requiredOuterElements[1], x = w.requiredOuterElements[2];
    for (int i = 0; i < n; ++i) {
      if (list[static_cast<std::size_t>(i)] != o) continue;
      for (int d : {1, -1}) {
        int j = -1;
        for (int k = 1; k < n && j < 0; ++k)
          if (list[static_cast<std::size_t>(((i + d * k) % n + n) % n)] == x) j = k;
        if (j < 0) return false;
        std::vector<int> arc;
        for (int k = j; k <= n; ++k) arc.push_back(list[static_cast<std::size_t>(((i + d * k) % n + n) % n)]);
        if (static_cast<int>(arc.size()) >= w.requiredCount && required(arc)) return true;
      }
    }
    return false;
  };
  int verdict = 0;
  while (true) {
    if (opposite()) {
    std::set<std::pair<int, int>> used;
    std::vector<std::vector<int>> faceElements;
    std::vector<int> faceLength;
    for (std::size_t u = 0; u < rot.size(); ++u)
      for (int v : rot[u]) {
        if (used.count({static_cast<int>(u), v})) continue;
        std::vector<int> elements;
        int length = 0;
        int a = static_cast<int>(u), b = v;
        while (!used.count({a, b})) {
          used.insert({a, b});
          if (b > M) {
            int e = b == secondPart ? passG : b - M;
            if (w.elementDegree[e] > 1) ++length;
            if (!isClutch(e)) elements.push_back(e);
          }
          const auto& r = rot[static_cast<std::size_t>(b)];
          auto it = std::find(r.begin(), r.end(), a);
          int next = (it + 1 == r.end()) ? r.front() : *(it + 1);
          a = b;
          b = next;
        }
        faceElements.push_back(elements);
        faceLength.push_back(length);
      }
    if (static_cast<int>(faceElements.size()) == F) {
      int longest = *std::max_element(faceLength.begin(), faceLength.end());
      for (std::size_t f = 0; f < faceElements.size(); ++f) {
        if (M > 4 && faceLength[f] < longest - 1) continue;
        const std::vector<int>& list = faceElements[f];
        if (static_cast<int>(list.size()) < w.requiredCount) continue;
        if (coaxial(list)) return 2;
        if (required(list)) verdict = 1;
      }
    }
    }
    bool advanced = false;
    for (auto& r : rot) {
      if (r.size() < 3) continue;
      if (std::next_permutation(r.begin() + 1, r.end())) {
        advanced = true;
        break;
      }
    }
    if (!advanced) break;
  }
  return verdict;
}

// The count over the search's layouts without a pass-through (passP = 0) or with the
// one pass-through (passP, passG), as a verdict.
int searchedVerdict(const PlanarityWork& work, Blocks& blocks, int passP = 0, int passG = 0) {
  Blocks plain;
  LayoutCursor cursor;
  LayoutRecord record;
  for (int i = 1; i <= blocks.store.count; ++i) {
    EXPECT_FALSE(readNextLayout(blocks.store, cursor, record).stopped());
    bool taken = passP == 0 ? record.passCount == 0
                            : record.passCount == 1 && record.passMechanism[1] == passP &&
                                  record.passElement[1] == passG;
    if (taken) {
      EXPECT_FALSE(storeLayout(plain.store, record).stopped());
    }
  }
  std::int16_t coaxial = 0, nonCoaxial = 0;
  EXPECT_FALSE(countLayoutSolutions(work, plain.store, VARIANT_COAXIAL, coaxial).stopped());
  EXPECT_FALSE(countLayoutSolutions(work, plain.store, VARIANT_NONCOAXIAL, nonCoaxial).stopped());
  return coaxial > 0 ? 2 : nonCoaxial > 0 ? 1 : 0;
}

// Whether the layouts without a pass-through, and those with one carrier passing
// through, give a coaxial, a non-coaxial or no solution, for known schemes with clutches
// and for random ones with random brakes: the corner records and the boundary lists
// must say what the drawn faces say.
TEST(SolutionCount, VerdictsMatchBruteForce) {
  struct Case {
    std::vector<std::string> columns;
    std::string letters;
  };
  std::vector<Case> cases = {
      {{"sOX.", "sXc."}, "sc"},
      {{"sOX.", "sXc.", ".sO1"}, "sc1"},
      {{"aXc.", "OXc."}, "ac"},
      {{"aXc.", "bXc.", ".bO1", ".aO2", ".cO3"}, "a"},
      {{"aXc.", "bXc.", ".bO1", ".aO2", ".cO3"}, "ab"},
      {{"aXc.", "bXc.", ".bO1", ".aO2", ".cO3"}, "ac"},
      {{"sOd.", "aXc.", "bXc.", ".bd1", ".ad2", ".cO3"}, "sac"},
      {{"sOd.", "aXc.", "bXc.", ".bd1", ".ad2", ".cO3"}, "sa"},
      {{"sOd.", "aXc.", "bXc.", ".bd1", ".cO3"}, "sac"},
      {{"sOd.", "aXc.", "bXc.", ".bd1", ".cO3"}, "sb"},
      {{"aOb.", "bXc.", "cbd.", "aXd."}, "ab"},
      {{"aOb.", "bXc.", "cbd.", "aXd."}, "a"},
      {{"OXa.", "aXr.", "Orb."}, "rb"},
  };
  std::mt19937 random(1222);
  while (cases.size() < 90) {
    int M = 3 + static_cast<int>(random() % 3);
    int N = std::min(8, M + 2 + static_cast<int>(random() % 2));
    std::vector<std::string> columns = randomMechanisms(random, M, N);
    std::set<char> used;
    for (auto& c : columns) used.insert(c.begin(), c.begin() + 3);
    if (static_cast<int>(columns.size()) != M || static_cast<int>(used.size()) != N ||
        !used.count('O') || !used.count('X'))
      continue;
    std::string brakes;
    for (char l : used)
      if (l != 'O' && l != 'X' && random() % 3 == 0) brakes += l;
    cases.push_back({columns, brakes});
  }
  int compared = 0, passCompared = 0;
  int seen[3] = {0, 0, 0}, seenThrough[3] = {0, 0, 0};
  for (const Case& c : cases) {
    SchemeTopology t = topologyOf(columnsOf(c.columns));
    if (t.dof < 2 || t.dof > 5) continue;
    PlanarityWork work;
    if (preparePlanarity(t, c.letters, work) != PlanarityVerdict::NonPlanar) continue;
    if (rotationSystems(work) > 2e5) continue;
    Blocks blocks;
    ASSERT_FALSE(searchPlanarLayouts(work, blocks.store).stopped());
    std::string name;
    for (const auto& col : c.columns) name += col + " ";
    int expected = bruteForceVerdict(work);
    EXPECT_EQ(searchedVerdict(work, blocks), expected) << name << "[" << c.letters << "]";
    ++seen[expected];
    ++compared;
    // Each carrier that may pass through its mechanism, its parts shared out every way.
    for (int p = 1; p <= work.mechanismCount; ++p) {
      bool allShared = true;
      for (int j = 1; j <= 3; ++j) allShared = allShared && work.elementDegree[work.members[p][j]] > 1;
      int g = work.members[p][work.thirdMemberPosition[p]];
      if (!allShared || work.elementDegree[g] < 3 || rotationSystems(work) > 5e4) continue;
      std::vector<int> others;
      for (int q = 1; q <= work.mechanismCount; ++q)
        for (int j = 1; j <= 3; ++j)
          if (q != p && work.members[q][j] == g) others.push_back(q);
      int through = 0;
      for (int mask = 1; mask < (1 << others.size()) - 1; ++mask) {
        if (!(mask & 1)) continue;  // the first of them keeps the first part
        int side = 0;
        for (std::size_t i = 0; i < others.size(); ++i)
          if ((mask >> i) & 1) side |= 1 << others[i];
        through = std::max(through, bruteForceVerdict(work, p, g, side));
      }
      EXPECT_EQ(searchedVerdict(work, blocks, p, g), through)
          << name << "[" << c.letters << "] p=" << p << " g=" << g;
      ++passCompared;
      ++seenThrough[through];
    }
  }
  EXPECT_GE(passCompared, 15);
  EXPECT_GE(compared, 40);
  // Each verdict met at least once.
  EXPECT_GT(seen[0], 0);
  EXPECT_GT(seen[1], 0);
  EXPECT_GT(seen[2], 0);
  for (int v : seenThrough) EXPECT_GT(v, 0);
}

// ---- the count ---------------------------------------------------------------------

// A work record and a store holding hand-made layouts for the count's rules.
struct CountBench {
  Blocks blocks;
  PlanarityWork work;
  CountBench() {
    work.mechanismCount = 4;
    work.elementCount = 6;
    for (int p = 1; p <= 4; ++p) {
      work.groupSize[p] = 3;
      work.thirdMemberPosition[p] = 3;
      work.members[p] = {{1, 2, 3}};
    }
    work.requiredOuterElements[1] = 1;
    work.requiredOuterElements[2] = 2;
    work.requiredCount = 2;
  }
  // One face per list of elements; corners with reference = first side.
  void add(const std::vector<std::vector<int>>& faces, int passMechanism = 0, int passElement = 0) {
    LayoutRecord r;
    r.faceCount = static_cast<std::int16_t>(faces.size());
    for (std::size_t f = 0; f < faces.size(); ++f) {
      LayoutFace& face = r.faces[static_cast<long>(f) + 1];
      face.length = static_cast<std::int16_t>(faces[f].size());
      for (std::size_t i = 0; i < faces[f].size(); ++i) {
        std::int16_t e = static_cast<std::int16_t>(faces[f][i]);
        std::int16_t next = static_cast<std::int16_t>(faces[f][(i + 1) % faces[f].size()]);
        face.mechanisms[static_cast<long>(i) + 1] = 1;
        face.elements[static_cast<long>(i) + 1] = next;
        // Mechanism 4's third member is 3: reference 1 keeps the plain rule.
        face.corners[++face.cornerCount] = CornerRecord{4, e, next, 1};
      }
    }
    if (passMechanism) {
      r.passCount = 1;
      r.passMechanism[1] = static_cast<std::int16_t>(passMechanism);
      r.passElement[1] = static_cast<std::int16_t>(passElement);
    }
    ASSERT_FALSE(storeLayout(blocks.store, r).stopped());
  }
  int count(int variant) {
    std::int16_t n = -1;
    EXPECT_FALSE(countLayoutSolutions(work, blocks.store, static_cast<std::int16_t>(variant), n).stopped());
    return n;
  }
};

TEST(SolutionCount, OAndXOnlyCountEveryFaceHoldingBoth) {
  CountBench b;
  b.add({{1, 4, 2}, {1, 5}, {1, 2, 6}});  // the second face lacks X
  EXPECT_EQ(b.count(VARIANT_COAXIAL), 2);
  // The non-coaxial call tests code 1 and then code 2 on each face: 2 faces, 2 codes.
  EXPECT_EQ(b.count(VARIANT_NONCOAXIAL), 4);
}

TEST(SolutionCount, BrakeBetweenOAndXOnBothSidesIsNotCoaxial) {
  // Face (O, 4, X, 4): brake 4 lies on both stretches... the coaxial arc from X back
  // to O holds it; with (O, 4, X, 5) brake 4 and brake 5 sit one on each side.
  CountBench b;
  b.work.requiredOuterElements[3] = 4;
  b.work.requiredOuterElements[4] = 5;
  b.work.requiredCount = 4;
  b.add({{1, 4, 2, 5}, {1, 2, 4, 5, 3}});
  EXPECT_EQ(b.count(VARIANT_COAXIAL), 1);     // only the second face: 4 and 5 together
  EXPECT_EQ(b.count(VARIANT_NONCOAXIAL), 3);  // both faces by code 1, the second by code 2
}

TEST(SolutionCount, PassThroughOfAnotherMemberAddsNothing) {
  CountBench b;
  b.add({{1, 2}, {1, 2, 4}}, 2, 1);  // mechanism 2 passes through member 1, not its third
  EXPECT_EQ(b.count(VARIANT_COAXIAL), 0);
  b.add({{1, 2}, {1, 2, 4}}, 2, 3);  // through its third member: counted
  EXPECT_EQ(b.count(VARIANT_COAXIAL), 2);
}

TEST(SolutionCount, ShortFacesAreNotOuterWhenMoreThanFourMechanisms) {
  CountBench b;
  b.add({{1, 2, 3, 4}, {1, 2, 3, 4, 5, 6}});
  EXPECT_EQ(b.count(VARIANT_COAXIAL), 2);  // M = 4: both faces tried
  b.work.mechanismCount = 5;
  EXPECT_EQ(b.count(VARIANT_COAXIAL), 1);  // M = 5: length 4 < 6 - 1
}

TEST(SolutionCount, ClutchCornersLeaveTheBoundary) {
  CountBench b;
  b.work.clutchElementList[1] = 6;
  b.work.clutchElementCount = 1;
  LayoutFace face;
  face.corners[1] = CornerRecord{4, 1, 5, 1};
  face.corners[2] = CornerRecord{4, 5, 2, 5};
  face.corners[3] = CornerRecord{4, 6, 2, 6};  // places clutch 6: left out
  face.corners[4] = CornerRecord{4, 3, 1, 3};  // reference = third member 3: 1 then 3
  face.cornerCount = 4;
  OneBased<std::int16_t, MAX_FACE_CORNERS * 2> list{};
  ASSERT_EQ(faceBoundary(b.work, face, list), 4);
  EXPECT_EQ(list[1], 1);
  EXPECT_EQ(list[2], 5);
  EXPECT_EQ(list[3], 1);
  EXPECT_EQ(list[4], 3);
}

}  // namespace
