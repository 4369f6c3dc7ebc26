// The equivalent-mode screen: the recorded ratios in decreasing order, one table row per
// ratio and one vertical column of element names per variant, paged by the degrees of
// freedom; the user marks the variants the analysis is to study.
//
// The page arithmetic, the table lines, the pointer's cell and the marking rules are
// pure functions here, so the tests and the screen share them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/mode_table.h"
#include "study/study_windows.h"
#include "platform/platform.h"
#include "scheme/scheme_model.h"

namespace study {

using SortedRatios = OneBased<float, analysis::MAX_RATIOS>;

// The selection kept beside the mode table.
struct ModeSelection {
  SortedRatios& sortedRatios;
  analysis::SortedOrder& sortedOrder;
  analysis::ModeMarks& modeMarks;
  std::int16_t& selectedModeCount;
};

// 45, 22, 14 or 11 table rows a page for 1..4 engaged elements a mode.
int selectionRowsPerPage(int engagedPerMode);
// The display rows of page `page` (from 1): first..last; empty (last < first) beyond
// the last page.
struct SelectionPage {
  int first = 1;
  int last = 0;
  int shown() const { return last >= first ? last - first + 1 : 0; }
};
SelectionPage selectionPage(int ratioCount, int engagedPerMode, int page);

// Preparation: the marks cleared, the ratios copied and sorted in decreasing order.
void prepareSelection(const analysis::ModeTable& table, ModeSelection& selection);

// The table's body lines for display rows first..last (N lines a row, 43 characters,
// code page 866), and its fixed header and bottom lines.
std::vector<std::string> selectionBodyLines(const scheme::SchemeTopology& topology, const analysis::ModeTable& table,
                                            const ModeSelection& selection, int first, int last);
const std::vector<std::string>& selectionHeaderLines();
std::string selectionBottomLine();

// The display row and variant column under the pointer on page `page`; 0, 0 when the
// pointer is on no variant of a row of that page.
struct SelectionCell {
  int row = 0;
  int variant = 0;
};
SelectionCell selectionCellAt(const analysis::ModeTable& table, const ModeSelection& selection,
                              int engagedPerMode, int page, int x, int y);

// One click on a cell: a clear mark becomes v, a set one 0. Returns whether it is set.
bool toggleModeMark(analysis::ModeMarks& marks, int row, int variant);
void markAllModes(const analysis::ModeTable& table, const ModeSelection& selection);
void clearAllMarks(analysis::ModeMarks& marks);
// Non-zero marks over all 25 x 10 places.
int countModeMarks(const analysis::ModeMarks& marks);

// The four lines of the message shown when more than 25 modes are marked.
std::vector<std::string> tooManyModesLines();

// Pixel row of the button line for a page showing `shown` rows.
inline int selectionButtonY(int engagedPerMode, int shown) {
  return 16 * ((8 * (engagedPerMode * shown + 11)) / 16);
}

// The screen: with an empty table it returns at once and changes nothing.
void selectEquivalentModes(platform::Platform& p, const scheme::SchemeTopology& topology,
                           const analysis::ModeTable& table, ModeSelection& selection);

}  // namespace study
