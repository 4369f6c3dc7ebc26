// The study menu and its commands. The menu is a panel at the lower left with a list of
// five items and five buttons, all soft pick areas polled in turn; each command runs to
// completion, gives back the screen it used, and the pointer returns to the menu's area.
//
// The report of the last analysis lives in extended memory while the menu is open and
// is released when it is left. Every "На экран" and "В файл" analyses the current
// selection first, so what is shown or written always belongs to the marks of the
// moment and to the k last typed.
#include "study/study_menu.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "analysis/mode_analysis.h"
#include "analysis/ratio_expression.h"
#include "analysis/result_report.h"
#include "dialogs/results_dialog.h"
#include "study/mode_screens.h"
#include "common/numfmt.h"
#include "study/result_viewer.h"
#include "study/planarity_windows.h"
#include "entry/scheme_picture.h"
#include "entry/scheme_screen.h"
#include "common/cp866.h"
#include "screen/resources.h"
#include "screen/screen.h"

using namespace planarity;

using namespace scheme;
using namespace analysis;

namespace study {

using namespace entry;

using namespace cp866::literals;

namespace {

using platform::Platform;

constexpr int PANEL_FILL = 7;
constexpr int TITLE_COLOUR = 1;
constexpr int ITEM_COLOUR = 0;
constexpr int BUTTON_COLOUR = 127;
constexpr int VIEWER_COLOUR = 224;
constexpr int LIST_X = 30, LIST_Y = 323, LIST_WIDTH = 259, ITEM_HEIGHT = 17;
constexpr int BUTTON_HEIGHT = 16;
constexpr int PARAMETER_COLUMNS = 72;

struct PickArea {
  int x, y, width;
};
enum Button { TO_SCREEN, TO_FILE, TITLE, COMMENTARY, PLANARITY };
constexpr std::array<PickArea, 5> kButtons = {{
    {30, 409, 80}, {230, 409, 62}, {30, 425, 86}, {120, 425, 69}, {190, 425, 96}}};

void pointerToMenu(Platform& p) {
  screen::mouseSetPosition(p, 40, 300);
  screen::mouseSetXRange(p, 10, 370);
  screen::mouseSetYRange(p, 260, 470);
}

struct StudyMenuRun {
  Platform& p;
  StudyContext& c;
  bool elementListEntered = false;
  bool planarityPending = false;
  std::string listedElements;
  bool fontChosen = false;
  int viewerChoice = 1;
  int viewerTop = 0, viewerColumns = 80, viewerPageLines = 37;
  bool resultsSaved = false;
  AnalysisResults results{};
  ResultReportStore report{};
  EnumeratedList tableList;  // the enumeration the mode table holds, for new k

  void open() {
    emptyModeTable(c.modeTable);
    clearAllMarks(c.selection.modeMarks);
    c.selection.selectedModeCount = 0;
    tableList = {};
    pointerToMenu(p);
  }

  void drawPanel() {
    screen::drawStandardWindow(p, 277, 455, 10, 310, 23, PANEL_FILL);
    drawCaption(p, 36, 296, "Исследование pежимов pаботы КП"_cp, TITLE_COLOUR);
    const std::array<std::string_view, 5> items = {
        "Пеpечисление муфт и тоpмозов"_cp, "Дополнительные pежимы pаботы"_cp, "Выбор pежимов pаботы КП"_cp,
        "Выход"_cp, "Изменение параметров механизмов"_cp};
    for (std::size_t i = 0; i < items.size(); ++i)
      drawButtonLabel(p, 36, 320 + 17 * static_cast<int>(i), items[i], ITEM_COLOUR);
    drawButtonLabel(p, 36, 405, "На экран"_cp, BUTTON_COLOUR);
    drawButtonLabel(p, 236, 405, "В файл"_cp, BUTTON_COLOUR);
    drawButtonLabel(p, 36, 422, "Заголовок"_cp, BUTTON_COLOUR);
    drawButtonLabel(p, 126, 422, "Коммент."_cp, BUTTON_COLOUR);
    drawButtonLabel(p, 196, 422, "Планарность"_cp, BUTTON_COLOUR);
  }

  // ---- the commands ----

  void elementList(bool forPlanarity) {
    planarityPending = forPlanarity;
    // A new list drops the recorded modes, and the marks with them: a mark must never
    // point at a variant that is gone.
    if (c.modeTable.ratioCount > 0) {
      clearAllMarks(c.selection.modeMarks);
      c.selection.selectedModeCount = 0;
    }
    const EnteredElementList list = enterElementList(p, c.topology, c.modeTable);
    if (c.modeTable.ratioCount == 0) tableList = {};
    if (!list.entered) {
      planarityPending = false;
      return;
    }
    tableList = list.list;
    listedElements = list.letters.substr(0, 36);
    elementListEntered = true;
    if (planarityPending) {
      planarityPending = false;
      planarity();
    }
  }

  void selection() {
    if (!elementListEntered) {
      OneBased<std::int16_t, MAX_ELEMENTS> all{};
      std::int16_t count = 0;
      for (std::int16_t e = 3; e <= c.topology.elementCount && count < MAX_ELEMENTS; ++e) all[++count] = e;
      RatioExpressionTable expression{};
      enumerateModes(c.modeTable, c.topology, expression, count, all);
      tableList = {count, all};
    }
    selectEquivalentModes(p, c.topology, c.modeTable, c.selection);
  }

  // Analyses the marked modes into the report; false when nothing is marked.
  bool analyse() {
    const AnalysisInputs inputs{c.entry, c.topology, c.modeTable, c.selection.sortedOrder,
                                c.selection.modeMarks};
    const AnalysisOutcome outcome = analyseModes(inputs, p.xms(), results, report);
    if (outcome == AnalysisOutcome::NoMarkedModes) return false;
    if (outcome != AnalysisOutcome::Done) screen::fatalStop(p, analysisStopMessage(outcome));
    return true;
  }

  void chooseFont() {
    const int choice = askTwoChoices(p, c.buttonFaces, 333, 195, "", "Крупный шрифт"_cp, 364,
                                     "Мелкий шрифт"_cp, 388);
    viewerChoice = choice;
    viewerPageLines = choice == 1 ? 37 : 60;
    viewerTop = 0;
    viewerColumns = 80;
    fontChosen = true;
  }

  void toScreen() {
    if (c.selection.selectedModeCount == 0) {
      showNoModeSelected(p);
      return;
    }
    if (!fontChosen) chooseFont();
    if (!analyse()) {
      showNoModeSelected(p);
      return;
    }
    screen::mouseHide(p);
    std::uint16_t whole = 0;
    screen::saveRectToXms(p, 0, 0, platform::BYTES_PER_ROW, platform::SCREEN_HEIGHT, whole);
    if (viewerChoice == 1)
      showResultsLarge(p, 0, viewerTop, viewerColumns, viewerPageLines, report.lineCount, report.handle,
                       VIEWER_COLOUR);
    else
      showResultsSmall(p, 0, viewerTop, viewerColumns, viewerPageLines, report.lineCount, report.handle,
                       VIEWER_COLOUR);
    screen::restoreRectFromXms(p, 0, 0, platform::BYTES_PER_ROW, platform::SCREEN_HEIGHT, whole);
    screen::mouseShow(p);
  }

  void toFile() {
    if (c.selection.selectedModeCount == 0) {
      toScreen();
      return;
    }
    dialogs::ResultsFileActions actions;
    actions.create = [&](std::string_view name) {
      switch (openResultFile(c.workingDirectory, name, c.resultsFile)) {
        case ResultOpen::Opened: return dialogs::ResultsOpen::Opened;
        case ResultOpen::Exists: return dialogs::ResultsOpen::Exists;
        default: return dialogs::ResultsOpen::Failed;
      }
    };
    actions.cover = [&](std::string_view name) {
      return coverResultFile(c.workingDirectory, name, c.resultsFile) == ResultOpen::Opened
                 ? dialogs::ResultsOpen::Opened
                 : dialogs::ResultsOpen::Failed;
    };
    actions.buttons = {c.buttonFaces.released, c.buttonFaces.pressed};
    std::int16_t status = 0;
    dialogs::askResultsFile(p, status, 1, c.resultsFileName, actions);
    if (status != dialogs::RESULTS_FILE_OPEN) return;
    if (!analyse()) return;
    // The file is closed as soon as its lines are in, so it is whole on the disk at once
    // and a line that could not be written is known now, not at the next dialog.
    bool written = true;
    for (int n = 1; n <= report.lineCount; ++n) {
      const std::optional<std::string> line = analysis::reportLine(p.xms(), report, n);
      written = line && c.resultsFile.writeLine(*line) && written;
    }
    written = c.resultsFile.close() && written;
    if (written)
      resultsSaved = true;
    else
      dialogs::showResultsFileUnwritable(p, c.resultsFileName);
  }

  void parameters() {
    screen::mouseHide(p);
    SavedArea a = openStandardWindow(p, 308, 400, 5, 630, 23, PANEL_FILL);
    const std::string_view caption = "Введи параметры планетарных механизмов"_cp;
    screen::drawText13(p, 23, 25, caption, static_cast<int>(caption.size()), 0x71);
    const std::string header = parameterHeaderLine(c.topology);
    screen::drawText13(p, 4, 26, header, PARAMETER_COLUMNS, 0x70);
    screen::mouseShow(p);
    for (;;) {
      std::string line = parameterValueLine(c.entry, c.topology);
      int length = PARAMETER_COLUMNS;
      (void)screen::editTextField(p, 4, 28, line, length, 0xF0, screen::FieldCursor{13, false});
      const ParameterPass pass = readParameterLine(c.entry, c.topology, line);
      if (c.entry.entryByTeeth == 0)
        for (int s : pass.storedSlots) scheme_picture::drawParameter(p, c.entry, s, true);
      if (pass.accepted) break;
      if (pass.message.shown()) showStudyMessage(p, pass.message);
    }
    screen::mouseHide(p);
    restoreArea(p, a);
    screen::mouseShow(p);
    refreshStudyParameters(c.entry, c.topology, c.modeTable, c.selection, tableList);
    toScreen();
  }

  void planarity() {
    planarityPending = true;
    if (!elementListEntered) {
      elementList(true);
      return;
    }
    planarityPending = false;
    runPlanarityAnalysis(p, c.topology, listedElements, c.planarityBlockA, c.planarityBlockB);
    elementListEntered = false;
  }

  // "Выход": true when the menu is left.
  bool exitAsked() {
    if (report.handle != 0 && report.lineCount >= 1 && !resultsSaved) {
      const int answer = askTwoChoices(p, c.buttonFaces, 323, 185, "Сохранить в файл?"_cp, "Да"_cp, 362,
                                       "Нет"_cp, 388);
      if (answer == 1) {
        toFile();
        return false;
      }
    }
    return true;
  }

  // ---- the loop ----

  void run(int& status) {
    open();
    screen::mouseHide(p);
    SavedArea panel = saveArea(p, 10, 277, 314, 458);
    drawPanel();
    screen::mouseShow(p);
    for (;;) {
      // One poll a round, its state handed to each pick area: a press and its release
      // are seen by the area they belong to, however quickly they come.
      const platform::MouseState m = screen::mouseGetState(p);
      int hit = 0;
      screen::pollButtonColumn(p, m, LIST_X, LIST_Y, LIST_WIDTH, 5, ITEM_HEIGHT, hit);
      // The menu takes no keys; those typed at it must not land in the command's field.
      if (hit != 0) screen::flushKeyboard(p);
      if (hit == 4 && exitAsked()) break;
      if (hit == 1) elementList(false);
      if (hit == 2) defineModesScreen(p, c.topology, c.modeTable);
      if (hit == 3) selection();
      if (hit == 5) parameters();
      for (int b = TO_SCREEN; b <= PLANARITY && hit == 0; ++b) {
        const PickArea& area = kButtons[static_cast<std::size_t>(b)];
        screen::pollButtonColumn(p, p.mouseStateNow(), area.x, area.y, area.width, 1, BUTTON_HEIGHT, hit);
        if (hit == 0) continue;
        screen::flushKeyboard(p);
        if (b == TO_SCREEN) toScreen();
        if (b == TO_FILE) toFile();
        if (b == TITLE) editTitle(p, c.entry);
        if (b == COMMENTARY) resources::showPages(p, c.resourceFile, resources::STUDY_HELP_PAGES);
        if (b == PLANARITY) planarity();
      }
      if (hit != 0) pointerToMenu(p);
    }
    screen::mouseHide(p);
    restoreArea(p, panel);
    screen::mouseShow(p);
    if (!releaseResultReport(p.xms(), report))
      screen::fatalStop(p, analysisStopMessage(AnalysisOutcome::StopStoreRelease));
    status = -1;
  }
};

}  // namespace

void runStudyMenu(Platform& p, StudyContext& context, int& status) {
  StudyMenuRun menu{p, context, false, false, {}, false, 1, 0, 80, 37, false, {}, {}, {}};
  menu.run(status);
}

std::string parameterHeaderLine(const SchemeTopology& topology) {
  std::string line(PARAMETER_COLUMNS, BLANK);
  for (int s = 1; s <= MAX_SLOTS; ++s) line[static_cast<std::size_t>(9 * s - 6)] = topology.mechanismNamesCopy[s];
  return line;
}

std::string parameterColumnText(float k) {
  // Fewer decimals for a wider value, so that what is shown can always be read back.
  for (int decimals = 5; decimals > 0; --decimals) {
    const std::string text = numfmt::formatFixed(k, 9, decimals);
    if (text.find('*') == std::string::npos) return text;
  }
  return numfmt::formatFixed(k, 9, 0);
}

std::string parameterValueLine(const SchemeEntry& entry, const SchemeTopology& topology) {
  std::string line(PARAMETER_COLUMNS, BLANK);
  for (int j = 1; j <= topology.planetaryCount && j <= MAX_SLOTS; ++j) {
    const int pm = topology.planetaryMechanisms[j];
    if (pm < 1 || pm > MAX_SLOTS) continue;
    const int s = topology.mechanismSlots[pm];
    if (s < 1 || s > MAX_SLOTS) continue;
    line.replace(static_cast<std::size_t>(9 * (s - 1)), 9, parameterColumnText(entry.parameterK[s]));
  }
  return line;
}

ParameterPass readParameterLine(SchemeEntry& entry, const SchemeTopology& topology, const std::string& line) {
  ParameterPass pass;
  std::string text = line;
  text.resize(PARAMETER_COLUMNS, BLANK);
  for (int j = 1; j <= topology.planetaryCount && j <= MAX_SLOTS; ++j) {
    const int pm = topology.planetaryMechanisms[j];
    if (pm < 1 || pm > MAX_SLOTS) continue;
    const int s = topology.mechanismSlots[pm];
    if (s < 1 || s > MAX_SLOTS) continue;
    const std::string_view column = std::string_view(text).substr(static_cast<std::size_t>(9 * (s - 1)), 9);
    // A value left as it was shown stays as stored, digits beyond the shown ones and
    // all: even one too wide for the column never holds the user in the window.
    if (column == parameterColumnText(entry.parameterK[s])) {
      pass.storedSlots.push_back(s);
      continue;
    }
    const std::optional<float> v = numfmt::readFixed(column, 5);
    if (!v) return pass;
    if (std::fabs(*v - 1.0f) < 0.01f || std::fabs(*v) < 0.01f) {
      pass.message.line1 = "Параметр  *  отличается  от  "_cp;
      pass.message.line1[pass.message.line1.find('*')] = topology.mechanismNamesCopy[s];
      pass.message.line2 = "1.0 или 0.0 менее, чем на 0.01"_cp;
      return pass;
    }
    entry.parameterK[s] = *v;
    pass.storedSlots.push_back(s);
  }
  pass.accepted = true;
  return pass;
}

namespace {

bool sameSet(const EngagedSet& a, const EngagedSet& b, int n) {
  for (int q = 1; q <= n; ++q)
    if (a[q] != b[q]) return false;
  return true;
}

bool holdsSet(const std::vector<EngagedSet>& sets, const EngagedSet& e, int n) {
  return std::any_of(sets.begin(), sets.end(), [&](const EngagedSet& s) { return sameSet(s, e, n); });
}

bool tableHolds(const ModeTable& table, const EngagedSet& e, int n) {
  for (int r = 1; r <= table.ratioCount; ++r)
    for (int v = 1; v <= table.variantCounts[r]; ++v)
      if (sameSet(table.variantElements[r][v], e, n)) return true;
  return false;
}

}  // namespace

void refreshStudyParameters(const SchemeEntry& entry, SchemeTopology& topology, ModeTable& table,
                            ModeSelection& selection, const EnumeratedList& list) {
  for (int j = 1; j <= topology.planetaryCount && j <= MAX_SLOTS; ++j) {
    const int pm = topology.planetaryMechanisms[j];
    if (pm < 1 || pm > MAX_SLOTS) continue;
    const int s = topology.mechanismSlots[pm];
    if (s >= 1 && s <= MAX_SLOTS) topology.mechanismK[pm] = entry.parameterK[s];
  }
  if (table.ratioCount == 0) return;
  const int n = topology.engagedPerMode;
  // The modes as they stand, and the marked ones among them, before the table goes.
  std::vector<EngagedSet> recorded, marked;
  for (int r = 1; r <= table.ratioCount; ++r)
    for (int v = 1; v <= table.variantCounts[r]; ++v) recorded.push_back(table.variantElements[r][v]);
  for (int i = 1; i <= table.ratioCount; ++i) {
    const int r = selection.sortedOrder[i];
    if (r < 1 || r > table.ratioCount) continue;
    for (int v = 1; v <= table.variantCounts[r]; ++v)
      if (selection.modeMarks[i][v] != 0) marked.push_back(table.variantElements[r][v]);
  }
  // New k can part the modes of one ratio or bring two ratios together: the groups are
  // made afresh, by the enumeration the table came from and then the modes defined by
  // hand, as the definition screen records them.
  emptyModeTable(table);
  RatioExpressionTable expression{};
  if (list.count > 0) enumerateModes(table, topology, expression, list.count, list.elements);
  for (const EngagedSet& e : recorded) {
    if (tableHolds(table, e, n)) continue;
    const ModeJudgement j = judgeElementSet(topology, expression, e, static_cast<std::int16_t>(n), true);
    if (j.verdict == ModeVerdict::Ratio) recordMode(table, j.ratio, e, static_cast<std::int16_t>(n));
    if (j.verdict == ModeVerdict::OutputStopped) recordMode(table, 0.0f, e, static_cast<std::int16_t>(n));
  }
  // Each mark follows its mode to its new row and place.
  prepareSelection(table, selection);
  for (int i = 1; i <= table.ratioCount; ++i) {
    const int r = selection.sortedOrder[i];
    for (int v = 1; v <= table.variantCounts[r]; ++v)
      if (holdsSet(marked, table.variantElements[r][v], n)) selection.modeMarks[i][v] = static_cast<std::int16_t>(v);
  }
  selection.selectedModeCount = static_cast<std::int16_t>(countModeMarks(selection.modeMarks));
}

}  // namespace study
