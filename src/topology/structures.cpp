// Structures by canonical enumeration and, for checking, by Burnside's lemma.
#include "topology/structures.h"

#include <algorithm>
#include <functional>
#include <numeric>

namespace topology {
namespace {

std::vector<std::vector<int>> permutations(int n) {
  std::vector<int> p(n);
  std::iota(p.begin(), p.end(), 0);
  std::vector<std::vector<int>> all;
  do all.push_back(p);
  while (std::next_permutation(p.begin(), p.end()));
  return all;
}

// Every member-to-link map with exactly `blocks` links in which no link holds two
// members of one set, as restricted growth strings, in lexicographic order.
void forEachPartition(int sets, int blocks, const std::function<void(const std::vector<int>&)>& visit) {
  const int members = 3 * sets;
  std::vector<int> rgs(members, 0);
  std::function<void(int, int)> place = [&](int i, int used) {
    if (i == members) {
      if (used == blocks) visit(rgs);
      return;
    }
    if (used + (members - i) < blocks) return;
    const int first = i - i % 3;
    for (int label = 0; label <= std::min(used, blocks - 1); ++label) {
      bool clash = false;
      for (int j = first; j < i; ++j) clash |= rgs[j] == label;
      if (clash) continue;
      rgs[i] = label;
      place(i + 1, std::max(used, label + 1));
    }
  };
  place(0, 0);
}

// The map with the sets reordered by `order` (set j goes to place order[j]), its links
// renumbered by first appearance; `relabel` receives old link -> new link.
std::vector<int> permuted(const std::vector<int>& rgs, const std::vector<int>& order,
                          std::vector<int>& relabel) {
  const int sets = static_cast<int>(order.size());
  std::vector<int> moved(rgs.size());
  for (int j = 0; j < sets; ++j)
    for (int t = 0; t < 3; ++t) moved[3 * order[j] + t] = rgs[3 * j + t];
  relabel.assign(rgs.size(), -1);
  int next = 0;
  for (int& link : moved) {
    if (relabel[link] < 0) relabel[link] = next++;
    link = relabel[link];
  }
  return moved;
}

void forEachLinkCount(int sets, int links, int freeLinks, const std::function<void(int blocks)>& visit) {
  for (int blocks = 1; blocks <= 3 * sets; ++blocks)
    if (links < 0 || blocks + freeLinks == links)
      if (blocks + freeLinks >= 2) visit(blocks);
}

// Canonical enumeration; `emit` receives each structure (automorphisms filled).
void enumerate(int sets, int links, int freeLinks, StructureCounts& counts,
               const std::function<void(Structure&&)>& emit) {
  const auto orders = permutations(sets);
  const auto freeOrders = permutations(freeLinks);
  forEachLinkCount(sets, links, freeLinks, [&](int blocks) {
    forEachPartition(sets, blocks, [&](const std::vector<int>& rgs) {
      std::vector<std::vector<int>> group;  // link permutations of the partition
      std::vector<int> relabel;
      for (const auto& order : orders) {
        const std::vector<int> image = permuted(rgs, order, relabel);
        if (image < rgs) return;
        if (image != rgs) continue;
        for (const auto& freeOrder : freeOrders) {
          std::vector<int> g(blocks + freeLinks);
          for (int l = 0; l < blocks; ++l) g[l] = relabel[l];
          for (int f = 0; f < freeLinks; ++f) g[blocks + f] = blocks + freeOrder[f];
          group.push_back(std::move(g));
        }
      }
      ++counts.partitions;
      const int total = blocks + freeLinks;
      for (int o = 0; o < total; ++o)
        for (int x = 0; x < total; ++x) {
          if (o == x) continue;
          bool canonical = true;
          for (const auto& g : group)
            if (std::pair(g[o], g[x]) < std::pair(o, x)) canonical = false;
          if (!canonical) continue;
          ++counts.placed;
          if (!emit) continue;
          Structure s;
          s.sets = sets;
          s.memberLinks = blocks;
          s.freeLinks = freeLinks;
          s.member = rgs;
          s.o = o;
          s.x = x;
          for (const auto& g : group)
            if (g[o] == o && g[x] == x) s.automorphisms.push_back(g);
          emit(std::move(s));
        }
    });
  });
}

}  // namespace

std::vector<Structure> enumerateStructures(int sets, int links, int freeLinks) {
  std::vector<Structure> all;
  StructureCounts counts;
  enumerate(sets, links, freeLinks, counts, [&](Structure&& s) { all.push_back(std::move(s)); });
  return all;
}

StructureCounts countStructures(int sets, int links, int freeLinks) {
  StructureCounts counts;
  enumerate(sets, links, freeLinks, counts, {});
  return counts;
}

std::int64_t countStructuresPlainly(int sets, int links, int freeLinks) {
  const auto orders = permutations(sets);
  std::int64_t fixedSum = 0;
  forEachLinkCount(sets, links, freeLinks, [&](int blocks) {
    forEachPartition(sets, blocks, [&](const std::vector<int>& rgs) {
      for (const auto& order : orders) {
        // The partition is fixed when every block goes to a block: members sharing a
        // link before share one after, and no others.
        std::vector<int> image(rgs.size());
        for (int j = 0; j < sets; ++j)
          for (int t = 0; t < 3; ++t) image[3 * order[j] + t] = rgs[3 * j + t];
        std::vector<int> blockImage(blocks, -1);
        bool fixed = true;
        for (std::size_t m = 0; m < rgs.size() && fixed; ++m) {
          // member m of the image holds the old block image[m] at the place of block rgs[m]
          int& to = blockImage[image[m]];
          if (to < 0) to = rgs[m];
          fixed = to == rgs[m];
        }
        if (!fixed) continue;
        std::vector<bool> hit(blocks, false);
        for (int b = 0; b < blocks && fixed; ++b) {
          fixed = !hit[blockImage[b]];
          hit[blockImage[b]] = true;
        }
        if (!fixed) continue;
        std::int64_t still = 0;  // blocks mapped to themselves
        for (int b = 0; b < blocks; ++b) still += blockImage[b] == b;
        std::int64_t placements = still * (still - 1);
        if (freeLinks >= 1) placements += 2 * still;
        if (freeLinks >= 2) placements += 1;
        fixedSum += placements;
      }
    });
  });
  return fixedSum / static_cast<std::int64_t>(orders.size());
}

}  // namespace topology
