// The ten scheme checks, the efficiency replacement and the normalisation. Letters
// are compared as bytes; thresholds are single-precision values.
#include "scheme/check_scheme.h"

#include <cmath>
#include <string_view>
#include <utility>

#include "common/cp866.h"
#include "common/numfmt.h"
#include "common/sequences.h"

using namespace cp866::literals;

namespace {

bool isBlank(char c) { return c == BLANK; }

// The template with its "*" places filled from `fill`, in order.
std::string filled(std::string_view line, std::string_view fill) {
  std::string out(line);
  std::size_t next = 0;
  for (char& c : out) {
    if (c == '*' && next < fill.size()) c = fill[next++];
  }
  return out;
}

int slotLimit(const SchemeEntry& entry) {
  return entry.slotCount < 0 ? 0 : entry.slotCount > MAX_SLOTS ? MAX_SLOTS : entry.slotCount;
}

// The sorted letter triple of the mechanism in slot s.
OneBased<char, 3> letterTriple(const SchemeEntry& entry, int s) {
  OneBased<char, 3> triple{};
  triple[1] = isBlank(entry.gridClutch[s]) ? entry.gridFirstLink[s] : entry.gridClutch[s];
  triple[2] = entry.gridCarrier[s];
  triple[3] = entry.gridSecondLink[s];
  sortCharacters(triple, 3);
  return triple;
}

SchemeCheckResult fault(std::int16_t code, std::string line1, std::string line2) {
  SchemeCheckResult r;
  r.faultCode = code;
  r.line1 = std::move(line1);
  r.line2 = std::move(line2);
  return r;
}

}  // namespace

SchemeCheckResult evaluateScheme(SchemeEntry& entry, SchemeTopology& topology) {
  const int slots = slotLimit(entry);
  auto nameOfSlot = [&](int s) { return entry.mechanismNames[s]; };

  // 1. Three distinct letters or none in every slot.
  topology.mechanismSlots.fill(0);
  topology.mechanismCount = 0;
  for (int s = 1; s <= slots; ++s) {
    OneBased<char, 4> cells{};
    cells[1] = entry.gridFirstLink[s];
    cells[2] = entry.gridCarrier[s];
    cells[3] = entry.gridSecondLink[s];
    cells[4] = entry.gridClutch[s];
    std::int16_t distinct = 4;
    removeDuplicateCharacters(cells, distinct);
    int letters = 0;
    for (int i = 1; i <= distinct; ++i)
      if (!isBlank(cells[i])) ++letters;
    if (letters == 3) {
      topology.mechanismSlots[++topology.mechanismCount] = static_cast<std::int16_t>(s);
    } else if (letters != 0) {
      const char count[1] = {static_cast<char>('0' + letters)};
      return fault(FAULT_LETTER_COUNT, filled(" Число звеньев механизма *   "_cp, {&entry.mechanismNames[s], 1}),
                   filled(" равно *, а не трём.         "_cp, {count, 1}));
    }
  }

  // 2. A clutch couples its carrier-row and II-link-row links.
  for (int s = 1; s <= slots; ++s) {
    if (isBlank(entry.gridClutch[s])) continue;
    if (isBlank(entry.gridCarrier[s]) || isBlank(entry.gridSecondLink[s]))
      return fault(FAULT_CLUTCH_LINKS, std::string("Неверно введены звенья муфты "_cp),
                   filled("как механизма с именем *.    "_cp, {&entry.mechanismNames[s], 1}));
  }

  const int count = topology.mechanismCount;
  auto slotOf = [&](int p) { return static_cast<int>(topology.mechanismSlots[p]); };
  auto isClutch = [&](int p) { return !isBlank(entry.gridClutch[slotOf(p)]); };

  // 3. No two mechanisms on the same three letters.
  for (int p = 1; p <= count; ++p) {
    for (int q = p + 1; q <= count; ++q) {
      if (letterTriple(entry, slotOf(p)) == letterTriple(entry, slotOf(q))) {
        const char names[2] = {nameOfSlot(slotOf(p)), nameOfSlot(slotOf(q))};
        return fault(FAULT_EQUAL_MECHANISMS, std::string("Введены одинаковые звенья в  "_cp),
                     filled("механизмах * и *.            "_cp, {names, 2}));
      }
    }
  }

  // 4. No two clutches on the same pair of links.
  for (int p = 1; p <= count; ++p) {
    if (!isClutch(p)) continue;
    for (int q = p + 1; q <= count; ++q) {
      if (!isClutch(q)) continue;
      OneBased<char, 4> links{};
      links[1] = entry.gridCarrier[slotOf(p)];
      links[2] = entry.gridSecondLink[slotOf(p)];
      links[3] = entry.gridCarrier[slotOf(q)];
      links[4] = entry.gridSecondLink[slotOf(q)];
      std::int16_t distinct = 4;
      removeDuplicateCharacters(links, distinct);
      if (distinct <= 2) {
        const char nameP = nameOfSlot(slotOf(p));
        const char nameQ = nameOfSlot(slotOf(q));
        return fault(FAULT_CLUTCHES_ON_SAME_LINKS, filled("Механизмы муфт с именами * и "_cp, {&nameP, 1}),
                     filled("* блокируют одинаковые звенья"_cp, {&nameQ, 1}));
      }
    }
  }

  // 5. Every clutch letter names one clutch.
  for (int p = 1; p <= count; ++p) {
    if (!isClutch(p)) continue;
    for (int q = p + 1; q <= count; ++q) {
      if (!isClutch(q) || entry.gridClutch[slotOf(p)] != entry.gridClutch[slotOf(q)]) continue;
      const char names[2] = {nameOfSlot(slotOf(p)), nameOfSlot(slotOf(q))};
      return fault(FAULT_REPEATED_CLUTCH, filled("Муфта C* блокирует звенья    "_cp, {&entry.gridClutch[slotOf(p)], 1}),
                   filled("механизмов с именем * и *.   "_cp, {names, 2}));
    }
  }

  // 6. Letter and element lists. Derived on a copy: after a fault the entry must stay
  // exactly as the user left it.
  {
    SchemeEntry scratch = entry;
    buildTopology(scratch, topology);
  }

  // 7. A clutch letter is not a link letter.
  for (int c = 1; c <= topology.clutchCount; ++c) {
    for (int l = 1; l <= topology.linkCount; ++l) {
      if (topology.clutchLetters[c] == topology.linkLetters[l])
        return fault(FAULT_CLUTCH_IS_LINK,
                     filled("Имя муфты C* повторяется как "_cp, {&topology.clutchLetters[c], 1}),
                     std::string("имя звена планетарного механизма"_cp));
    }
  }

  // 8. Input and output links present.
  bool hasInput = false;
  bool hasOutput = false;
  for (int l = 1; l <= topology.linkCount; ++l) {
    hasInput = hasInput || topology.linkLetters[l] == InputLink;
    hasOutput = hasOutput || topology.linkLetters[l] == OutputLink;
  }
  if (!hasInput || !hasOutput)
    return fault(FAULT_INPUT_OUTPUT, hasInput ? std::string() : std::string("Отсутствует ведущее звено O. "_cp),
                 hasOutput ? std::string() : std::string("Отсутствует ведомое звено X. "_cp));

  // 9. Degrees of freedom.
  if (topology.dof < entry.minDof || topology.dof > entry.maxDof)
    return fault(FAULT_DEGREES_OF_FREEDOM, filled("Число степеней свободы  **   "_cp, numfmt::formatInt(topology.dof, 2)),
                 std::string(topology.dof < entry.minDof ? "меньше минимального числа 2. "_cp
                                                         : "больше максимального числа 5."_cp));

  // 10. A planetary mechanism's k is neither 1 nor 0 (within 0.01).
  for (int p = 1; p <= count; ++p) {
    if (isClutch(p)) continue;
    const float k = entry.parameterK[slotOf(p)];
    if (std::fabs(k - 1.0f) < 0.01f || std::fabs(k) < 0.01f) {
      const char name = nameOfSlot(slotOf(p));
      return fault(FAULT_PARAMETER, filled("Параметр  *  отличается  от  "_cp, {&name, 1}),
                   std::string("1.0 или 0.0 менее, чем на 0.01"_cp));
    }
  }

  // 11. Efficiencies out of range get the usual value for the sign of k.
  SchemeCheckResult result;
  for (int p = 1; p <= count; ++p) {
    if (isClutch(p)) continue;
    const int s = slotOf(p);
    const float e = entry.efficiency[s];
    if (e < 0.01f || e > 1.0f) {
      entry.efficiency[s] = entry.parameterK[s] > 0.0f ? DEFAULT_EFFICIENCY_POSITIVE_K
                                                       : DEFAULT_EFFICIENCY_NEGATIVE_K;
      EfficiencyReplacement& r = result.replacements[++result.replacementCount];
      r.slot = static_cast<std::int16_t>(s);
      r.newEfficiency = entry.efficiency[s];
      r.line1 = filled("Внутренний КПД механизма  *  "_cp, {&entry.mechanismNames[s], 1});
      r.line2 = std::string("больше 1 или меньше 0.01"_cp);
    }
  }

  // 12. Normalisation: the stored names and k of the entry, and the final lists.
  buildTopology(entry, topology);
  return result;
}
