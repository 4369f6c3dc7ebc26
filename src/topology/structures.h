// The structures of a design space: the members of the planetary sets (sun, ring,
// carrier of each) joined into links, links that no set reaches (free links, turned
// only through clutches), and the input O and the output X placed on two links.
//
// Two structures are the same when one is the other with its sets renamed (sun, ring
// and carrier keep their roles; a ring-negative k box tells sun from ring) or its links
// renamed. enumerateStructures lists each class once, by a canonical form of our own:
// the member-to-link map as a restricted growth string (links numbered by first
// appearance), the smallest over the n! orders of the sets, then O and X the smallest
// pair under the automorphisms left. countStructuresPlainly counts the same classes
// without canonical forms (Burnside's lemma over every labelled structure), so each
// can check the other.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace topology {

inline constexpr int SUN = 0;
inline constexpr int RING = 1;
inline constexpr int CARRIER = 2;

struct Structure {
  int sets = 0;
  int memberLinks = 0;          // links 0..memberLinks-1 hold members
  int freeLinks = 0;            // links memberLinks.. hold none
  std::vector<int> member;      // link of member 3 * set + role
  int o = 0, x = 1;             // the links of O and X
  // Permutations of the links (incl. the identity) that map the structure with its O
  // and X onto itself: the renamings a choice of shift elements is taken up to.
  std::vector<std::vector<int>> automorphisms;

  int links() const { return memberLinks + freeLinks; }
  int link(int set, int role) const { return member[3 * set + role]; }
};

struct StructureCounts {
  std::int64_t partitions = 0;  // members joined into links, free links added
  std::int64_t placed = 0;      // with O and X placed
};

// Every structure of `sets` sets with `links` links of which `freeLinks` are free, in
// one fixed order. With `links` < 0 every link count is taken.
std::vector<Structure> enumerateStructures(int sets, int links, int freeLinks);
StructureCounts countStructures(int sets, int links, int freeLinks);
// The number of classes with O and X placed, by Burnside's lemma over the labelled
// structures (no canonical form).
std::int64_t countStructuresPlainly(int sets, int links, int freeLinks);

// The structures of a target's space, all free-link counts, in the order of the chunks.
class StructureList {
 public:
  std::vector<Structure> structures;
  StructureCounts counts;
};

}  // namespace topology
