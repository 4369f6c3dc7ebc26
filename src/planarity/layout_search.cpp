// The plane layouts of a scheme graph in canonical numbering, stored one record each in
// the planarity blocks of extended memory for the solution count.
//
// How the search finds every layout once
// ---------------------------------------
// The graph: a vertex per mechanism, a vertex per element, an edge per member. Members
// that lie in one mechanism only (pendant members: O or X on one mechanism, every
// clutch element) do not shape the faces and are left out of the search; they are put
// back into the corner records when a layout is stored (see "Corner records").
//
// A rotation here is unoriented: the cyclic order of a vertex's neighbours read either
// way round. A layout is a set of faces; a face is a closed walk that passes each vertex
// through a corner, a pair of neighbours that follow each other in the vertex's
// rotation. With the rotations fixed, a set of faces is a plane layout exactly when it
// has F = 2M - N + 2 faces and uses every corner of every vertex exactly once (a corner
// that occurs twice in a rotation, as both corners of a vertex with two neighbours,
// is used twice). The faces then glue into a closed surface whose Euler characteristic
// is 2, the sphere; and every plane layout gives such a set. So, for each choice of
// rotations, the search collects every walk that could be a face, then picks every set
// of F of them that covers the corners exactly; each set is one layout.
//
// The choices, outermost first:
//  1. a variant per mechanism (nextTuple over the variant counter): the plain form, or
//     a pass-through of member g, written (g, a, g, b). A member that passes through
//     stands on both sides of the mechanism, joined through the mechanism's own body:
//     the element g falls into two parts, each reaching the mechanism on one side. In
//     g's rotation the mechanism stands twice; the two places cut the rotation into
//     two arcs, and each arc with one of the two places is the rotation of one part.
//     Several pass-throughs on one element cut it into more parts (the places of each
//     mechanism are joined across the rotation like chords; the parts are the regions
//     between the chords). Each part is a vertex of its own, so the Euler count is that
//     of the plain scheme: F faces. Chords that cross give fewer parts: such an order
//     is no layout of this variant and is passed over. The mechanism's two places are
//     its two slots: a slot owns the corners at its own side of g.
//  2. the cyclic order of each of the first four rotated elements (nextCyclicOrder over
//     its rotation list), with the orders that differ by rotation or reflection
//     removed through the level's key table (cycleKey of the mechanism sequence; for
//     an element cut into parts, the sorted keys of its parts, since each part may be
//     read either way round on its own);
//     further rotated elements keep their list order (incidence order, a pass-through's
//     second place two after its first), and the remaining elements have a single
//     unoriented rotation anyway (two or three neighbours). The canonical numbering
//     puts the elements of four or more mechanisms first, so within an admitted scheme
//     only elements of three mechanisms (and pendant ones, with nothing to order) can
//     fall past the fourth level.
//  3. for that full choice, the candidate faces: walks grown corner by corner from
//     every slot and every member it may be entered by (the walk may not come back to a
//     slot it has passed; it closes when it returns to its first slot through that
//     member), each brought into one canonical rotation and direction and kept once
//     (a face list of at most 33). This is the set of walks through
//     distinct slots whose neighbours are joined by a common element beside which they
//     stand in that element's rotation, and which turn through a corner at every slot.
//  4. the sets of F faces covering every corner exactly once, by backtracking over the
//     face list in list order with a running count per corner.
// Different variant choices give different graphs; different orders give different
// rotations; different face sets give different layouts. Up to reflection of the whole
// drawing (all rotations are unoriented) each layout is therefore found once.
//
// Corner records
// --------------
// A face is stored as its positions (mechanism and the element that follows it) and its
// corner records. Walking the face, each passage through a mechanism p gives a record
// (p, element the face comes from, element it goes on to, reference member). A pendant
// member of p lies in both faces that pass p (it can be drawn into either side), so
// each passage through such a p carries it:
//  - the pendant member is p's third member and no clutch (a carrier): one record
//    (p, pendant, element come from, pendant);
//  - otherwise two records (p, come from, pendant, pendant) and (p, pendant, go on to,
//    pendant);
//  - a pendant clutch element gets the ordinary record (p, come from, go on to, ...)
//    and a record (p, clutch, go on to, clutch) that only places it.
// An ordinary record's reference member is its first side, or its second side when the
// first is p's third member. Read by the solution count (first side; second side then
// first side when the reference member is the third member; nothing for a corner beside
// a clutch) this gives exactly the elements around the face in order, pendant members
// included and clutches left out. The faces of a record are kept shortest first, so the
// last face is a longest one. The pass-through pairs are (p, g) of the variants taken.
//
// Stops: a fixed table that overflows ends the analysis with the code of that table;
// the caller shows it and goes back to the menu, the program goes on. 10008 variants,
// 50055 shared members, 9005r the key table of level r, 52131 the face list, 30030 the
// corners of a face, 30010 the positions of a face, 30004 the pass-through pairs,
// 30005 more faces than a record holds, 74012 the two blocks full, 70nn / 71nn an
// extended-memory store / fetch that failed with error nn, 67 and 11022 NOMER=n a
// record that does not read back.
#include <algorithm>
#include <array>

#include "planarity/planarity.h"
#include "platform/platform.h"

using namespace scheme;

namespace planarity {

namespace {

using i16 = std::int16_t;

constexpr int MAX_PORTS = 4;       // member places of one mechanism in its variant
constexpr int MAX_MECH_SLOTS = 2;  // slots of one mechanism
constexpr int MAX_ALL_SLOTS = MAX_SLOTS * MAX_MECH_SLOTS;
constexpr int MAX_PIECES = MAX_ELEMENTS + MAX_SLOTS;  // element parts
constexpr int MAX_FACE_WALK = MAX_ALL_SLOTS;
constexpr int MAX_COVER_TYPES = MAX_SLOTS * 6 + MAX_PIECES * MAX_ROTATION_ENTRIES;
constexpr int RECORD_BYTES = 2048;

struct Variant {
  i16 length = 3;
  OneBased<i16, MAX_PORTS> members{};
  i16 passElement = 0;  // 0: the plain form
};

// Everything fixed for the whole search: incidence, flags, rotated elements, variants.
struct SearchFrame {
  i16 M = 0, N = 0;
  OneBased<OneBased<i16, MAX_SLOTS>, MAX_ELEMENTS> incidence{};
  OneBased<i16, MAX_ELEMENTS> incidenceCount{};
  OneBased<i16, MAX_ELEMENTS> passFlag{};
  OneBased<i16, MAX_ELEMENTS> rotated{};
  i16 rotatedCount = 0;
  OneBased<OneBased<Variant, MAX_MECHANISM_VARIANTS>, MAX_SLOTS> variants{};
  OneBased<i16, MAX_SLOTS> variantCount{};
};

// The graph of one variant combination and one choice of element orders.
struct Entry {
  i16 mechanism = 0;
  i16 port = 0;
};

struct ChoiceGraph {
  // Mechanisms: their ports (shared members in rotation order) and slots.
  OneBased<i16, MAX_SLOTS> portCount{};
  OneBased<OneBased<i16, MAX_PORTS>, MAX_SLOTS> portElement{};
  OneBased<i16, MAX_SLOTS> passElement{};
  OneBased<OneBased<i16, 2>, MAX_SLOTS> copyPort{};  // the two ports of the pass-through
  OneBased<i16, MAX_SLOTS> firstSlot{};  // slot number of the mechanism's slot 1
  i16 slotCount = 0;
  OneBased<i16, MAX_ALL_SLOTS> slotMechanism{};
  OneBased<i16, MAX_ALL_SLOTS> slotCopy{};  // 0 plain, 1 or 2 for the two sides
  // Element rotation lists in the chosen order.
  OneBased<OneBased<Entry, MAX_ROTATION_ENTRIES>, MAX_ELEMENTS> order{};
  OneBased<i16, MAX_ELEMENTS> orderLength{};
  // Element parts.
  i16 pieceCount = 0;
  OneBased<i16, MAX_PIECES> pieceElement{};
  OneBased<OneBased<Entry, MAX_ROTATION_ENTRIES>, MAX_PIECES> piece{};
  OneBased<i16, MAX_PIECES> pieceLength{};
  // Where each mechanism port sits: part and place in it.
  OneBased<OneBased<i16, MAX_PORTS>, MAX_SLOTS> portPiece{};
  OneBased<OneBased<i16, MAX_PORTS>, MAX_SLOTS> portPlace{};
};

struct Face {
  i16 length = 0;
  OneBased<i16, MAX_FACE_WALK> slots{};
  OneBased<i16, MAX_FACE_WALK> elements{};  // element joining slot i to slot i + 1
  OneBased<i16, MAX_FACE_WALK> inPort{};
  OneBased<i16, MAX_FACE_WALK> outPort{};
  OneBased<i16, MAX_FACE_WALK> outPlace{};  // place in the part of outPort
  OneBased<i16, MAX_FACE_WALK> nextPlace{}; // place of the next slot's entry in that part
};

struct FaceList {
  i16 count = 0;
  OneBased<Face, MAX_FACE_LIST> faces{};
};

std::string levelCode(int level) { return "9005" + std::to_string(level); }

bool isShared(const PlanarityWork& work, i16 e) { return work.elementDegree[e] > 1; }

i16 thirdMember(const PlanarityWork& work, i16 p) {
  return work.members[p][work.thirdMemberPosition[p]];
}

bool isClutchElement(const PlanarityWork& work, i16 e) {
  for (int i = 1; i <= work.clutchElementCount; ++i)
    if (work.clutchElementList[i] == e) return true;
  return false;
}

// ---- the frame: incidences, rotated elements and each mechanism's variants --------

PlanarityStop buildFrame(const PlanarityWork& work, SearchFrame& frame) {
  frame.M = work.mechanismCount;
  frame.N = work.elementCount;
  for (i16 e = 1; e <= frame.N; ++e) {
    frame.incidenceCount[e] = 0;
    for (i16 p = 1; p <= frame.M; ++p)
      for (int j = 1; j <= 3; ++j)
        if (work.members[p][j] == e) frame.incidence[e][++frame.incidenceCount[e]] = p;
  }
  for (i16 e = 1; e <= frame.N; ++e) {
    i16 degree = work.elementDegree[e];
    i16 flag = 0;
    if (degree >= 4) {
      flag = 1;
    } else if (degree != 2) {
      for (int i = 1; i <= frame.incidenceCount[e]; ++i) {
        i16 p = frame.incidence[e][i];
        int othersShared = 0;
        for (int j = 1; j <= 3; ++j)
          if (work.members[p][j] != e && isShared(work, work.members[p][j])) ++othersShared;
        if (othersShared == 2) flag = 1;
      }
    }
    frame.passFlag[e] = flag;
    if (flag) frame.rotated[++frame.rotatedCount] = e;
  }
  for (i16 p = 1; p <= frame.M; ++p) {
    const auto& m = work.members[p];
    Variant plain;
    plain.length = 3;
    for (int j = 1; j <= 3; ++j) plain.members[j] = m[j];
    frame.variants[p][1] = plain;
    frame.variantCount[p] = 1;
    int shared = 0;
    for (int j = 1; j <= 3; ++j)
      if (isShared(work, m[j])) ++shared;
    if (shared > 4) return {"50055"};
    if (shared < 3) continue;
    for (int j = 1; j <= 3; ++j) {
      i16 g = m[j];
      if (!frame.passFlag[g]) continue;
      if (frame.variantCount[p] == MAX_MECHANISM_VARIANTS) return {"10008"};
      Variant v;
      v.length = 4;
      v.passElement = g;
      // The three members in order with g written again two places after its own.
      if (j == 1) v.members = {{m[1], m[2], m[1], m[3]}};
      if (j == 2) v.members = {{m[1], m[2], m[3], m[2]}};
      if (j == 3) v.members = {{m[1], m[3], m[2], m[3]}};
      frame.variants[p][++frame.variantCount[p]] = v;
    }
  }
  return {};
}

// ---- one variant combination --------------------------------------------------------

// Ports, slots and the element rotation lists in incidence order (second places of the
// mechanisms that pass through an element appended at the end).
void buildCombination(const PlanarityWork& work, const SearchFrame& frame,
                      const OneBased<i16, MAX_SLOTS>& counter, ChoiceGraph& graph) {
  graph.slotCount = 0;
  for (i16 p = 1; p <= frame.M; ++p) {
    const Variant& v = frame.variants[p][counter[p]];
    graph.passElement[p] = v.passElement;
    graph.portCount[p] = 0;
    for (int j = 1; j <= v.length; ++j)
      if (isShared(work, v.members[j])) graph.portElement[p][++graph.portCount[p]] = v.members[j];
    int copies = 0;
    graph.copyPort[p][1] = graph.copyPort[p][2] = 0;
    for (int k = 1; k <= graph.portCount[p] && v.passElement; ++k)
      if (graph.portElement[p][k] == v.passElement) graph.copyPort[p][++copies] = static_cast<i16>(k);
    graph.firstSlot[p] = static_cast<i16>(graph.slotCount + 1);
    int slots = v.passElement ? 2 : 1;
    for (int s = 1; s <= slots; ++s) {
      ++graph.slotCount;
      graph.slotMechanism[graph.slotCount] = p;
      graph.slotCopy[graph.slotCount] = static_cast<i16>(v.passElement ? s : 0);
    }
  }
  for (i16 e = 1; e <= frame.N; ++e) {
    graph.orderLength[e] = 0;
    if (!isShared(work, e)) continue;
    for (int i = 1; i <= frame.incidenceCount[e]; ++i) {
      i16 p = frame.incidence[e][i];
      for (int k = 1; k <= graph.portCount[p]; ++k)
        if (graph.portElement[p][k] == e) {
          graph.order[e][++graph.orderLength[e]] = Entry{p, static_cast<i16>(k)};
          break;
        }
    }
    for (int i = 1; i <= frame.incidenceCount[e]; ++i) {
      i16 p = frame.incidence[e][i];
      if (graph.passElement[p] != e) continue;
      // The mechanism's second place in the list goes two places after its first (as
      // in the variant), so that the list order, which the elements past the fourth
      // rotated one keep, has the mechanism on both sides of a neighbour.
      int second = 0;
      for (int k = 1; k <= graph.portCount[p]; ++k)
        if (graph.portElement[p][k] == e) second = k;
      i16 n = graph.orderLength[e];
      int at = 0;
      for (int j = 1; j <= n; ++j)
        if (graph.order[e][j].mechanism == p) at = j;
      int after = at % n + 1;  // the neighbour that follows the first place
      for (int j = n; j > after; --j) graph.order[e][j + 1] = graph.order[e][j];
      graph.order[e][after + 1] = Entry{p, static_cast<i16>(second)};
      graph.orderLength[e] = static_cast<i16>(n + 1);
    }
  }
}

bool orderAdmitted(const OneBased<Entry, MAX_ROTATION_ENTRIES>& order, i16 n) {
  OneBased<i16, MAX_ROTATION_ENTRIES * 2> list{};
  for (int i = 1; i <= n; ++i) list[i] = order[i].mechanism;
  return rotationAdmitted(list, n);
}

// The key of an element order in the level's table. An order of an element that no
// mechanism passes through is its cycle key. Through a pass-through the element falls
// into parts, each an unoriented cycle of its own, so two orders are the same layout
// choice when they give the same parts: the key is the sorted list of the parts' keys.
struct OrderKey {
  i16 count = 0;
  OneBased<double, MAX_SLOTS> keys{};
  friend bool operator==(const OrderKey&, const OrderKey&) = default;
};

OrderKey orderKey(const ChoiceGraph& graph, i16 e, const OneBased<Entry, MAX_ROTATION_ENTRIES>& order,
                  i16 n) {
  OrderKey key;
  OneBased<i16, MAX_ROTATION_ENTRIES> partner{};
  bool passes = false;
  for (int i = 1; i <= n; ++i) {
    if (graph.passElement[order[i].mechanism] != e) continue;
    passes = true;
    for (int j = 1; j <= n; ++j)
      if (j != i && order[j].mechanism == order[i].mechanism) partner[i] = static_cast<i16>(j);
  }
  OneBased<i16, MAX_ROTATION_ENTRIES * 2> list{};
  if (!passes) {
    for (int i = 1; i <= n; ++i) list[i] = order[i].mechanism;
    key.count = 1;
    key.keys[1] = cycleKey(list, n);
    return key;
  }
  OneBased<i16, MAX_ROTATION_ENTRIES> seen{};
  for (int start = 1; start <= n; ++start) {
    if (seen[start]) continue;
    i16 length = 0;
    int i = start;
    do {
      seen[i] = 1;
      list[++length] = order[i].mechanism;
      i = (partner[i] ? partner[i] : i) % n + 1;
    } while (i != start && length < MAX_ROTATION_ENTRIES);
    if (key.count == MAX_SLOTS) break;
    key.keys[++key.count] = cycleKey(list, length);
  }
  std::sort(key.keys.begin(), key.keys.begin() + key.count);
  return key;
}

// Cuts every element order into its parts. False when chords cross or a part would
// hold one place only (no layout of this choice).
bool buildPieces(const PlanarityWork& work, ChoiceGraph& graph) {
  graph.pieceCount = 0;
  for (i16 e = 1; e <= work.elementCount; ++e) {
    i16 n = graph.orderLength[e];
    if (n == 0) continue;
    const auto& order = graph.order[e];
    OneBased<i16, MAX_ROTATION_ENTRIES> partner{};
    int passes = 0;
    for (int i = 1; i <= n; ++i) {
      partner[i] = 0;
      if (graph.passElement[order[i].mechanism] != e) continue;
      for (int j = 1; j <= n; ++j)
        if (j != i && order[j].mechanism == order[i].mechanism) partner[i] = static_cast<i16>(j);
      ++passes;
    }
    passes /= 2;
    OneBased<i16, MAX_ROTATION_ENTRIES> seen{};
    int pieces = 0;
    for (int start = 1; start <= n; ++start) {
      if (seen[start]) continue;
      ++pieces;
      i16 id = ++graph.pieceCount;
      graph.pieceElement[id] = e;
      graph.pieceLength[id] = 0;
      // The next place of a part: one on, after jumping across the chord of a
      // mechanism that passes through (a permutation, so every place is in one part).
      int i = start;
      do {
        seen[i] = 1;
        if (graph.pieceLength[id] == MAX_ROTATION_ENTRIES) return false;
        graph.piece[id][++graph.pieceLength[id]] = order[i];
        i = (partner[i] ? partner[i] : i) % n + 1;
      } while (i != start);
      if (graph.pieceLength[id] < 2) return false;
    }
    // Chords that cross leave fewer parts than one more than the pass-throughs.
    if (pieces != passes + 1) return false;
  }
  for (i16 id = 1; id <= graph.pieceCount; ++id)
    for (int t = 1; t <= graph.pieceLength[id]; ++t) {
      const Entry& en = graph.piece[id][t];
      graph.portPiece[en.mechanism][en.port] = id;
      graph.portPlace[en.mechanism][en.port] = static_cast<i16>(t);
    }
  return true;
}

// ---- corners and cover types --------------------------------------------------------

// Corner of slot s between ports x and y (order free): index 1..portCount at the
// slot's mechanism (corner k joins port k and port k + 1, cyclically), or 0.
i16 slotCorner(const ChoiceGraph& graph, i16 s, i16 x, i16 y) {
  i16 p = graph.slotMechanism[s];
  i16 d = graph.portCount[p];
  for (i16 k = 1; k <= d; ++k) {
    i16 a = k, b = static_cast<i16>(k % d + 1);
    if (!((a == x && b == y) || (a == y && b == x))) continue;
    if (graph.slotCopy[s] == 0) return k;
    // The slot of a pass-through owns the corners at its own place of the member.
    i16 own = graph.copyPort[p][graph.slotCopy[s]];
    if (a == own || b == own) return k;
  }
  return 0;
}

// Capacity bookkeeping: corner types of mechanisms and angle types of element parts.
struct CoverTypes {
  i16 count = 0;
  OneBased<i16, MAX_COVER_TYPES> capacity{};
  OneBased<OneBased<i16, MAX_PORTS>, MAX_SLOTS> cornerType{};
  OneBased<OneBased<i16, MAX_ROTATION_ENTRIES>, MAX_PIECES> angleType{};
};

void buildCoverTypes(const PlanarityWork& work, const ChoiceGraph& graph, CoverTypes& types) {
  types.count = 0;
  for (i16 p = 1; p <= work.mechanismCount; ++p) {
    i16 d = graph.portCount[p];
    if (d == 2) {
      // Both corners of a mechanism with two shared members join the same two ports.
      types.capacity[++types.count] = 2;
      types.cornerType[p][1] = types.cornerType[p][2] = types.count;
      continue;
    }
    for (int k = 1; k <= d; ++k) {
      types.capacity[++types.count] = 1;
      types.cornerType[p][k] = types.count;
    }
  }
  for (i16 id = 1; id <= graph.pieceCount; ++id) {
    i16 n = graph.pieceLength[id];
    if (n == 2) {
      types.capacity[++types.count] = 2;
      types.angleType[id][1] = types.angleType[id][2] = types.count;
      continue;
    }
    for (int t = 1; t <= n; ++t) {
      types.capacity[++types.count] = 1;
      types.angleType[id][t] = types.count;
    }
  }
}

// Angle of part `id` between places u and v (neighbours): index of the lower end.
i16 pieceAngle(const ChoiceGraph& graph, i16 id, i16 u, i16 v) {
  i16 n = graph.pieceLength[id];
  if (v == u % n + 1) return u;
  return v;
}

void faceUsage(const ChoiceGraph& graph, const CoverTypes& types, const Face& face,
               OneBased<i16, MAX_FACE_WALK * 2>& used, i16& usedCount) {
  usedCount = 0;
  for (int i = 1; i <= face.length; ++i) {
    i16 s = face.slots[i];
    i16 p = graph.slotMechanism[s];
    used[++usedCount] = types.cornerType[p][slotCorner(graph, s, face.inPort[i], face.outPort[i])];
    i16 id = graph.portPiece[p][face.outPort[i]];
    used[++usedCount] = types.angleType[id][pieceAngle(graph, id, face.outPlace[i], face.nextPlace[i])];
  }
}

// ---- candidate faces ----------------------------------------------------------------

// Brings a walk into its canonical rotation and direction: the smallest slot sequence
// (ties by the element sequence), read either way round.
void canonicalFace(Face& face) {
  i16 k = face.length;
  Face best = face;
  bool first = true;
  for (int dir = 0; dir < 2; ++dir)
    for (int r = 0; r < k; ++r) {
      Face t;
      t.length = k;
      for (int i = 1; i <= k; ++i) {
        if (dir == 0) {
          int src = (r + i - 1) % k + 1;
          t.slots[i] = face.slots[src];
          t.elements[i] = face.elements[src];
          t.inPort[i] = face.inPort[src];
          t.outPort[i] = face.outPort[src];
          t.outPlace[i] = face.outPlace[src];
          t.nextPlace[i] = face.nextPlace[src];
        } else {
          // Reversed walk: slot src entered by its old out-port, left by its old in-port;
          // the joining element after it is the one that came before it.
          int src = ((r - i + 1) % k + k) % k + 1;
          int before = (src - 2 + k) % k + 1;
          t.slots[i] = face.slots[src];
          t.elements[i] = face.elements[before];
          t.inPort[i] = face.outPort[src];
          t.outPort[i] = face.inPort[src];
          t.outPlace[i] = face.nextPlace[before];
          t.nextPlace[i] = face.outPlace[before];
        }
      }
      bool better = first;
      if (!first) {
        int order = 0;
        for (int i = 1; i <= k && order == 0; ++i)
          if (t.slots[i] != best.slots[i]) order = t.slots[i] < best.slots[i] ? -1 : 1;
        for (int i = 1; i <= k && order == 0; ++i)
          if (t.elements[i] != best.elements[i]) order = t.elements[i] < best.elements[i] ? -1 : 1;
        better = order < 0;
      }
      if (better) best = t;
      first = false;
    }
  face = best;
}

bool sameFace(const Face& a, const Face& b) {
  if (a.length != b.length) return false;
  for (int i = 1; i <= a.length; ++i)
    if (a.slots[i] != b.slots[i] || a.elements[i] != b.elements[i]) return false;
  return true;
}

// One way on from a slot: out-port, which neighbour in the element part, which slot
// of the next mechanism.
struct Step {
  i16 outPort = 0;
  i16 outPlace = 0;
  i16 nextPlace = 0;
  i16 nextSlot = 0;
  i16 nextInPort = 0;
  i16 element = 0;
};

i16 stepsFrom(const ChoiceGraph& graph, i16 s, i16 inPort, OneBased<Step, 16>& steps) {
  i16 count = 0;
  i16 p = graph.slotMechanism[s];
  for (i16 y = 1; y <= graph.portCount[p]; ++y) {
    if (y == inPort || slotCorner(graph, s, inPort, y) == 0) continue;
    i16 id = graph.portPiece[p][y];
    i16 n = graph.pieceLength[id];
    i16 place = graph.portPlace[p][y];
    i16 neighbours[2] = {static_cast<i16>(place % n + 1), static_cast<i16>((place + n - 2) % n + 1)};
    int neighbourCount = n == 2 ? 1 : 2;
    for (int c = 0; c < neighbourCount; ++c) {
      const Entry& next = graph.piece[id][neighbours[c]];
      i16 q = next.mechanism;
      i16 first = graph.firstSlot[q];
      i16 candidates[2] = {first, 0};
      int candidateCount = 1;
      if (graph.passElement[q]) {
        if (next.port == graph.copyPort[q][1]) candidates[0] = first;
        else if (next.port == graph.copyPort[q][2]) candidates[0] = static_cast<i16>(first + 1);
        else {
          candidates[1] = static_cast<i16>(first + 1);
          candidateCount = 2;
        }
      }
      for (int k = 0; k < candidateCount; ++k) {
        Step st;
        st.outPort = y;
        st.outPlace = place;
        st.nextPlace = neighbours[c];
        st.nextSlot = candidates[k];
        st.nextInPort = next.port;
        st.element = graph.pieceElement[id];
        steps[++count] = st;
      }
    }
  }
  return count;
}

PlanarityStop collectFaces(const ChoiceGraph& graph, FaceList& list) {
  list.count = 0;
  struct Level {
    i16 slot = 0, inPort = 0;
    OneBased<Step, 16> steps{};
    i16 stepCount = 0, next = 0;
  };
  OneBased<Level, MAX_FACE_WALK + 1> stack{};
  OneBased<i16, MAX_ALL_SLOTS> onWalk{};
  for (i16 s0 = 1; s0 <= graph.slotCount; ++s0) {
    i16 p0 = graph.slotMechanism[s0];
    for (i16 x0 = 1; x0 <= graph.portCount[p0]; ++x0) {
      // Only the in-ports that take part in a corner of this slot.
      bool usable = false;
      for (i16 y = 1; y <= graph.portCount[p0]; ++y)
        if (y != x0 && slotCorner(graph, s0, x0, y)) usable = true;
      if (!usable) continue;
      for (auto& f : onWalk) f = 0;
      int depth = 1;
      stack[1].slot = s0;
      stack[1].inPort = x0;
      stack[1].stepCount = stepsFrom(graph, s0, x0, stack[1].steps);
      stack[1].next = 1;
      onWalk[s0] = 1;
      while (depth > 0) {
        Level& level = stack[depth];
        if (level.next > level.stepCount) {
          onWalk[level.slot] = 0;
          --depth;
          continue;
        }
        const Step st = level.steps[level.next++];
        if (st.nextSlot == s0) {
          if (st.nextInPort != x0 || depth < 2) continue;
          Face face;
          face.length = static_cast<i16>(depth);
          for (int i = 1; i <= depth; ++i) {
            const Level& l = stack[i];
            const Step& taken = l.steps[l.next - 1];
            face.slots[i] = l.slot;
            face.inPort[i] = l.inPort;
            face.outPort[i] = taken.outPort;
            face.outPlace[i] = taken.outPlace;
            face.nextPlace[i] = taken.nextPlace;
            face.elements[i] = taken.element;
          }
          if (depth >= 4) {
            OneBased<i16, MAX_ROTATION_ENTRIES * 2> elements{};
            for (int i = 1; i <= depth; ++i) elements[i] = face.elements[i];
            if (reduceCycle(elements, face.length) == 1) continue;
          }
          canonicalFace(face);
          bool known = false;
          for (int f = 1; f <= list.count && !known; ++f) known = sameFace(list.faces[f], face);
          if (known) continue;
          if (list.count == MAX_FACE_LIST) return {"52131"};
          list.faces[++list.count] = face;
          continue;
        }
        if (st.nextSlot < s0 || onWalk[st.nextSlot]) continue;
        if (graph.slotMechanism[st.nextSlot] == graph.slotMechanism[level.slot]) continue;
        if (depth == graph.slotCount) continue;
        ++depth;
        Level& down = stack[depth];
        down.slot = st.nextSlot;
        down.inPort = st.nextInPort;
        down.stepCount = stepsFrom(graph, down.slot, down.inPort, down.steps);
        down.next = 1;
        onWalk[down.slot] = 1;
      }
    }
  }
  return {};
}

// ---- records ------------------------------------------------------------------------

void addCorner(LayoutFace& face, i16 p, i16 first, i16 second, i16 reference, bool& overflow) {
  if (face.cornerCount == MAX_FACE_CORNERS) {
    overflow = true;
    return;
  }
  face.corners[++face.cornerCount] = CornerRecord{p, first, second, reference};
}

PlanarityStop makeRecord(const PlanarityWork& work, const ChoiceGraph& graph,
                         const FaceList& list, const OneBased<i16, MAX_FACES * 2>& chosen,
                         i16 faceCount, LayoutRecord& record) {
  record = LayoutRecord{};
  // Shortest faces first, ties in the order chosen.
  OneBased<i16, MAX_FACES * 2> order{};
  for (int i = 1; i <= faceCount; ++i) order[i] = static_cast<i16>(i);
  for (int i = 2; i <= faceCount; ++i)
    for (int j = i; j > 1 && list.faces[chosen[order[j]]].length <
                                 list.faces[chosen[order[j - 1]]].length; --j)
      std::swap(order[j], order[j - 1]);
  record.faceCount = faceCount;
  for (int f = 1; f <= faceCount; ++f) {
    const Face& walk = list.faces[chosen[order[f]]];
    LayoutFace& face = record.faces[f];
    if (walk.length > MAX_FACE_POSITIONS) return {"30010"};
    face.length = walk.length;
    bool overflow = false;
    for (int i = 1; i <= walk.length; ++i) {
      i16 p = graph.slotMechanism[walk.slots[i]];
      i16 comeFrom = walk.elements[(i + walk.length - 2) % walk.length + 1];
      i16 goOn = walk.elements[i];
      face.mechanisms[i] = p;
      face.elements[i] = goOn;
      i16 third = thirdMember(work, p);
      i16 pendant = 0;
      for (int j = 1; j <= 3; ++j)
        if (!isShared(work, work.members[p][j])) pendant = work.members[p][j];
      i16 ordinaryReference = comeFrom == third ? goOn : comeFrom;
      if (pendant == 0) {
        addCorner(face, p, comeFrom, goOn, ordinaryReference, overflow);
      } else if (isClutchElement(work, pendant)) {
        addCorner(face, p, comeFrom, goOn, ordinaryReference, overflow);
        addCorner(face, p, pendant, goOn, pendant, overflow);
      } else if (pendant == third) {
        addCorner(face, p, pendant, comeFrom, pendant, overflow);
      } else {
        addCorner(face, p, comeFrom, pendant, pendant, overflow);
        addCorner(face, p, pendant, goOn, pendant, overflow);
      }
    }
    if (overflow) return {"30030"};
  }
  for (i16 p = 1; p <= work.mechanismCount; ++p) {
    if (!graph.passElement[p]) continue;
    if (record.passCount == MAX_PASS_PAIRS) return {"30004"};
    ++record.passCount;
    record.passMechanism[record.passCount] = p;
    record.passElement[record.passCount] = graph.passElement[p];
  }
  return {};
}

// Every set of F faces from the list that covers each corner type exactly.
PlanarityStop findLayouts(const PlanarityWork& work, const ChoiceGraph& graph,
                          const FaceList& list, LayoutStore& store) {
  i16 F = static_cast<i16>(2 * work.mechanismCount - work.elementCount + 2);
  if (F > MAX_FACES) return {"30005"};
  if (F < 1 || (list.count < F && F >= 3)) return {};
  CoverTypes types;
  buildCoverTypes(work, graph, types);
  int totalCapacity = 0;
  for (int t = 1; t <= types.count; ++t) totalCapacity += types.capacity[t];
  OneBased<OneBased<i16, MAX_FACE_WALK * 2>, MAX_FACE_LIST> usage{};
  OneBased<i16, MAX_FACE_LIST> usageCount{};
  for (int f = 1; f <= list.count; ++f) faceUsage(graph, types, list.faces[f], usage[f], usageCount[f]);
  // With fewer than three faces the two faces of a layout may be one walk twice.
  int repeat = F < 3 ? 2 : 1;
  OneBased<i16, MAX_COVER_TYPES> used{};
  OneBased<i16, MAX_FACES * 2> chosen{};
  int depth = 0;
  int covered = 0;
  int nextFace = 1;
  // Backtracking: chosen(1..depth) non-decreasing (strictly increasing unless repeat).
  while (true) {
    bool advanced = false;
    if (depth < F) {
      for (int f = nextFace; f <= list.count; ++f) {
        if (depth > 0 && f == chosen[depth]) {
          int times = 0;
          for (int i = 1; i <= depth; ++i) times += chosen[i] == f;
          if (times >= repeat) continue;
        }
        for (int u = 1; u <= usageCount[f]; ++u) ++used[usage[f][u]];
        bool over = false;
        for (int u = 1; u <= usageCount[f]; ++u)
          if (used[usage[f][u]] > types.capacity[usage[f][u]]) over = true;
        if (over) {
          for (int u = 1; u <= usageCount[f]; ++u) --used[usage[f][u]];
          continue;
        }
        chosen[++depth] = static_cast<i16>(f);
        covered += usageCount[f];
        nextFace = repeat > 1 ? f : f + 1;
        advanced = true;
        break;
      }
    }
    if (advanced) {
      if (depth == F && covered == totalCapacity) {
        LayoutRecord record;
        PlanarityStop stop = makeRecord(work, graph, list, chosen, F, record);
        if (stop.stopped()) return stop;
        stop = storeLayout(store, record);
        if (stop.stopped()) return stop;
      }
      continue;
    }
    if (depth == 0) break;
    i16 f = chosen[depth--];
    for (int u = 1; u <= usageCount[f]; ++u) --used[usage[f][u]];
    covered -= usageCount[f];
    nextFace = f + 1;
  }
  return {};
}

// ---- store records as bytes ---------------------------------------------------------

int encodeRecord(const LayoutRecord& r, std::array<std::uint8_t, RECORD_BYTES>& bytes) {
  int n = 2;  // room for the length
  auto put = [&](int v) { bytes[static_cast<std::size_t>(n++)] = static_cast<std::uint8_t>(v); };
  put(r.faceCount);
  put(r.passCount);
  for (int i = 1; i <= r.passCount; ++i) {
    put(r.passMechanism[i]);
    put(r.passElement[i]);
  }
  for (int f = 1; f <= r.faceCount; ++f) {
    const LayoutFace& face = r.faces[f];
    put(face.length);
    put(face.cornerCount);
    for (int i = 1; i <= face.length; ++i) {
      put(face.mechanisms[i]);
      put(face.elements[i]);
    }
    for (int c = 1; c <= face.cornerCount; ++c) {
      const CornerRecord& k = face.corners[c];
      put(k.mechanism);
      put(k.firstSide);
      put(k.secondSide);
      put(k.referenceMember);
    }
  }
  if (n % 2) put(0);
  bytes[0] = static_cast<std::uint8_t>(n & 0xFF);
  bytes[1] = static_cast<std::uint8_t>(n >> 8);
  return n;
}

bool decodeRecord(const std::uint8_t* bytes, int n, LayoutRecord& r) {
  int at = 2;
  auto get = [&](int& v) {
    if (at >= n) return false;
    v = bytes[at++];
    return true;
  };
  r = LayoutRecord{};
  int v = 0;
  if (!get(v) || v < 1 || v > MAX_FACES) return false;
  r.faceCount = static_cast<i16>(v);
  if (!get(v) || v > MAX_PASS_PAIRS) return false;
  r.passCount = static_cast<i16>(v);
  for (int i = 1; i <= r.passCount; ++i) {
    if (!get(v)) return false;
    r.passMechanism[i] = static_cast<i16>(v);
    if (!get(v)) return false;
    r.passElement[i] = static_cast<i16>(v);
  }
  for (int f = 1; f <= r.faceCount; ++f) {
    LayoutFace& face = r.faces[f];
    if (!get(v) || v < 1 || v > MAX_FACE_POSITIONS) return false;
    face.length = static_cast<i16>(v);
    if (!get(v) || v > MAX_FACE_CORNERS) return false;
    face.cornerCount = static_cast<i16>(v);
    for (int i = 1; i <= face.length; ++i) {
      if (!get(v)) return false;
      face.mechanisms[i] = static_cast<i16>(v);
      if (!get(v)) return false;
      face.elements[i] = static_cast<i16>(v);
    }
    for (int c = 1; c <= face.cornerCount; ++c) {
      int m = 0, a = 0, b = 0, ref = 0;
      if (!get(m) || !get(a) || !get(b) || !get(ref)) return false;
      face.corners[c] = CornerRecord{static_cast<i16>(m), static_cast<i16>(a),
                                     static_cast<i16>(b), static_cast<i16>(ref)};
    }
  }
  return true;
}

}  // namespace

// ---- public -------------------------------------------------------------------------

double cycleKey(OneBasedView<std::int16_t> a, std::int16_t n, std::int16_t base) {
  if (n <= 0) return 0.0;
  OneBased<i16, MAX_ROTATION_ENTRIES * 2> best{}, trial{};
  double bestKey = 0.0;
  bool first = true;
  for (int dir = 0; dir < 2; ++dir)
    for (int r = 0; r < n; ++r) {
      double key = 0.0;
      for (int i = 1; i <= n; ++i) {
        int src = dir == 0 ? (r + i - 1) % n + 1 : ((r - i + 1) % n + n) % n + 1;
        trial[i] = a[src];
        key = key * base + trial[i];
      }
      key *= base;
      if (first || key < bestKey) {
        bestKey = key;
        best = trial;
        first = false;
      }
    }
  for (int i = 1; i <= n; ++i) a[i] = best[i];
  return bestKey;
}

bool rotationAdmitted(OneBasedView<const std::int16_t> mechanisms, std::int16_t n) {
  if (n >= 2)
    for (int i = 1; i <= n; ++i)
      if (mechanisms[i] == mechanisms[i % n + 1]) return false;
  return n <= 4 || reduceCycle(mechanisms, n) == 0;
}

std::int16_t reduceCycle(OneBasedView<const std::int16_t> a, std::int16_t n) {
  if (n < 4) return 0;
  OneBased<i16, MAX_ROTATION_ENTRIES * 2> list{};
  int length = n;
  for (int i = 1; i <= n; ++i) list[i] = a[i];
  for (int pass = 1; pass <= n / 2; ++pass) {
    // Values that occur once go, one at a time from the front.
    int i = 1;
    while (i <= length) {
      int times = 0;
      for (int j = 1; j <= length; ++j) times += list[j] == list[i];
      if (times == 1) {
        for (int j = i; j < length; ++j) list[j] = list[j + 1];
        --length;
      } else {
        ++i;
      }
    }
    // Neighbours that are equal merge; the last goes while it equals the first.
    int kept = 0;
    for (int j = 1; j <= length; ++j)
      if (kept == 0 || list[kept] != list[j]) list[++kept] = list[j];
    length = kept;
    while (length > 1 && list[length] == list[1]) --length;
  }
  return length > 3 ? 1 : 0;
}

PlanarityStop storeLayout(LayoutStore& store, const LayoutRecord& record) {
  std::array<std::uint8_t, RECORD_BYTES> bytes{};
  int n = encodeRecord(record, bytes);
  auto length = static_cast<std::uint32_t>(n);
  int error = 0;
  if (store.usedMain + length <= store.mainBytes) {
    store.xms->store(bytes.data(), store.mainHandle, store.usedMain, length, error);
    store.usedMain += length;
  } else if (store.spareHandle != 0 && store.usedSpare + length <= store.spareBytes) {
    store.xms->store(bytes.data(), store.spareHandle, store.usedSpare, length, error);
    store.usedSpare += length;
  } else {
    return {"74012"};
  }
  if (error != 0) return {"70" + std::to_string(error)};
  ++store.count;
  return {};
}

PlanarityStop readNextLayout(LayoutStore& store, LayoutCursor& cursor, LayoutRecord& record) {
  if (cursor.index >= store.count) return {"67"};
  std::array<std::uint8_t, RECORD_BYTES> bytes{};
  int error = 0;
  std::uint16_t handle = cursor.inSpare ? store.spareHandle : store.mainHandle;
  std::uint32_t used = cursor.inSpare ? store.usedSpare : store.usedMain;
  if (!cursor.inSpare && cursor.offset >= used) {
    cursor.inSpare = true;
    cursor.offset = 0;
    handle = store.spareHandle;
    used = store.usedSpare;
  }
  if (cursor.offset + 2 > used) return {"67"};
  store.xms->fetch(bytes.data(), handle, cursor.offset, 2, error);
  if (error != 0) return {"71" + std::to_string(error)};
  std::uint32_t length = bytes[0] | (static_cast<std::uint32_t>(bytes[1]) << 8);
  if (length < 4 || length > RECORD_BYTES || cursor.offset + length > used) return {"67"};
  store.xms->fetch(bytes.data(), handle, cursor.offset, length, error);
  if (error != 0) return {"71" + std::to_string(error)};
  ++cursor.index;
  if (!decodeRecord(bytes.data(), static_cast<int>(length), record))
    return {"11022 NOMER=" + std::to_string(cursor.index)};
  cursor.offset += length;
  return {};
}

PlanarityStop searchPlanarLayouts(const PlanarityWork& work, LayoutStore& store,
                                  const PlanarityProgress& progress,
                                  SearchStatistics* statistics) {
  store.count = 0;
  store.usedMain = 0;
  store.usedSpare = 0;
  SearchStatistics stats;
  SearchFrame frame;
  PlanarityStop stop = buildFrame(work, frame);
  if (stop.stopped()) return stop;

  OneBased<i16, MAX_SLOTS> counter{}, start{}, limit{};
  std::int32_t total = 1;
  for (i16 p = 1; p <= frame.M; ++p) {
    counter[p] = start[p] = 1;
    limit[p] = frame.variantCount[p];
    total *= frame.variantCount[p];
  }
  int levels = std::min<int>(frame.rotatedCount, MAX_ROTATION_LEVELS);
  ChoiceGraph graph;
  FaceList faces;
  std::int32_t k = 0;
  i16 done = 0;
  do {
    ++k;
    if (progress) progress(k, total);
    ++stats.combinations;
    buildCombination(work, frame, counter, graph);
    const auto baseOrder = graph.order;
    // Rotated elements past the fourth keep their list order; it must be admissible.
    bool fixedOk = true;
    for (int r = levels + 1; r <= frame.rotatedCount; ++r) {
      i16 e = frame.rotated[r];
      if (!orderAdmitted(graph.order[e], graph.orderLength[e])) fixedOk = false;
    }
    if (fixedOk) {
      // Nested walk over the cyclic orders of the rotated elements 1..levels.
      struct LevelState {
        OneBased<i16, MAX_ROTATION_ENTRIES> base{};
        i16 n = 0;
        OneBased<i16, MAX_ROTATION_ENTRIES> code{};
        OneBased<i16, MAX_ROTATION_ENTRIES> sequence{};
        i16 exhausted = 0;
        i16 keyCount = 0;
        OneBased<OrderKey, MAX_LEVEL_KEYS> keys{};
      };
      OneBased<LevelState, MAX_ROTATION_LEVELS> state{};
      OneBased<OneBased<Entry, MAX_ROTATION_ENTRIES>, MAX_ROTATION_LEVELS> listed{};
      auto startLevel = [&](int r) {
        LevelState& ls = state[r];
        i16 e = frame.rotated[r];
        ls.n = graph.orderLength[e];
        for (int i = 1; i <= ls.n; ++i) listed[r][i] = baseOrder[e][i];
        for (auto& c : ls.code) c = 1;
        ls.exhausted = 0;
        ls.keyCount = 0;
      };
      int level = 1;
      if (levels > 0) startLevel(1);
      bool full = levels == 0;
      while (true) {
        if (full) {
          ++stats.rotationChoices;
          if (buildPieces(work, graph)) {
            stop = collectFaces(graph, faces);
            if (stop.stopped()) return stop;
            stats.facesFound += faces.count;
            stop = findLayouts(work, graph, faces, store);
            if (stop.stopped()) return stop;
          }
          full = false;
          if (levels == 0) break;
          level = levels;
          continue;
        }
        LevelState& ls = state[level];
        if (ls.exhausted) {
          --level;
          if (level == 0) break;
          continue;
        }
        i16 e = frame.rotated[level];
        if (ls.n <= 1) {
          ls.exhausted = 1;
        } else {
          i16 levelDone = 0;
          nextCyclicOrder(ls.sequence, ls.code, ls.n, levelDone);
          ls.exhausted = levelDone;
          OneBased<Entry, MAX_ROTATION_ENTRIES> order{};
          for (int i = 1; i <= ls.n; ++i) order[i] = listed[level][ls.sequence[i]];
          if (!orderAdmitted(order, ls.n)) continue;
          OrderKey key = orderKey(graph, e, order, ls.n);
          bool known = false;
          for (int i = 1; i <= ls.keyCount && !known; ++i) known = ls.keys[i] == key;
          if (known) continue;
          if (ls.keyCount == MAX_LEVEL_KEYS) return {levelCode(level)};
          ls.keys[++ls.keyCount] = key;
          for (int i = 1; i <= ls.n; ++i) graph.order[e][i] = order[i];
        }
        if (level == levels) {
          full = true;
        } else {
          ++level;
          startLevel(level);
        }
      }
    }
    nextTuple(frame.M, counter, start, limit, done);
  } while (done == 0);
  if (statistics) *statistics = stats;
  return {};
}

}  // namespace planarity
