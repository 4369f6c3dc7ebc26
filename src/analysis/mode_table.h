// The operating modes of the scheme under study, grouped by gear ratio.
//
// Modes come in two ways: one at a time from the mode-definition screen (recordMode,
// exact ratio matching, the last place overwritten when the table is full) and in bulk
// from an element list (enumerateModes, ratios matched within RATIO_MATCH_TOLERANCE,
// nothing overwritten). Both judge an element set by the same rule, judgeElementSet,
// which asks the ratio expression whether the output turns and the input may.
//
// The element-list text the user types (or passes to the batch front end) is read by
// parseElementList; its result feeds enumerateModes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "analysis/ratio_expression.h"
#include "common/one_based.h"
#include "scheme/scheme_model.h"

using namespace scheme;

namespace analysis {

inline constexpr int MAX_RATIOS = 25;
inline constexpr int MAX_VARIANTS = 10;
inline constexpr int MAX_ENGAGED = 4;
inline constexpr float RATIO_MATCH_TOLERANCE = 0.001f;
// The line editor of the element list holds at most this many characters.
inline constexpr int ELEMENT_LIST_TEXT_LENGTH = 36;

// Engaged element numbers of one mode, positions 1..engagedPerMode.
using EngagedSet = OneBased<std::int16_t, MAX_ENGAGED>;

// A ratio expression as a build left it, kept so that the analysis and the formula text
// of the same mode need not build it again: what they read of a build (t1, t2 and the
// codes of terms 1..t2) and what it was built from (the engaged set and the mechanisms'
// members), against which every reuse is checked.
struct KeptExpression {
  bool kept = false;
  std::int16_t engagedCount = 0;
  EngagedSet engaged{};
  std::int16_t mechanismCount = 0;
  OneBased<OneBased<std::int16_t, 3>, MAX_SLOTS> members{};
  std::int16_t t1 = 0;
  std::int16_t t2 = 0;
  OneBased<OneBased<std::int16_t, MAX_SLOTS>, MAX_TERMS> code{};
};

struct ModeTable {
  std::int16_t ratioCount = 0;
  OneBased<float, MAX_RATIOS> ratios{};
  OneBased<std::int16_t, MAX_RATIOS> variantCounts{};
  OneBased<OneBased<EngagedSet, MAX_VARIANTS>, MAX_RATIOS> variantElements{};
  // The expression of each variant the enumeration stored; none for a variant recorded
  // from the screen (it is built when needed).
  OneBased<OneBased<KeptExpression, MAX_VARIANTS>, MAX_RATIOS> variantExpressions{};
};

// Keeps the expression just built for `engaged` (terms 1..t2 of a build with t2 > 0).
void keepExpression(KeptExpression& kept, const RatioExpressionTable& expression, const SchemeTopology& topology,
                    const EngagedSet& engaged, std::int16_t engagedCount);

// Puts the kept expression back into `expression` as a build for `engaged` would leave
// it, when it was kept for that set on mechanisms with these members; false otherwise
// (nothing is changed, and the caller builds it).
bool reuseExpression(RatioExpressionTable& expression, const KeptExpression& kept, const SchemeTopology& topology,
                     const EngagedSet& engaged, std::int16_t engagedCount);

// The display order and the marks kept beside the table by the mode selection: row i
// shows ratio sortedOrder[i]; modeMarks[i][v] = v when variant v of row i is marked.
using SortedOrder = OneBased<std::int16_t, MAX_RATIOS>;
using ModeMarks = OneBased<OneBased<std::int16_t, MAX_VARIANTS>, MAX_RATIOS>;

// ratioCount = 0, every variant count 0 and no expression kept.
void emptyModeTable(ModeTable& table);

// The rows of the table in decreasing ratio; a table of one row (or none) keeps row 1.
SortedOrder displayOrder(const ModeTable& table);

// Clears `marks` and marks every variant of every row, row by row in display order,
// until `limit` are marked. Returns how many variants the table holds, marked or not,
// so that a caller can tell the user when more are there than may be analysed.
int markEveryVariant(const ModeTable& table, const SortedOrder& order, ModeMarks& marks,
                     int limit = MAX_RATIOS * MAX_VARIANTS);

enum class ModeVerdict : std::int16_t {
  InputStopped,   // the input link would have to stand still: no mode
  Undetermined,   // neither speed is fixed by the set: no mode
  OutputStopped,  // the output link stands: a mode with ratio 0.0
  Ratio,          // an ordinary mode; the ratio may be UNDEFINED_RATIO
};

struct ModeJudgement {
  ModeVerdict verdict = ModeVerdict::Undetermined;
  float ratio = 0.0f;
  std::int16_t t1 = 0;  // term counts of the ratio expression (when it was built)
  std::int16_t t2 = 0;
};

// The validity rule. With `screenRules` a set holding O is refused and a set holding X
// is the stop of X before the expression is asked (the mode-definition screen); the
// enumeration never lists O or X and passes false. Overwrites `expression`.
ModeJudgement judgeElementSet(const SchemeTopology& topology, RatioExpressionTable& expression,
                              const EngagedSet& engaged, std::int16_t engagedCount,
                              bool screenRules);

// One mode from the definition screen: exact (bitwise) ratio matching; a full table or
// a full ratio has its last place overwritten.
void recordMode(ModeTable& table, float ratio, const EngagedSet& engaged, std::int16_t engagedCount);

// Every engagedPerMode-combination of list[1..listLength] (element numbers) that forms a
// mode whose expression has terms above and below; ratios within
// RATIO_MATCH_TOLERANCE share a row; a full table or ratio drops what does not fit.
void enumerateModes(ModeTable& table, const SchemeTopology& topology,
                    RatioExpressionTable& expression, std::int16_t listLength,
                    const OneBased<std::int16_t, MAX_ELEMENTS>& list);

// ---- the element list --------------------------------------------------------------

// A blank, then every link but O and X with a blank after it, then every clutch as "C",
// its letter and a blank (code page 866).
std::string defaultElementListText(const SchemeTopology& topology);

enum class ElementListFault : std::int16_t {
  None,
  BadName,  // a listed character names no link but O and X and no clutch
  TooFew,   // fewer elements than engagedPerMode
};

struct ElementList {
  ElementListFault fault = ElementListFault::None;
  char badName = BLANK;                      // with BadName
  std::int16_t count = 0;                    // listed elements (with None)
  std::string letters;                       // their identifying characters, in order
  OneBased<std::int16_t, MAX_ELEMENTS> elements{};  // their element numbers
  // The fault as the entry shows it: one or two lines, code page 866.
  std::string line1;
  std::string line2;
};

// Reads an element-list text: "C" with a letter names that clutch, a lone "C" (before a
// blank or at the end) the link C, repeated characters count once, blanks separate.
ElementList parseElementList(const SchemeTopology& topology, std::string_view text);

}  // namespace analysis
