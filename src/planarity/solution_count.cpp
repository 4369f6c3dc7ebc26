// The solution count: which stored layouts can be the gearbox drawing, and with which
// face outside. Each record comes back from the layout store in store order; each face
// that may be the outer one gives its boundary list (the elements around it, clutches
// left out), and the list is tested for the coaxial form (O and X the shaft ends with
// every brake on the stretch from X back to O) or the non-coaxial form (O, X and the
// brakes anywhere on it).
#include "planarity/planarity.h"

using namespace scheme;

namespace planarity {

namespace {

using i16 = std::int16_t;
using BoundaryList = OneBased<i16, MAX_FACE_CORNERS * 2>;

bool isClutch(const PlanarityWork& work, i16 e) {
  for (int i = 1; i <= work.clutchElementCount; ++i)
    if (work.clutchElementList[i] == e) return true;
  return false;
}

bool nonCoaxialFits(const PlanarityWork& work, const BoundaryList& list, i16 n) {
  i16 o = work.requiredOuterElements[1];
  i16 x = work.requiredOuterElements[2];
  i16 at = list[1] == o ? 1 : findInCycle(list, n, 1, o);
  if (at == 0) return false;
  if (findInCycle(list, n, at, x) == 0) return false;
  return containsAll(work.requiredOuterElements, work.requiredCount, list, n);
}

bool coaxialFits(const PlanarityWork& work, const BoundaryList& list, i16 n) {
  i16 o = work.requiredOuterElements[1];
  i16 x = work.requiredOuterElements[2];
  BoundaryList reversed{};
  for (int i = 1; i <= n; ++i) reversed[i] = list[n - i + 1];
  for (i16 position = 1; position <= n; ++position) {
    if (list[position] != o) continue;
    for (int direction = 0; direction < 2; ++direction) {
      const BoundaryList& l = direction == 0 ? list : reversed;
      i16 at = direction == 0 ? position : static_cast<i16>(n - position + 1);
      i16 xAt = findInCycle(l, n, at, x);
      if (xAt == 0) return false;
      // The stretch from that X on to O, both ends included.
      BoundaryList arc{};
      i16 length = 0;
      i16 i = xAt;
      while (true) {
        arc[++length] = l[i];
        if (i == at) break;
        i = static_cast<i16>(i % n + 1);
      }
      if (length >= work.requiredCount &&
          containsAll(work.requiredOuterElements, work.requiredCount, arc, length))
        return true;
    }
  }
  return false;
}

}  // namespace

std::int16_t findInCycle(OneBasedView<const std::int16_t> list, std::int16_t n, std::int16_t s,
                         std::int16_t v) {
  i16 i = s;
  for (int looked = 1; looked <= n - 1; ++looked) {
    i = static_cast<i16>(i % n + 1);
    if (list[i] == v) return i;
  }
  return 0;
}

bool containsAll(OneBasedView<const std::int16_t> required, std::int16_t requiredCount,
                 OneBasedView<const std::int16_t> list, std::int16_t n) {
  for (int r = 1; r <= requiredCount; ++r) {
    bool found = false;
    for (int i = 1; i <= n && !found; ++i) found = list[i] == required[r];
    if (!found) return false;
  }
  return true;
}

std::int16_t faceBoundary(const PlanarityWork& work, const LayoutFace& face, BoundaryList& list) {
  i16 n = 0;
  for (int c = 1; c <= face.cornerCount; ++c) {
    const CornerRecord& k = face.corners[c];
    if (isClutch(work, k.firstSide) || isClutch(work, k.secondSide)) continue;
    i16 third = work.members[k.mechanism][work.thirdMemberPosition[k.mechanism]];
    if (k.referenceMember == third) list[++n] = k.secondSide;
    list[++n] = k.firstSide;
  }
  return n;
}

PlanarityStop countLayoutSolutions(const PlanarityWork& work, LayoutStore& store,
                                   std::int16_t variant, std::int16_t& count) {
  count = 0;
  LayoutCursor cursor;
  LayoutRecord record;
  for (int r = 1; r <= store.count; ++r) {
    PlanarityStop stop = readNextLayout(store, cursor, record);
    if (stop.stopped()) return stop;
    bool accepted = true;
    for (int i = 1; i <= record.passCount; ++i) {
      i16 p = record.passMechanism[i];
      if (record.passElement[i] != work.members[p][work.thirdMemberPosition[p]]) accepted = false;
    }
    if (!accepted) continue;
    i16 faces = record.faceCount;
    i16 longest = record.faces[faces].length;
    for (i16 f = faces; f >= 1; --f) {
      const LayoutFace& face = record.faces[f];
      if (work.mechanismCount > 4 && face.length < longest - 1) continue;
      BoundaryList list{};
      i16 n = faceBoundary(work, face, list);
      if (n < work.requiredCount) continue;
      for (i16 code = variant; code <= VARIANT_COAXIAL; ++code) {
        bool fits = code == VARIANT_COAXIAL ? coaxialFits(work, list, n) : nonCoaxialFits(work, list, n);
        if (fits) ++count;
      }
    }
  }
  return {};
}

}  // namespace planarity
