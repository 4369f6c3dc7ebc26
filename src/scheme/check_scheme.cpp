// The scheme checks, one function each, run in order from a table; then the efficiency
// replacement and the normalisation. Letters are compared as bytes; thresholds are
// single-precision values.
#include "scheme/check_scheme.h"

#include <cmath>
#include <optional>
#include <string_view>
#include <utility>

#include "common/cp866.h"
#include "common/numfmt.h"
#include "common/sequences.h"

namespace scheme {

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

// What the checks look at: the entry as the user left it and the topology as far as it
// is derived. Mechanism p (1..count) sits in slot slotOf(p) once the slots are counted.
struct CheckContext {
  const SchemeEntry& entry;
  SchemeTopology& topology;
  int slots;

  int count() const { return topology.mechanismCount; }
  int slotOf(int p) const { return static_cast<int>(topology.mechanismSlots[p]); }
  bool isClutch(int p) const { return !isBlank(entry.gridClutch[slotOf(p)]); }
  char nameOfSlot(int s) const { return entry.mechanismNames[s]; }
};

using Verdict = std::optional<SchemeCheckResult>;  // a fault, or nothing found

// Three distinct letters or none in every slot; the slots with three are counted as
// the mechanisms.
Verdict threeLettersOrNone(CheckContext& c) {
  const SchemeEntry& entry = c.entry;
  c.topology.mechanismSlots.fill(0);
  c.topology.mechanismCount = 0;
  for (int s = 1; s <= c.slots; ++s) {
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
      c.topology.mechanismSlots[++c.topology.mechanismCount] = static_cast<std::int16_t>(s);
    } else if (letters != 0) {
      const char count[1] = {static_cast<char>('0' + letters)};
      return fault(FAULT_LETTER_COUNT, filled(" Число звеньев механизма *   "_cp, {&entry.mechanismNames[s], 1}),
                   filled(" равно *, а не трём.         "_cp, {count, 1}));
    }
  }
  return std::nullopt;
}

// A clutch couples its carrier-row and II-link-row links.
Verdict clutchHasBothLinks(CheckContext& c) {
  const SchemeEntry& entry = c.entry;
  for (int s = 1; s <= c.slots; ++s) {
    if (isBlank(entry.gridClutch[s])) continue;
    if (isBlank(entry.gridCarrier[s]) || isBlank(entry.gridSecondLink[s]))
      return fault(FAULT_CLUTCH_LINKS, std::string("Неверно введены звенья муфты "_cp),
                   filled("как механизма с именем *.    "_cp, {&entry.mechanismNames[s], 1}));
  }
  return std::nullopt;
}

// No two mechanisms on the same three letters.
Verdict mechanismsDiffer(CheckContext& c) {
  for (int p = 1; p <= c.count(); ++p)
    for (int q = p + 1; q <= c.count(); ++q)
      if (letterTriple(c.entry, c.slotOf(p)) == letterTriple(c.entry, c.slotOf(q))) {
        const char names[2] = {c.nameOfSlot(c.slotOf(p)), c.nameOfSlot(c.slotOf(q))};
        return fault(FAULT_EQUAL_MECHANISMS, std::string("Введены одинаковые звенья в  "_cp),
                     filled("механизмах * и *.            "_cp, {names, 2}));
      }
  return std::nullopt;
}

// No two clutches on the same pair of links.
Verdict clutchesOnDifferentLinks(CheckContext& c) {
  const SchemeEntry& entry = c.entry;
  for (int p = 1; p <= c.count(); ++p) {
    if (!c.isClutch(p)) continue;
    for (int q = p + 1; q <= c.count(); ++q) {
      if (!c.isClutch(q)) continue;
      OneBased<char, 4> links{};
      links[1] = entry.gridCarrier[c.slotOf(p)];
      links[2] = entry.gridSecondLink[c.slotOf(p)];
      links[3] = entry.gridCarrier[c.slotOf(q)];
      links[4] = entry.gridSecondLink[c.slotOf(q)];
      std::int16_t distinct = 4;
      removeDuplicateCharacters(links, distinct);
      if (distinct <= 2) {
        const char nameP = c.nameOfSlot(c.slotOf(p));
        const char nameQ = c.nameOfSlot(c.slotOf(q));
        return fault(FAULT_CLUTCHES_ON_SAME_LINKS, filled("Механизмы муфт с именами * и "_cp, {&nameP, 1}),
                     filled("* блокируют одинаковые звенья"_cp, {&nameQ, 1}));
      }
    }
  }
  return std::nullopt;
}

// Every clutch letter names one clutch.
Verdict clutchLettersUnique(CheckContext& c) {
  const SchemeEntry& entry = c.entry;
  for (int p = 1; p <= c.count(); ++p) {
    if (!c.isClutch(p)) continue;
    for (int q = p + 1; q <= c.count(); ++q) {
      if (!c.isClutch(q) || entry.gridClutch[c.slotOf(p)] != entry.gridClutch[c.slotOf(q)]) continue;
      const char names[2] = {c.nameOfSlot(c.slotOf(p)), c.nameOfSlot(c.slotOf(q))};
      return fault(FAULT_REPEATED_CLUTCH, filled("Муфта C* блокирует звенья    "_cp, {&entry.gridClutch[c.slotOf(p)], 1}),
                   filled("механизмов с именем * и *.   "_cp, {names, 2}));
    }
  }
  return std::nullopt;
}

// Not a check: the letter and element lists that the checks after it read. Derived on a
// copy, because after a fault the entry must stay exactly as the user left it.
Verdict deriveLists(CheckContext& c) {
  SchemeEntry scratch = c.entry;
  buildTopology(scratch, c.topology);
  return std::nullopt;
}

// A clutch letter is not a link letter.
Verdict clutchLetterIsNoLink(CheckContext& c) {
  const SchemeTopology& topology = c.topology;
  for (int k = 1; k <= topology.clutchCount; ++k)
    for (int l = 1; l <= topology.linkCount; ++l)
      if (topology.clutchLetters[k] == topology.linkLetters[l])
        return fault(FAULT_CLUTCH_IS_LINK,
                     filled("Имя муфты C* повторяется как "_cp, {&topology.clutchLetters[k], 1}),
                     std::string("имя звена планетарного механизма"_cp));
  return std::nullopt;
}

// The input and the output link are present.
Verdict inputAndOutputPresent(CheckContext& c) {
  bool hasInput = false;
  bool hasOutput = false;
  for (int l = 1; l <= c.topology.linkCount; ++l) {
    hasInput = hasInput || c.topology.linkLetters[l] == InputLink;
    hasOutput = hasOutput || c.topology.linkLetters[l] == OutputLink;
  }
  if (hasInput && hasOutput) return std::nullopt;
  return fault(FAULT_INPUT_OUTPUT, hasInput ? std::string() : std::string("Отсутствует ведущее звено O. "_cp),
               hasOutput ? std::string() : std::string("Отсутствует ведомое звено X. "_cp));
}

// The degrees of freedom within the entry's limits.
Verdict degreesOfFreedomInRange(CheckContext& c) {
  const std::int16_t dof = c.topology.dof;
  if (dof >= c.entry.minDof && dof <= c.entry.maxDof) return std::nullopt;
  return fault(FAULT_DEGREES_OF_FREEDOM, filled("Число степеней свободы  **   "_cp, numfmt::formatInt(dof, 2)),
               std::string(dof < c.entry.minDof ? "меньше минимального числа 2. "_cp
                                                 : "больше максимального числа 5."_cp));
}

// A planetary mechanism's k is neither 1 nor 0 (within 0.01).
Verdict parameterAwayFromOneAndZero(CheckContext& c) {
  for (int p = 1; p <= c.count(); ++p) {
    if (c.isClutch(p)) continue;
    const float k = c.entry.parameterK[c.slotOf(p)];
    if (std::fabs(k - 1.0f) < 0.01f || std::fabs(k) < 0.01f) {
      const char name = c.nameOfSlot(c.slotOf(p));
      return fault(FAULT_PARAMETER, filled("Параметр  *  отличается  от  "_cp, {&name, 1}),
                   std::string("1.0 или 0.0 менее, чем на 0.01"_cp));
    }
  }
  return std::nullopt;
}

// The checks in the order they are made, the first fault ending the run.
constexpr Verdict (*kChecks[])(CheckContext&) = {
    threeLettersOrNone,  clutchHasBothLinks, mechanismsDiffer,     clutchesOnDifferentLinks,
    clutchLettersUnique, deriveLists,        clutchLetterIsNoLink, inputAndOutputPresent,
    degreesOfFreedomInRange, parameterAwayFromOneAndZero,
};

// Efficiencies out of range get the usual value for the sign of k; each replacement is
// reported and the check goes on.
void replaceEfficiencies(SchemeEntry& entry, const CheckContext& c, SchemeCheckResult& result) {
  for (int p = 1; p <= c.count(); ++p) {
    if (c.isClutch(p)) continue;
    const int s = c.slotOf(p);
    const float e = entry.efficiency[s];
    if (e >= 0.01f && e <= 1.0f) continue;
    entry.efficiency[s] = entry.parameterK[s] > 0.0f ? DEFAULT_EFFICIENCY_POSITIVE_K
                                                     : DEFAULT_EFFICIENCY_NEGATIVE_K;
    EfficiencyReplacement& r = result.replacements[++result.replacementCount];
    r.slot = static_cast<std::int16_t>(s);
    r.newEfficiency = entry.efficiency[s];
    r.line1 = filled("Внутренний КПД механизма  *  "_cp, {&entry.mechanismNames[s], 1});
    r.line2 = std::string("больше 1 или меньше 0.01"_cp);
  }
}

}  // namespace

SchemeCheckResult evaluateScheme(SchemeEntry& entry, SchemeTopology& topology) {
  CheckContext context{entry, topology, slotLimit(entry)};
  for (const auto check : kChecks)
    if (Verdict found = check(context)) return std::move(*found);

  SchemeCheckResult result;
  replaceEfficiencies(entry, context, result);
  // Normalisation: the stored names and k of the entry, and the final lists.
  buildTopology(entry, topology);
  return result;
}

}  // namespace scheme
