// The topology search as a deterministic sequence of chunks.
//
// The design space of a target (topology/target.h) is the set of canonical structures:
// the members of the planetary sets joined into links, free links, and the input O and
// the output X placed, each structure once up to renaming the sets (see structures.h).
// The structures are listed in one fixed order and cut into chunks of consecutive
// structures; chunk i always holds the same structures, whatever the machine, the
// thread count or the order in which chunks are run. So a run may
//   - search every chunk in one process (runSearch: threads take chunks, the results
//     are merged in chunk order),
//   - search some chunks here and others elsewhere (shards of a cluster, chunks taken
//     from a checkpoint) and merge the ChunkResults later: merge() is associative and
//     commutative, because its output is ordered by the total order of candidates and
//     its counts are sums.
// A ChunkResult is plain values (numbers, strings, vectors of them), so whoever stores
// or sends one can write it out field by field; this library writes nothing.
//
//   const SearchSpace space(target);            // enumerates the structures once
//   for (int i = 0; i < space.chunkCount(); ++i) results.push_back(space.searchChunk(i));
//   ChunkResult all = merge(results);           // counts summed, candidates ranked
//
// Candidates are ranked by rankLess (the study's judgement, ties broken by the
// structure string, which differs between any two topologies), so the merged list is
// the same for every way of cutting the work.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "topology/target.h"

namespace topology {

// A shift element: a brake holds link a (b < 0); a clutch joins links a and b.
struct ShiftElement {
  int a = 0;
  int b = -1;
  bool brake() const { return b < 0; }
  friend bool operator==(const ShiftElement&, const ShiftElement&) = default;
};

struct Gear {
  double target = 0;          // the requested ratio
  double ratio = 0;           // the ratio at the fitted k, as the study computes it
  std::vector<int> engaged;   // indices into Candidate::elements
  double teethRatio = 0;      // the ratio with every set's tooth numbers (teeth below)
};

// Tooth numbers of one set: sun and ring, the nearest to k that assemble with 3 and with
// 4 planets (0 when none was found within the k box).
struct SetTeeth {
  int sun3 = 0, ring3 = 0;
  int sun4 = 0, ring4 = 0;
};

// What the study says of a candidate, the keys of the ranking in their order.
struct Metrics {
  double maxError = 0;           // largest relative ratio error of a gear
  int planar = -1;               // 1 coaxial layout found, 0 none, -1 not decided
  double minEfficiency = 0;      // lowest forward-gear efficiency
  double maxElementSpeed = 0;    // largest slip of an open shift element, per input speed
  double maxPlanetSpeed = 0;     // largest relative planet speed, per input speed
  double maxElementTorque = 0;   // largest shift-element torque, per input torque
  double kOffCentre = 0;         // largest |k - middle of the box| / half the box
};

// One topology with its fitted k. Links are numbered 0..linkCount-1: 0 is O, 1 is X.
struct Candidate {
  std::string structure;                 // the same string for equal topologies
  int linkCount = 0;
  std::vector<std::array<int, 3>> sets;  // per set: sun (I), ring (II), carrier links
  std::vector<ShiftElement> elements;
  std::vector<double> k;
  std::vector<Gear> gears;               // forward gears in order, then reverse
  std::vector<SetTeeth> teeth;
  Metrics metrics;
  std::vector<Candidate> variants;       // kinematic equivalents, ranked below it
};

// How many structures or topologies reach each stage, and what each rule removed.
struct StageCounts {
  std::int64_t structures = 0;        // members joined into links (and free links)
  std::int64_t placed = 0;            // with O and X placed
  std::int64_t choicesInSpace = 0;    // shift-element choices a plain scan would try
  // Rules on the structure, before any shift element is chosen.
  std::int64_t sameLinks = 0;         // two sets on the same three links: no scheme
  std::int64_t noDirectDrive = 0;     // no set of elements makes a direct drive
  std::int64_t noReverse = 0;         // no mode can turn the output backwards
  std::int64_t gearUnreachable = 0;   // some gear lies outside every mode's range
  std::int64_t structuresKept = 0;
  // Topologies (structure and shift elements) built gear by gear: every gear a proper
  // mode whose range over the k box holds its target, distinct modes, single swaps,
  // every element used.
  std::int64_t sameRatioCuts = 0;     // partial assignments giving two gears apart the
                                      // modes of one ratio function
  std::int64_t cellCuts = 0;          // partial assignments no cell of the k grid holds
  std::int64_t topologies = 0;
  std::int64_t assignments = 0;       // gear-to-mode assignments to fit
  std::int64_t boxRejected = 0;       // assignments the bound on the k box proved empty
  std::int64_t fitted = 0;            // assignments a fit was run on
  std::int64_t withinTolerance = 0;   // topologies with a fit within tolerance
  std::int64_t undecided = 0;         // topologies with no fit and some assignment left
                                      // undecided at the box limit
  std::int64_t candidates = 0;        // ranked entries after grouping equivalents

  StageCounts& operator+=(const StageCounts& other);
};

struct ChunkResult {
  int chunk = -1;                  // -1 for a merge of several chunks
  int chunksDone = 0;              // how many chunks went into it
  StageCounts counts;
  std::vector<Candidate> candidates;  // ranked; equivalents grouped
};

// True when a ranks above b: the largest relative error (in steps of 1e-6), then a
// coaxial layout over none, the lowest forward efficiency (higher first), the open
// element speed, the planet speed, the element torque, the k off centre (lower
// first), then the structure string.
bool rankLess(const Candidate& a, const Candidate& b);

// Another first key for the ranking, the order above breaking its ties: the engineer's
// choice when, say, efficiency matters more than the last 0.1 % of a ratio. The keys
// stand in the order rankLess takes them.
enum class RankKey { Error, Layout, Efficiency, ElementSpeed, PlanetSpeed, ElementTorque, KOffCentre };
// Candidates (already in rankLess order) ranked by `key` first.
void rankBy(std::vector<Candidate>& candidates, RankKey key);

// Counts summed, candidates of all the results grouped and ranked.
ChunkResult merge(const std::vector<ChunkResult>& results);

class StructureList;  // structures.h
struct StructureCounts;

class SearchSpace {
 public:
  explicit SearchSpace(const Target& target);
  ~SearchSpace();
  SearchSpace(const SearchSpace&) = delete;
  SearchSpace& operator=(const SearchSpace&) = delete;

  const Target& target() const { return target_; }
  int chunkCount() const;
  // Structures enumerated and with O and X placed, over the whole space.
  const StructureCounts& structureCounts() const;
  // Searches chunk i (0 <= i < chunkCount()). Stops early, leaving the result partial,
  // when *stop becomes true. Safe to call from several threads at once.
  ChunkResult searchChunk(int i, const std::atomic<bool>* stop = nullptr) const;

 private:
  Target target_;
  StructureList* structures_;
};

int chunkCount(const Target& target);
ChunkResult searchChunk(const Target& target, int i);

struct Progress {
  int chunksDone = 0;
  int chunkCount = 0;
  std::int64_t candidates = 0;  // within tolerance so far
  double seconds = 0;           // since the run began
};

struct RunOptions {
  int threads = 0;  // 0: every core
  std::function<void(const Progress&)> progress;  // called from one thread at a time
  const std::atomic<bool>* stop = nullptr;        // set to end the run early
};

struct RunResult {
  ChunkResult result;
  bool complete = true;  // false when the run was stopped before every chunk was done
};

// Every chunk of the target, on threads, merged; the same result for any thread count.
RunResult runSearch(const Target& target, const RunOptions& options);

}  // namespace topology
