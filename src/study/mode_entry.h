// What the mode-definition screen and the element-list entry decide, without a screen:
// the judging of one typed cell, the judging of a complete mode when "Ввод" is pressed,
// the text of the ratio field, and the place of the element-list line editor. The
// screens (mode_screens.h) draw what these return; the tests call them directly.
#pragma once

#include <cstdint>
#include <string>

#include "analysis/mode_table.h"
#include "analysis/ratio_expression.h"
#include "common/one_based.h"
#include "scheme/scheme_model.h"

namespace study {

// A message of the study's message box: one or two code-page-866 lines.
struct StudyMessage {
  std::string line1;
  std::string line2;
  bool shown() const { return !line1.empty() || !line2.empty(); }
};

// One cell of the mode-definition screen: the two characters as stored ("C" and the
// clutch letter, or a blank and the link name) and whether the cell holds an element.
struct ModeCell {
  char first = scheme::BLANK;
  char second = scheme::BLANK;
  bool entered = false;
};
using ModeCells = OneBased<ModeCell, analysis::MAX_ENGAGED>;

// The two typed characters judged. Accepted: the cell as stored. Refused or both blank:
// an empty cell, with the message to show when refused.
struct CellJudgement {
  ModeCell cell;
  StudyMessage message;
};
CellJudgement judgeModeCell(const scheme::SchemeTopology& topology, char c1, char c2);

enum class DefinedModeOutcome : std::int16_t {
  MissingCells,  // fewer cells filled than engagedPerMode
  Duplicate,     // the same element twice: clearCell is emptied
  Refused,       // input stopped or undetermined: every cell is emptied
  Recorded,      // the ratio is shown (valueText) and the mode recorded
};

struct DefinedMode {
  DefinedModeOutcome outcome = DefinedModeOutcome::MissingCells;
  StudyMessage message;
  std::int16_t clearCell = 0;
  float ratio = 0.0f;
  analysis::EngagedSet sorted{};       // element numbers in ascending order
  std::string valueText;     // 8 characters for the ratio field
};

// "Ввод" on the cells: the checks in their order and, for a mode, its ratio. Does not
// record; the screen passes `sorted` and `ratio` to recordMode.
DefinedMode judgeDefinedMode(const scheme::SchemeTopology& topology, analysis::RatioExpressionTable& expression,
                             const ModeCells& cells);

// The ratio field of the screen: " Стоп X " for the stop of X (ratio 0.0 with
// `outputStopped`), " Тоpмоз " at or below -999.9, " Разгон " up to -888.8, otherwise
// formatValue8.
std::string modeValueText(float ratio, bool outputStopped);

// The first text column of the element-list editor for a text of `length` characters.
inline int elementListColumn(int length) { return (38 - length) / 2 + 40; }

// The default text cut to the editor's 36 places (a scheme with more names than fit
// loses the last ones; the user can still type them).
std::string elementListEditorText(const scheme::SchemeTopology& topology);

}  // namespace study
