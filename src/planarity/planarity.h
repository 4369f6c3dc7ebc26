// Planarity of a kinematic scheme: can the scheme graph (one vertex per mechanism, one
// per element, an edge per member) be drawn in the plane with O, X and every braked
// link on the outer side, and in how many ways?
//
// What flows through here: the study menu (or vesk --planarity) hands over the
// topology and the listed control-element letters; analysePlanarity brings the member
// table into a canonical numbering, refuses schemes outside the method's limits and
// serial connections, lets searchPlanarLayouts store every plane layout in the two
// planarity work blocks of extended memory, and lets countLayoutSolutions count the
// (layout, outer face) pairs, coaxial first. The outcome is a PlanarityResult: the
// verdict, the count, the stop code if a fixed table overflowed, and the text lines of
// the window that shows it. Drawing is elsewhere (planarity_windows.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/sequences.h"
#include "scheme/scheme_model.h"

namespace platform {
class ExtendedMemory;
}

namespace planarity {

inline constexpr int MAX_PLANARITY_MECHANISMS = 6;
inline constexpr int MAX_FACES = 5;            // faces of one layout
inline constexpr int MAX_FACE_POSITIONS = 10;  // mechanisms around one face
inline constexpr int MAX_FACE_CORNERS = 30;    // corner records of one face
inline constexpr int MAX_PASS_PAIRS = 4;       // pass-through pairs of one layout
inline constexpr int MAX_MECHANISM_VARIANTS = 7;         // member rotations of one mechanism
inline constexpr int MAX_ROTATION_LEVELS = 4;  // rotated elements with enumerated orders
inline constexpr int MAX_LEVEL_KEYS = 18;      // distinct orders per level
inline constexpr int MAX_FACE_LIST = 33;       // candidate faces of one rotation choice
inline constexpr int MAX_ROTATION_ENTRIES = 12;

// Sizes of the two work blocks the shell reserves at start-up.
inline constexpr int PLANARITY_MAIN_BLOCK_KB = 74;
inline constexpr int PLANARITY_SPARE_BLOCK_KB = 12;

// Variant codes of countLayoutSolutions.
inline constexpr std::int16_t VARIANT_NONCOAXIAL = 1;
inline constexpr std::int16_t VARIANT_COAXIAL = 2;

// The working lists of one planarity run, all in the canonical numbering once
// preparePlanarity has run.
struct PlanarityWork {
  std::int16_t mechanismCount = 0;  // M
  std::int16_t elementCount = 0;    // N
  std::int16_t dof = 0;
  OneBased<OneBased<std::int16_t, 3>, scheme::MAX_SLOTS> members{};  // sorted triples
  OneBased<std::int16_t, scheme::MAX_SLOTS> groupSize{};
  OneBased<std::int16_t, scheme::MAX_ELEMENTS> elementDegree{};
  OneBased<std::int16_t, scheme::MAX_ELEMENTS> elementWeight{};
  std::int16_t lastSharedElement = 0;
  OneBased<std::int16_t, scheme::MAX_SLOTS> thirdMemberPosition{};
  OneBased<std::int16_t, scheme::MAX_ELEMENTS> elementClasses{};
  std::int16_t classCount = 0;
  OneBased<std::int16_t, scheme::MAX_ELEMENTS> requiredOuterElements{};
  std::int16_t requiredCount = 0;  // NA
  OneBased<std::int16_t, scheme::MAX_SLOTS> clutchElementList{};
  std::int16_t clutchElementCount = 0;
  // First numbering then canonical numbering: newNumber(old element number).
  OneBased<std::int16_t, scheme::MAX_ELEMENTS> firstNumber{};
  OneBased<std::int16_t, scheme::MAX_ELEMENTS> canonicalNumber{};
};

// The layout store: records one after another in the main planarity block, continued
// in the spare block, each preceded by its byte length.
struct LayoutStore {
  platform::ExtendedMemory* xms = nullptr;
  std::uint16_t mainHandle = 0;
  std::uint16_t spareHandle = 0;
  std::uint32_t mainBytes = PLANARITY_MAIN_BLOCK_KB * 1024u;
  std::uint32_t spareBytes = PLANARITY_SPARE_BLOCK_KB * 1024u;
  std::int16_t count = 0;
  std::uint32_t usedMain = 0;
  std::uint32_t usedSpare = 0;
};

// Allocates in `xms` the two blocks of the layout store, as the program reserves them
// at start-up, and points `store` at them; 0, or the extended memory's error code.
int reserveLayoutStore(platform::ExtendedMemory& xms, LayoutStore& store);

// One corner of a face: the mechanism passed, the elements on the side the face comes
// from and on the side it goes on to, and the reference member (see layout_search.cpp).
struct CornerRecord {
  std::int16_t mechanism = 0;
  std::int16_t firstSide = 0;
  std::int16_t secondSide = 0;
  std::int16_t referenceMember = 0;
};

struct LayoutFace {
  std::int16_t length = 0;  // positions: a mechanism and the element that follows it
  OneBased<std::int16_t, MAX_FACE_POSITIONS> mechanisms{};
  OneBased<std::int16_t, MAX_FACE_POSITIONS> elements{};
  std::int16_t cornerCount = 0;
  OneBased<CornerRecord, MAX_FACE_CORNERS> corners{};
};

struct LayoutRecord {
  std::int16_t faceCount = 0;
  OneBased<LayoutFace, MAX_FACES> faces{};  // shortest first: face faceCount is a longest
  std::int16_t passCount = 0;
  OneBased<std::int16_t, MAX_PASS_PAIRS> passMechanism{};
  OneBased<std::int16_t, MAX_PASS_PAIRS> passElement{};
};

// A stop of the search or the count: a fixed table overflowed, the store's data
// contradicted itself, or an extended-memory transfer failed. The code is the text the
// message window shows; empty means no stop.
struct PlanarityStop {
  std::string code;
  bool stopped() const { return !code.empty(); }
};

// What the progress bar needs: combination k of total is about to be worked on.
using PlanarityProgress = std::function<void(std::int32_t k, std::int32_t total)>;

// ---- the search (layout_search.cpp) ------------------------------------------------

// Key of the unoriented cycle a(1..n): a1*b^n + a2*b^(n-1) + ... + an*b, minimised over
// the n rotations of the list and of its reverse; the list is left in the minimising
// rotation. Base 10 is exact while every entry is a single digit; callers whose entries
// can exceed 9 pass a wider base.
double cycleKey(OneBasedView<std::int16_t> a, std::int16_t n, std::int16_t base = 10);

// 1 when the cyclic list a(1..n) keeps more than 3 entries after repeated removal of
// values that occur once and merging of neighbouring equal entries; 0 otherwise and at
// once for n < 4. The list itself is not changed.
std::int16_t reduceCycle(OneBasedView<const std::int16_t> a, std::int16_t n);

// The drop rules of an element order (its mechanisms in cyclic order): false when a
// mechanism stands beside itself, or when more than 4 places reduce to an interleaved
// pattern (reduceCycle).
bool rotationAdmitted(OneBasedView<const std::int16_t> mechanisms, std::int16_t n);

struct SearchStatistics {
  std::int32_t combinations = 0;
  std::int32_t rotationChoices = 0;
  std::int32_t facesFound = 0;
};

// Fills the store with every plane layout of the scheme graph in work (canonical
// numbering). The store's handles must name the two planarity blocks.
PlanarityStop searchPlanarLayouts(const PlanarityWork& work, LayoutStore& store,
                                  const PlanarityProgress& progress = {},
                                  SearchStatistics* statistics = nullptr);

// Reads the store back in store order: start with a fresh cursor, call until it has
// read store.count records.
struct LayoutCursor {
  std::int16_t index = 0;  // records read so far
  bool inSpare = false;
  std::uint32_t offset = 0;
};
PlanarityStop readNextLayout(LayoutStore& store, LayoutCursor& cursor, LayoutRecord& record);

// Appends one record to the store (used by the search; tests build stores with it).
PlanarityStop storeLayout(LayoutStore& store, const LayoutRecord& record);

// ---- the count (solution_count.cpp) -------------------------------------------------

// First position after s (wrapping, at most n - 1 places) holding v; 0 when none.
std::int16_t findInCycle(OneBasedView<const std::int16_t> list, std::int16_t n, std::int16_t s,
                         std::int16_t v);

// True when every required(1..requiredCount) occurs in list(1..n).
bool containsAll(OneBasedView<const std::int16_t> required, std::int16_t requiredCount,
                 OneBasedView<const std::int16_t> list, std::int16_t n);

// The boundary list of one face as the count reads it (clutch corners left out).
std::int16_t faceBoundary(const PlanarityWork& work, const LayoutFace& face,
                          OneBased<std::int16_t, MAX_FACE_CORNERS * 2>& list);

// Number of (layout, outer face) pairs that pass the test of `variant` and of every
// higher code up to the coaxial one.
PlanarityStop countLayoutSolutions(const PlanarityWork& work, LayoutStore& store,
                                   std::int16_t variant, std::int16_t& count);

// ---- the driver (planarity_driver.cpp) ----------------------------------------------

enum class PlanarityVerdict : std::int16_t {
  TooLarge,     // beyond the limits of the method; no search
  Serial,       // a serial connection of simpler parts; no search
  Coaxial,      // planar with coaxial input and output
  NonCoaxial,   // planar only with non-coaxial input and output
  NonPlanar,
  Stopped,      // a fixed table overflowed or the store failed: stopCode says which
};

// One line of a planarity window: code-page-866 text at a text column and row.
struct WindowText {
  std::int16_t column = 0;
  std::int16_t row = 0;
  std::uint8_t colour = 0;
  std::string text;
};

struct PlanarityWindow {
  std::uint8_t fillColour = 15;
  std::vector<WindowText> lines;
};

struct PlanarityResult {
  PlanarityVerdict verdict = PlanarityVerdict::NonPlanar;
  std::int16_t count = 0;
  std::string stopCode;
  PlanarityWindow window;  // the window that shows the outcome
  std::int16_t layoutCount = 0;
};

// Number of mechanisms containing each element of the member table (group size 3).
void computeElementDegree(const PlanarityWork& work,
                          OneBased<std::int16_t, scheme::MAX_ELEMENTS>& degree);
// Per element: sum over its mechanisms of the degrees of their other two members.
void computeElementWeight(const PlanarityWork& work,
                          const OneBased<std::int16_t, scheme::MAX_ELEMENTS>& degree,
                          OneBased<std::int16_t, scheme::MAX_ELEMENTS>& weight);

// 1 when the mechanisms fall apart once the members above lastShared and the member d
// are taken out, else 0.
std::int16_t isSerialConnection(const OneBased<OneBased<std::int16_t, 3>, scheme::MAX_SLOTS>& members,
                                std::int16_t mechanismCount,
                                const OneBased<std::int16_t, scheme::MAX_SLOTS>& groupSize,
                                std::int16_t lastShared, std::int16_t d);

// Steps 1 to 9 of the driver: limits, numberings, serial test. Fills work; returns the
// verdict TooLarge or Serial when the run ends there, else NonPlanar (go on). The
// topology's member table is left canonical: the caller restores it.
PlanarityVerdict preparePlanarity(scheme::SchemeTopology& topology, const std::string& listedLetters,
                                  PlanarityWork& work);

// Hooks by which the interactive driver shows the progress window while the search
// runs; both may be empty.
struct PlanarityObserver {
  std::function<void()> searchStarts;
  PlanarityProgress progress;
  std::function<void()> searchEnds;
};

// The whole analysis without a screen. listedLetters are code-page-866 letters of the
// listed brakes and clutches. mechanismElements of the topology is the same on return
// as on entry, whichever way the run ends.
PlanarityResult analysePlanarity(scheme::SchemeTopology& topology, const std::string& listedLetters,
                                 LayoutStore& store, const PlanarityObserver& observer = {});

// The window's lines as UTF-8 text, the count written over its asterisks, trailing
// blanks dropped.
std::vector<std::string> planarityWindowText(const PlanarityWindow& window);

}  // namespace planarity
