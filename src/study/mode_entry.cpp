// Judging what the user types on the mode-definition screen. The cells are judged one
// by one as they are typed, the whole mode when "Ввод" is pressed: first that every
// cell is filled, then that no element is typed twice, then the validity rule of the
// mode table with the screen's rules for O and X.
#include "study/mode_entry.h"

#include <algorithm>

#include "common/sequences.h"
#include "common/value_format.h"
#include "common/cp866.h"

using namespace scheme;
using namespace analysis;

namespace study {

using namespace cp866::literals;

namespace {

// The scan stops at both linkCount and LINK_LETTER_PLACES, so a scheme with more links than letter
// places never reads past the stored letters.
bool isLinkName(const SchemeTopology& topology, char c) {
  for (int i = 1; i <= topology.linkCount && i <= LINK_LETTER_PLACES; ++i)
    if (topology.linkLetters[i] == c) return true;
  return false;
}

bool isClutchLetter(const SchemeTopology& topology, char c) {
  for (int i = 1; i <= topology.clutchCount && i <= MAX_SLOTS; ++i)
    if (topology.clutchLetters[i] == c) return true;
  return false;
}

StudyMessage inputStoppedMessage() {
  return {std::string("Недопустимый режим остановки "_cp), std::string("    ведущего звена O"_cp)};
}

}  // namespace

CellJudgement judgeModeCell(const SchemeTopology& topology, char c1, char c2) {
  CellJudgement j;
  if (c1 == BLANK && c2 == BLANK) return j;
  // 'C' followed by a letter is taken as a clutch name; 'C' on its own goes on below and is looked
  // up as a link letter.
  if (c1 == 'C' && c2 != BLANK) {
    if (topology.clutchCount == 0) {
      j.message.line1 = " В схеме муфты отсутствуют   "_cp;
    } else if (!isClutchLetter(topology, c2)) {
      j.message.line1 = std::string(" В схеме отсутствует муфта C"_cp) + c2;
    } else {
      j.cell = ModeCell{'C', c2, true};
    }
    return j;
  }
  if (c1 != BLANK && c2 != BLANK) {
    j.message = {std::string("    Недопустимо вводить "_cp), std::string("  двусимвольное имя  звена "_cp)};
    return j;
  }
  // Exactly one of the two characters is non-blank by now, so a link letter typed in either
  // position gives the same cell, with the letter in `second`, where judgeDefinedMode looks it up.
  const char w = c1 != BLANK ? c1 : c2;
  if (!isLinkName(topology, w)) {
    j.message.line1 = " Звено * отсутствует в схеме "_cp;
    j.message.line1[j.message.line1.find('*')] = w;
    return j;
  }
  j.cell = ModeCell{BLANK, w, true};
  return j;
}

std::string modeValueText(float ratio, bool outputStopped) {
  if (outputStopped) return std::string(" Стоп X "_cp);
  // The lower threshold has to be tested first: -1000 satisfies both comparisons and must read as
  // "Тоpмоз", while -900 fails this one and reads as "Разгон".
  if (ratio <= -999.9f) return std::string(" Тоpмоз "_cp);
  if (ratio <= -888.8f) return std::string(" Разгон "_cp);
  return formatValue8(ratio);
}

DefinedMode judgeDefinedMode(const SchemeTopology& topology, RatioExpressionTable& expression,
                             const ModeCells& cells) {
  DefinedMode d;
  const std::int16_t n = topology.engagedPerMode;
  int empty = 0;
  for (int l = 1; l <= n; ++l)
    if (!cells[l].entered) ++empty;
  if (empty > 0) {
    d.outcome = DefinedModeOutcome::MissingCells;
    d.message.line1 = "   Забыли ввести * элемента  "_cp;
    // One character replaces the star, so the count shows correctly only up to 9.
    d.message.line1[d.message.line1.find('*')] = static_cast<char>('0' + empty);
    // CP866 keeps one byte per letter, so offset 7 is the final "а"; blanking it gives "1 элемент"
    // without changing the line's length.
    if (empty == 1) d.message.line1[d.message.line1.find("элемента"_cp) + 7] = BLANK;
    d.message.line2 = "       управления"_cp;
    return d;
  }

  OneBased<std::int16_t, MAX_ENGAGED> elements{}, cellOf{};
  for (int l = 1; l <= n; ++l) elements[l] = findElement(topology, cells[l].second);
  // Sorting brings equal elements together, so comparing neighbours is enough, and cellOf keeps
  // the cell each one came from.
  sortWithIndex(elements, n, cellOf);
  for (int l = 1; l < n; ++l)
    if (elements[l] == elements[l + 1]) {
      d.outcome = DefinedModeOutcome::Duplicate;
      d.message = {std::string(" Введены одинаковые элементы "_cp), std::string("       управления "_cp)};
      // The later of the two cells is the one to clear: elements 5, 2, 5 sort to 2, 5, 5, the
      // equal pair comes from cells 1 and 3, and clearCell becomes 3.
      d.clearCell = std::max(cellOf[l], cellOf[l + 1]);
      return d;
    }
  for (int l = 1; l <= n; ++l) d.sorted[l] = elements[l];

  const ModeJudgement j = judgeElementSet(topology, expression, d.sorted, n, true);
  switch (j.verdict) {
    case ModeVerdict::InputStopped:
      d.outcome = DefinedModeOutcome::Refused;
      d.message = inputStoppedMessage();
      return d;
    case ModeVerdict::Undetermined:
      d.outcome = DefinedModeOutcome::Refused;
      d.message.line1 = "  Режим работы не определён  "_cp;
      return d;
    case ModeVerdict::OutputStopped:
      d.outcome = DefinedModeOutcome::Recorded;
      // The recorded ratio is a plain 0, so the stop is passed to modeValueText as a flag, not
      // read from the number.
      d.ratio = 0.0f;
      d.valueText = modeValueText(0.0f, true);
      return d;
    case ModeVerdict::Ratio:
      d.outcome = DefinedModeOutcome::Recorded;
      d.ratio = j.ratio;
      d.valueText = modeValueText(j.ratio, false);
      return d;
  }
  return d;
}

std::string elementListEditorText(const SchemeTopology& topology) {
  std::string text = defaultElementListText(topology);
  // Longer text is cut to the editor's length; shorter text is returned unpadded.
  if (text.size() > static_cast<std::size_t>(ELEMENT_LIST_TEXT_LENGTH)) text.resize(ELEMENT_LIST_TEXT_LENGTH);
  return text;
}

}  // namespace study
