// The derivation of SchemeTopology from the entry grid, the element look-up every
// study part uses, and the putting back of k after a scheme file has been read.
//
// The order of the steps fixes the numbering: mechanisms in slot order, links in order
// of first appearance, "O" and "X" first among the elements and the clutches last. The
// working link list and the element list stop growing at their capacities (24 and 14);
// a scheme that would need more is turned down by the degrees-of-freedom check.
#include "scheme/scheme_model.h"

#include <cstddef>
#include <string_view>

#include "common/cp866.h"

namespace scheme {

using namespace cp866::literals;

namespace {

bool isBlank(char c) { return c == BLANK; }

// A slot's count of distinct non-blank letters among its four cells.
int distinctLetters(const SchemeEntry& entry, int s) {
  const char cells[4] = {entry.gridFirstLink[s], entry.gridCarrier[s], entry.gridSecondLink[s],
                         entry.gridClutch[s]};
  int count = 0;
  for (int i = 0; i < 4; ++i) {
    if (isBlank(cells[i])) continue;
    bool seen = false;
    for (int j = 0; j < i; ++j) seen = seen || cells[j] == cells[i];
    if (!seen) ++count;
  }
  return count;
}

// A clutch name is "C" followed by a non-blank letter.
bool isClutchName(const MemberName& name) { return name.first == 'C' && !isBlank(name.second); }

int slotLimit(const SchemeEntry& entry) {
  return entry.slotCount < 0 ? 0 : entry.slotCount > MAX_SLOTS ? MAX_SLOTS : entry.slotCount;
}

}  // namespace

SchemeEntry initialSchemeEntry() {
  SchemeEntry entry;
  for (auto& names : entry.slotLinkNames) names.fill(MemberName{});
  entry.parameterK.fill(0.0f);
  entry.efficiency.fill(0.0f);
  constexpr std::string_view names = "xyzkmpst";
  for (int s = 1; s <= MAX_SLOTS; ++s) entry.mechanismNames[s] = names[static_cast<std::size_t>(s - 1)];
  entry.slotCount = MAX_SLOTS;
  entry.minDof = 2;
  entry.maxDof = 5;
  entry.entryByTeeth = 0;
  entry.teethZ1.fill(0);
  entry.teethZ2.fill(0);
  entry.gridFirstLink.fill(BLANK);
  entry.gridSecondLink.fill(BLANK);
  entry.gridCarrier.fill(BLANK);
  entry.gridClutch.fill(BLANK);
  entry.title.fill(BLANK);
  constexpr std::string_view title = "расчет Без имени"_cp;
  for (std::size_t i = 0; i < title.size(); ++i) entry.title[static_cast<long>(i) + 1] = title[i];
  return entry;
}

SchemeTopology initialSchemeTopology() {
  SchemeTopology topology;
  topology.clutchLetters.fill(BLANK);
  topology.linkLetters.fill(BLANK);
  topology.elementLetters.fill(BLANK);
  topology.mechanismNamesCopy = initialSchemeEntry().mechanismNames;
  return topology;
}

std::int16_t findElement(const SchemeTopology& topology, char letter) {
  // The list holds at most 14 letters even when the counts claim more.
  const int searched = topology.elementCount < 0 ? 0
                       : topology.elementCount > ELEMENT_LETTER_PLACES ? ELEMENT_LETTER_PLACES
                                                                       : topology.elementCount;
  for (int e = 1; e <= searched; ++e)
    if (topology.elementLetters[e] == letter) return static_cast<std::int16_t>(e);
  return static_cast<std::int16_t>(topology.elementCount + 1);
}

namespace {

using LinkLetterList = OneBased<char, LINK_LETTER_PLACES>;

// The complete slots (three letters), in slot order, are the mechanisms.
void countMechanisms(const SchemeEntry& entry, int slots, SchemeTopology& topology) {
  topology.mechanismSlots.fill(0);
  topology.mechanismCount = 0;
  for (int s = 1; s <= slots; ++s) {
    if (distinctLetters(entry, s) != 3) continue;
    ++topology.mechanismCount;
    topology.mechanismSlots[topology.mechanismCount] = static_cast<std::int16_t>(s);
  }
}

// The planetary mechanisms and the clutch letters; returns the link letters of every
// mechanism in order, repeats included, and their count in `workingCount`.
LinkLetterList separatePlanetaryAndClutches(const SchemeEntry& entry, SchemeTopology& topology, int& workingCount) {
  topology.planetaryCount = 0;
  topology.planetaryMechanisms.fill(0);
  topology.clutchCount = 0;
  topology.clutchLetters.fill(BLANK);
  LinkLetterList working{};
  workingCount = 0;
  auto work = [&](char c) {
    if (workingCount < LINK_LETTER_PLACES) working[++workingCount] = c;
  };
  for (int p = 1; p <= topology.mechanismCount; ++p) {
    const int s = topology.mechanismSlots[p];
    if (isBlank(entry.gridClutch[s])) {
      ++topology.planetaryCount;
      topology.planetaryMechanisms[topology.planetaryCount] = static_cast<std::int16_t>(p);
      work(entry.gridFirstLink[s]);
      work(entry.gridSecondLink[s]);
      work(entry.gridCarrier[s]);
    } else {
      ++topology.clutchCount;
      topology.clutchLetters[topology.clutchCount] = entry.gridClutch[s];
      work(entry.gridSecondLink[s]);
      work(entry.gridCarrier[s]);
    }
  }
  return working;
}

// The link letters: the first occurrence of each.
void keepFirstOccurrences(const LinkLetterList& working, int workingCount, SchemeTopology& topology) {
  topology.linkLetters.fill(BLANK);
  topology.linkCount = 0;
  for (int i = 1; i <= workingCount; ++i) {
    bool seen = false;
    for (int j = 1; j <= topology.linkCount; ++j) seen = seen || topology.linkLetters[j] == working[i];
    if (!seen) topology.linkLetters[++topology.linkCount] = working[i];
  }
}

// The element list (input, output, the other links, the clutches) and the counts that
// follow from it.
void listElements(SchemeTopology& topology) {
  topology.elementLetters.fill(BLANK);
  topology.elementLetters[1] = InputLink;
  topology.elementLetters[2] = OutputLink;
  int placed = 2;
  auto place = [&](char c) {
    if (placed < ELEMENT_LETTER_PLACES) topology.elementLetters[++placed] = c;
  };
  for (int i = 1; i <= topology.linkCount; ++i)
    if (topology.linkLetters[i] != OutputLink && topology.linkLetters[i] != InputLink)
      place(topology.linkLetters[i]);
  for (int c = 1; c <= topology.clutchCount; ++c) place(topology.clutchLetters[c]);
  topology.elementCount = static_cast<std::int16_t>(topology.linkCount + topology.clutchCount);
  topology.dof = static_cast<std::int16_t>(topology.elementCount - topology.mechanismCount);
  topology.engagedPerMode = static_cast<std::int16_t>(topology.dof - 1);
  topology.memberCount = static_cast<std::int16_t>(3 * topology.mechanismCount);
}

// The stored form of the grid: the member names of every mechanism's slot.
void storeSlotLinkNames(SchemeEntry& entry, const SchemeTopology& topology) {
  for (auto& names : entry.slotLinkNames) names.fill(MemberName{});
  for (int p = 1; p <= topology.mechanismCount; ++p) {
    const int s = topology.mechanismSlots[p];
    auto& names = entry.slotLinkNames[s];
    if (isBlank(entry.gridClutch[s])) {
      names[1] = {entry.gridFirstLink[s], BLANK};
      names[2] = {entry.gridSecondLink[s], BLANK};
      names[3] = {entry.gridCarrier[s], BLANK};
    } else {
      names[1] = {entry.gridCarrier[s], BLANK};
      names[2] = {entry.gridSecondLink[s], BLANK};
      names[3] = {'C', entry.gridClutch[s]};
    }
  }
}

// No II link: no parameter; a clutch is a mechanism with k = 1.
void normaliseParameters(SchemeEntry& entry, int slots) {
  for (int s = 1; s <= slots; ++s) {
    if (isBlank(entry.gridSecondLink[s])) entry.parameterK[s] = 0.0f;
    if (!isBlank(entry.gridClutch[s])) entry.parameterK[s] = 1.0f;
  }
}

}  // namespace

void buildTopology(SchemeEntry& entry, SchemeTopology& topology) {
  const int slots = slotLimit(entry);
  countMechanisms(entry, slots, topology);
  int workingCount = 0;
  const LinkLetterList working = separatePlanetaryAndClutches(entry, topology, workingCount);
  keepFirstOccurrences(working, workingCount, topology);
  listElements(topology);
  storeSlotLinkNames(entry, topology);
  normaliseParameters(entry, slots);
}

void handOverToStudy(const SchemeEntry& entry, SchemeTopology& topology) {
  topology.mechanismK.fill(0.0f);
  topology.mechanismEfficiency.fill(0.0f);
  const int count = topology.mechanismCount < 0 ? 0
                    : topology.mechanismCount > MAX_SLOTS ? MAX_SLOTS
                                                          : topology.mechanismCount;
  for (int p = 1; p <= count; ++p) {
    const int s = topology.mechanismSlots[p];
    if (s < 1 || s > MAX_SLOTS) continue;
    const auto& names = entry.slotLinkNames[s];
    auto& members = topology.mechanismElements[p];
    members[1] = findElement(topology, names[1].first);
    members[2] = findElement(topology, names[2].first);
    members[3] = isClutchName(names[3]) ? findElement(topology, names[3].second)
                                        : findElement(topology, names[3].first);
    topology.mechanismK[p] = entry.parameterK[s];
    topology.mechanismEfficiency[p] = entry.efficiency[s];
  }
}

void restoreParameters(SchemeEntry& entry, const SchemeTopology& topology) {
  const auto copied = entry.parameterK;
  entry.parameterK.fill(0.0f);
  // The counts and numbers come from a file: whatever lies outside the lists is absent.
  const int planetary = topology.planetaryCount < 0 ? 0
                        : topology.planetaryCount > MAX_SLOTS ? MAX_SLOTS
                                                              : topology.planetaryCount;
  for (int j = 1; j <= planetary; ++j) {
    const int p = topology.planetaryMechanisms[j];
    if (p < 1 || p > MAX_SLOTS) continue;
    const int s = topology.mechanismSlots[p];
    if (s < 1 || s > MAX_SLOTS) continue;
    entry.parameterK[s] = copied[s];
  }
  if (entry.entryByTeeth == 1) {
    for (int s = 1; s <= MAX_SLOTS; ++s)
      if (entry.teethZ1[s] != 0)
        entry.parameterK[s] = static_cast<float>(entry.teethZ2[s]) / static_cast<float>(entry.teethZ1[s]);
  }
}

RepeatedName repeatedMechanismName(const SchemeEntry& entry) {
  for (int b = 2; b <= MAX_SLOTS; ++b)
    for (int a = 1; a < b; ++a)
      if (entry.mechanismNames[a] == entry.mechanismNames[b]) return {a, b};
  return {};
}

}  // namespace scheme
