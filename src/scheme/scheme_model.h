// The one kinematic scheme the program works on, as entered (SchemeEntry) and as
// derived by the scheme check (SchemeTopology). Every subsystem reads these records
// directly; the analysis, mode, planarity and synthesis code reads only the topology.
//
// Integers are 16-bit, reals single precision, letters code-page-866 bytes, arrays
// 1-based, text fields fixed-length and blank-padded.
#pragma once

#include <cstdint>

#include "common/one_based.h"

namespace scheme {

inline constexpr int MAX_SLOTS = 8;
inline constexpr int MAX_ELEMENTS = 13;
inline constexpr int ELEMENT_LETTER_PLACES = 14;
inline constexpr int LINK_LETTER_PLACES = 24;
inline constexpr int TITLE_LENGTH = 56;

inline constexpr char InputLink = 'O';   // Latin capital O: the driving link
inline constexpr char OutputLink = 'X';  // Latin capital X: the driven link
inline constexpr char BLANK = ' ';

// A two-character member name: a link letter and a blank, or "C" and a clutch letter.
struct MemberName {
  char first = BLANK;
  char second = BLANK;
  friend constexpr bool operator==(const MemberName&, const MemberName&) = default;
};

struct SchemeEntry {
  OneBased<OneBased<MemberName, 3>, MAX_SLOTS> slotLinkNames{};
  OneBased<float, MAX_SLOTS> parameterK{};
  OneBased<float, MAX_SLOTS> efficiency{};
  OneBased<char, MAX_SLOTS> mechanismNames{};
  std::int16_t slotCount = MAX_SLOTS;
  std::int16_t minDof = 2;
  std::int16_t maxDof = 5;
  std::int16_t entryByTeeth = 0;
  OneBased<std::int16_t, MAX_SLOTS> teethZ1{};
  OneBased<std::int16_t, MAX_SLOTS> teethZ2{};
  OneBased<char, MAX_SLOTS> gridFirstLink{};
  OneBased<char, MAX_SLOTS> gridSecondLink{};
  OneBased<char, MAX_SLOTS> gridCarrier{};
  OneBased<char, MAX_SLOTS> gridClutch{};
  OneBased<char, TITLE_LENGTH> title{};
};

struct SchemeTopology {
  OneBased<std::int16_t, MAX_SLOTS> mechanismSlots{};
  std::int16_t mechanismCount = 0;
  std::int16_t planetaryCount = 0;
  OneBased<std::int16_t, MAX_SLOTS> planetaryMechanisms{};
  std::int16_t clutchCount = 0;
  OneBased<char, MAX_SLOTS> clutchLetters{};
  std::int16_t linkCount = 0;
  OneBased<char, LINK_LETTER_PLACES> linkLetters{};
  std::int16_t elementCount = 0;
  OneBased<char, ELEMENT_LETTER_PLACES> elementLetters{};
  OneBased<OneBased<std::int16_t, 3>, MAX_SLOTS> mechanismElements{};
  std::int16_t dof = 0;
  std::int16_t memberCount = 0;
  std::int16_t engagedPerMode = 0;
  OneBased<float, MAX_SLOTS> mechanismK{};
  OneBased<float, MAX_SLOTS> mechanismEfficiency{};
  OneBased<char, MAX_SLOTS> mechanismNamesCopy{};
};

// Both records at their initial values: empty grid, names "xyzkmpst", title
// "расчет Без имени" padded with blanks.
SchemeEntry initialSchemeEntry();
SchemeTopology initialSchemeTopology();

// Position of `letter` in elementLetters (1..elementCount), or elementCount + 1.
std::int16_t findElement(const SchemeTopology& topology, char letter);

// Derives the topology from the grid (steps 1 to 6 of the derivation).
void buildTopology(SchemeEntry& entry, SchemeTopology& topology);

// Step 7, the hand-over to the study: member element numbers, k and efficiency in
// mechanism order.
void handOverToStudy(const SchemeEntry& entry, SchemeTopology& topology);

// After a scheme file has been read: k put back per planetary mechanism and, with teeth
// entry, recomputed from the tooth numbers.
void restoreParameters(SchemeEntry& entry, const SchemeTopology& topology);

// The one-letter name of mechanism p: the name of the slot it stands in, so that reports
// and formulas call a mechanism what the scheme grid calls it, also when slots in front
// of it are empty.
inline char mechanismName(const SchemeTopology& topology, int p) {
  const int slot = topology.mechanismSlots[p];
  return topology.mechanismNamesCopy[slot >= 1 && slot <= MAX_SLOTS ? slot : p];
}

// The first two slots (first < second) whose mechanism names are the same character, or
// {0, 0}: reports and result documents key their figures by these names, so a
// current-scheme file with a repeated one cannot be studied. The screens never make one.
struct RepeatedName {
  int first = 0, second = 0;
};
RepeatedName repeatedMechanismName(const SchemeEntry& entry);

}  // namespace scheme
