// Judging, recording and enumerating operating modes, and reading element lists.
//
// A set of engaged elements is judged by the ratio expression w(O)/w(X): no term above
// means the input would stand, no term below that the output stands (ratio 0.0), terms
// on both sides give a ratio. The screen and the enumeration store what they find under
// different rules on purpose: what the user types is always kept (the last place of a
// full table is reused), what the enumeration finds is dropped when there is no room.
#include "analysis/mode_table.h"

#include <cmath>
#include <cstring>

#include "analysis/ratio_expression.h"
#include "common/cp866.h"
#include "common/sequences.h"

using namespace cp866::literals;

namespace analysis {

namespace {

// Compares place by place, so the same elements in another order count as different: 3, 5 does not
// match 5, 3.
bool sameVariant(const EngagedSet& a, const EngagedSet& b, std::int16_t engagedCount) {
  for (std::int16_t p = 1; p <= engagedCount; ++p)
    if (a[p] != b[p]) return false;
  return true;
}

// Stricter than ==: 0.0 and -0.0 are different here, and a NaN matches another with the same bits.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof(float)) == 0; }

// The variant's elements; whatever expression was kept for the place before is dropped.
void storeVariant(ModeTable& table, std::int16_t r, std::int16_t v, const EngagedSet& engaged,
                  std::int16_t engagedCount) {
  for (std::int16_t p = 1; p <= engagedCount; ++p) table.variantElements[r][v][p] = engaged[p];
  // Because the flag is cleared here, keepExpression must be called after storeVariant, never
  // before it.
  table.variantExpressions[r][v].kept = false;
}

// Elements are numbered with the links first, up to linkCount, and the clutches after them.
bool isClutchElement(const SchemeTopology& topology, std::int16_t element) {
  return element > topology.linkCount;
}

}  // namespace

// Old ratios and element sets stay in memory; the zero counts are what put them out of reach of
// the loops.
void emptyModeTable(ModeTable& table) {
  table.ratioCount = 0;
  table.variantCounts.fill(0);
  for (auto& row : table.variantExpressions)
    for (KeptExpression& kept : row) kept.kept = false;
}

// The engaged set and the mechanism members are stored beside the codes so that reuseExpression
// can tell whether they still belong to the scheme at hand. An expression with t2 of 0 is marked
// as not kept.
void keepExpression(KeptExpression& kept, const RatioExpressionTable& expression, const SchemeTopology& topology,
                    const EngagedSet& engaged, std::int16_t engagedCount) {
  kept.kept = expression.t2 > 0;
  if (!kept.kept) return;
  kept.engagedCount = engagedCount;
  kept.engaged = engaged;
  kept.mechanismCount = topology.mechanismCount;
  kept.members = topology.mechanismElements;
  kept.t1 = expression.t1;
  kept.t2 = expression.t2;
  for (std::int16_t t = 1; t <= expression.t2; ++t) kept.code[t] = expression.code[t];
}

// All comparisons come before the first write, so on false the caller's expression is untouched
// and can be built instead. mechanismK is not compared, as evaluateRatioExpression takes the k
// values as an argument.
bool reuseExpression(RatioExpressionTable& expression, const KeptExpression& kept, const SchemeTopology& topology,
                     const EngagedSet& engaged, std::int16_t engagedCount) {
  if (!kept.kept || kept.engagedCount != engagedCount || !sameVariant(kept.engaged, engaged, engagedCount) ||
      kept.mechanismCount != topology.mechanismCount)
    return false;
  for (std::int16_t p = 1; p <= kept.mechanismCount; ++p)
    if (kept.members[p] != topology.mechanismElements[p]) return false;
  expression.t1 = kept.t1;
  expression.t2 = kept.t2;
  for (std::int16_t t = 1; t <= kept.t2; ++t) expression.code[t] = kept.code[t];
  return true;
}

SortedOrder displayOrder(const ModeTable& table) {
  SortedOrder order{};
  if (table.ratioCount > 1) {
    // A copy is sorted because the rows of ratios, variantCounts and variantElements belong
    // together and must not move. order[i] gives the table row shown at place i: ratios 1.0, 3.0,
    // 2.0 give 2, 3, 1.
    OneBased<float, MAX_RATIOS> sorted = table.ratios;
    sortRealsDescending(sorted, table.ratioCount, order);
  } else {
    order[1] = 1;
  }
  return order;
}

// Rows of marks follow the display order, not the table rows, and each mark holds the variant's
// own number. The result counts all variants, also those past the limit: counts 3 and 2 with limit
// 4 mark four and return 5, which lets the caller see that some were left out.
int markEveryVariant(const ModeTable& table, const SortedOrder& order, ModeMarks& marks, int limit) {
  marks = ModeMarks{};
  int variants = 0;
  for (int i = 1; i <= table.ratioCount; ++i)
    for (int v = 1; v <= table.variantCounts[order[i]]; ++v) {
      if (variants < limit) marks[i][v] = static_cast<std::int16_t>(v);
      ++variants;
    }
  return variants;
}

ModeJudgement judgeElementSet(const SchemeTopology& topology, RatioExpressionTable& expression,
                              const EngagedSet& engaged, std::int16_t engagedCount,
                              bool screenRules) {
  ModeJudgement j;
  if (screenRules) {
    // The input is looked for through the whole set first, so a set with both 1 and 2 engaged is
    // judged InputStopped. These early returns leave the expression unbuilt.
    for (std::int16_t e = 1; e <= engagedCount; ++e)
      if (engaged[e] == 1) {
        j.verdict = ModeVerdict::InputStopped;
        return j;
      }
    for (std::int16_t e = 1; e <= engagedCount; ++e)
      if (engaged[e] == 2) {
        j.verdict = ModeVerdict::OutputStopped;
        return j;
      }
  }
  buildRatioExpression(expression, topology, OneBasedView<const std::int16_t>(engaged),
                       engagedCount, 1, 2);
  j.t1 = expression.t1;
  j.t2 = expression.t2;
  // The case with both counts empty has to be tested first, or it would be taken for a stopped
  // input.
  if (j.t1 <= 0 && j.t2 <= 0) {
    j.verdict = ModeVerdict::Undetermined;
  } else if (j.t1 <= 0) {
    j.verdict = ModeVerdict::InputStopped;
  } else if (j.t2 <= 0) {
    j.verdict = ModeVerdict::OutputStopped;
  } else {
    j.verdict = ModeVerdict::Ratio;
    j.ratio = evaluateRatioExpression(expression, topology.mechanismCount,
                                      OneBasedView<const float>(topology.mechanismK), j.t1, j.t2);
  }
  return j;
}

// Ratios must agree bit for bit to share a row here, unlike the tolerance used by enumerateModes.
// A set already recorded under its ratio changes nothing.
void recordMode(ModeTable& table, float ratio, const EngagedSet& engaged, std::int16_t engagedCount) {
  for (std::int16_t r = 1; r <= table.ratioCount; ++r) {
    if (!sameBits(table.ratios[r], ratio)) continue;
    for (std::int16_t v = 1; v <= table.variantCounts[r]; ++v)
      if (sameVariant(table.variantElements[r][v], engaged, engagedCount)) return;
    // In a full row the count stays at MAX_VARIANTS, so the new set overwrites the last variant.
    if (table.variantCounts[r] < MAX_VARIANTS) ++table.variantCounts[r];
    storeVariant(table, r, table.variantCounts[r], engaged, engagedCount);
    return;
  }
  // With the table full, the last ratio is replaced and its variant count starts again at 1.
  if (table.ratioCount < MAX_RATIOS) ++table.ratioCount;
  table.ratios[table.ratioCount] = ratio;
  table.variantCounts[table.ratioCount] = 1;
  storeVariant(table, table.ratioCount, 1, engaged, engagedCount);
}

// Adds to whatever the table already holds, so a fresh enumeration needs emptyModeTable first.
// Each combination of n list places is judged once: 4 elements with n = 2 give 6 sets.
void enumerateModes(ModeTable& table, const SchemeTopology& topology,
                    RatioExpressionTable& expression, std::int16_t listLength,
                    const OneBased<std::int16_t, MAX_ELEMENTS>& list) {
  const std::int16_t n = topology.engagedPerMode;
  if (n < 1 || n > MAX_ENGAGED || listLength < n) return;
  OneBased<std::int16_t, MAX_ENGAGED> c{};
  for (std::int16_t p = 1; p <= n; ++p) c[p] = p;
  for (;;) {
    EngagedSet e{};
    // c holds places in the list, not element numbers, hence the lookup.
    for (std::int16_t p = 1; p <= n; ++p) e[p] = list[c[p]];
    ModeJudgement j = judgeElementSet(topology, expression, e, n, false);
    if (j.t1 >= 1 && j.t2 >= 1) {
      const float rho = j.ratio;
      std::int16_t found = 0;
      // The first row within the tolerance takes the set, even if a later one is closer. The row
      // keeps the ratio it was opened with, so the stored value does not drift as variants join.
      for (std::int16_t r = 1; r <= table.ratioCount; ++r)
        if (std::fabs(rho - table.ratios[r]) <= RATIO_MATCH_TOLERANCE) {
          found = r;
          break;
        }
      if (found > 0) {
        // A full row is treated as if the set were known, which drops it.
        bool known = table.variantCounts[found] >= MAX_VARIANTS;
        for (std::int16_t v = 1; !known && v <= table.variantCounts[found]; ++v)
          known = sameVariant(table.variantElements[found][v], e, n);
        if (!known) {
          ++table.variantCounts[found];
          storeVariant(table, found, table.variantCounts[found], e, n);
          // The expression still holds what judgeElementSet built for e, so it must be kept before
          // the next combination is judged.
          keepExpression(table.variantExpressions[found][table.variantCounts[found]], expression, topology, e, n);
        }
      } else if (table.ratioCount < MAX_RATIOS) {
        ++table.ratioCount;
        table.ratios[table.ratioCount] = rho;
        table.variantCounts[table.ratioCount] = 1;
        storeVariant(table, table.ratioCount, 1, e, n);
        keepExpression(table.variantExpressions[table.ratioCount][1], expression, topology, e, n);
      }
    }
    std::int16_t done = 0;
    // Advancing comes after judging, so the last combination is handled before done ends the loop.
    nextCombination(listLength, n, c, done);
    if (done != 0) break;
  }
}

// Starts at 3 to leave out the input and the output. Links A and B with a clutch D give " A B CD
// ", a form parseElementList reads back.
std::string defaultElementListText(const SchemeTopology& topology) {
  std::string text = " ";
  for (std::int16_t j = 3; j <= topology.elementCount; ++j) {
    if (isClutchElement(topology, j)) text += 'C';
    text += topology.elementLetters[j];
    text += ' ';
  }
  return text;
}

ElementList parseElementList(const SchemeTopology& topology, std::string_view text) {
  ElementList out;
  bool loneC = false;
  // A 'C' standing alone is the element lettered C, any other is a clutch prefix. This must be
  // read from the raw text, since the steps below remove repeats and blanks.
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == 'C' && (i + 1 == text.size() || text[i + 1] == BLANK)) loneC = true;

  std::string kept;
  // First occurrences are kept in order, then prefixes and blanks go: "A CB CB" becomes "A CB" and
  // then the letters AB. A lone C is put last, so "C A" gives AC.
  for (char ch : text)
    if (kept.find(ch) == std::string::npos) kept += ch;
  for (char ch : kept)
    if (ch != 'C' && ch != BLANK) out.letters += ch;
  if (loneC) out.letters += 'C';

  for (char ch : out.letters) {
    const std::int16_t e = findElement(topology, ch);
    // Numbers 1 and 2, the input and the output, are refused along with anything outside the
    // scheme. The first bad letter ends the reading with a count of 0.
    if (e < 3 || e > topology.elementCount) {
      out.fault = ElementListFault::BadName;
      out.badName = ch;
      out.line1 = std::string("Имя * недопустимо"_cp);
      out.line1[out.line1.find('*')] = ch;
      out.count = 0;
      return out;
    }
    if (out.count < MAX_ELEMENTS) out.elements[++out.count] = e;
  }
  // The elements and their count stay filled for a short list, so a caller may carry on despite
  // this fault.
  if (out.count < topology.engagedPerMode) {
    out.fault = ElementListFault::TooFew;
    out.line1 = std::string("Число тормозов и муфт"_cp);
    out.line2 = std::string(" недопустимо мало    "_cp);
  }
  return out;
}

}  // namespace analysis
