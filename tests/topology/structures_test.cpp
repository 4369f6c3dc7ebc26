// The canonical enumeration against Burnside's count and the published figures, and
// the automorphisms it hands on against the structures they should fix.
#include <gtest/gtest.h>

#include "topology/structures.h"

namespace {

using namespace topology;

struct SpaceCount {
  int sets, links, freeLinks;
  std::int64_t placed;  // -1: no published figure; the plain count alone decides
};

TEST(Structures, CountsEqualThePlainCountAndThePublishedFigures) {
  const SpaceCount table[] = {
      {2, -1, 0, 237},     {3, -1, 0, 12160},  {2, 5, 1, -1},       {3, 6, 0, -1},
      {3, 6, 1, -1},       {4, 8, 0, 137324},  {4, 8, 1, 361999},   {4, 9, 1, 177372},
  };
  for (const SpaceCount& s : table) {
    SCOPED_TRACE(testing::Message() << s.sets << " sets, " << s.links << " links, " << s.freeLinks << " free");
    const StructureCounts counts = countStructures(s.sets, s.links, s.freeLinks);
    if (s.placed >= 0) {
      EXPECT_EQ(counts.placed, s.placed);
    }
    if (s.sets <= 3 || s.freeLinks == 0) {
      EXPECT_EQ(counts.placed, countStructuresPlainly(s.sets, s.links, s.freeLinks));
    }
    EXPECT_EQ(static_cast<std::int64_t>(enumerateStructures(s.sets, s.links, s.freeLinks).size()), counts.placed);
  }
}

TEST(Structures, EveryAutomorphismMapsTheStructureOntoItself) {
  for (const Structure& s : enumerateStructures(3, 6, 1)) {
    ASSERT_FALSE(s.automorphisms.empty());
    for (const auto& g : s.automorphisms) {
      EXPECT_EQ(g[s.o], s.o);
      EXPECT_EQ(g[s.x], s.x);
      // The image of every set is a set of the structure, role by role.
      for (int j = 0; j < s.sets; ++j) {
        bool found = false;
        for (int i = 0; i < s.sets && !found; ++i)
          found = g[s.link(j, SUN)] == s.link(i, SUN) && g[s.link(j, RING)] == s.link(i, RING) &&
                  g[s.link(j, CARRIER)] == s.link(i, CARRIER);
        EXPECT_TRUE(found);
      }
    }
  }
}

}  // namespace
