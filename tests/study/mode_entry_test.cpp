// The mode-definition screen and the element-list entry: the judging of what is typed,
// as tables of cases, and both screens run from the study menu.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/ratio_expression.h"
#include "common/cp866.h"
#include "study/mode_entry.h"
#include "study/mode_screens.h"
#include "study_harness.h"

using namespace scheme;
using namespace analysis;

using namespace study;

using namespace study_test;
using namespace modes_test;

namespace {

std::string utf8(const std::string& cp866Text) { return cp866::toUtf8(cp866Text); }

// A scheme of one planetary mechanism: O, a, X; two degrees of freedom, one element a mode.
Scheme oneSet() { return schemeOf({"OaX."}); }
// Two sets without clutches, one link named C.
Scheme noClutches() { return schemeOf({"OCX.", "CdX."}); }

ModeCells cellsOf(const SchemeTopology& t, const std::vector<std::string>& typed) {
  ModeCells cells{};
  int l = 0;
  for (const std::string& two : typed) {
    ++l;
    if (two.empty()) continue;
    cells[l] = judgeModeCell(t, two[0], two[1]).cell;
  }
  return cells;
}

}  // namespace

TEST(ModeCell, EachTypedPairIsJudged) {
  const Scheme simpson = simpsonThreeSpeed();  // links O X s a b, clutches 1 2
  const Scheme plain = noClutches();
  struct Case {
    const Scheme* scheme;
    std::string typed;
    bool entered;
    std::string stored;  // the cell as stored
    std::string line1, line2;
  } cases[] = {
      {&simpson, "  ", false, "  ", "", ""},
      {&simpson, "C1", true, "C1", "", ""},
      {&simpson, "C7", false, "  ", " В схеме отсутствует муфта C7", ""},
      {&plain, "C1", false, "  ", " В схеме муфты отсутствуют   ", ""},
      {&simpson, "ab", false, "  ", "    Недопустимо вводить ", "  двусимвольное имя  звена "},
      {&simpson, "a ", true, " a", "", ""},
      {&simpson, " b", true, " b", "", ""},
      {&simpson, "O ", true, " O", "", ""},
      {&simpson, "q ", false, "  ", " Звено q отсутствует в схеме ", ""},
      // A clutch letter alone is no link name; "C" and a blank is the link C.
      {&simpson, "1 ", false, "  ", " Звено 1 отсутствует в схеме ", ""},
      {&simpson, "C ", false, "  ", " Звено C отсутствует в схеме ", ""},
      {&plain, "C ", true, " C", "", ""},
  };
  for (const Case& c : cases) {
    const CellJudgement j = judgeModeCell(c.scheme->topology, c.typed[0], c.typed[1]);
    EXPECT_EQ(j.cell.entered, c.entered) << c.typed;
    EXPECT_EQ(std::string({j.cell.first, j.cell.second}), c.stored) << c.typed;
    EXPECT_EQ(utf8(j.message.line1), c.line1) << c.typed;
    EXPECT_EQ(utf8(j.message.line2), c.line2) << c.typed;
  }
}

TEST(DefinedMode, EnterChecksFillingRepeatsAndTheRule) {
  const Scheme simpson = simpsonThreeSpeed();
  const Scheme lepelletier = lepelletierSixSpeed();  // three elements a mode
  const Scheme one = oneSet();
  struct Case {
    const char* what;
    const Scheme* scheme;
    std::vector<std::string> typed;
    DefinedModeOutcome outcome;
    std::string line1, line2, value;
    int clearCell;
  } cases[] = {
      {"nothing typed", &simpson, {"", ""}, DefinedModeOutcome::MissingCells,
       "   Забыли ввести 2 элемента  ", "       управления", "", 0},
      {"one cell left", &simpson, {"a ", ""}, DefinedModeOutcome::MissingCells,
       "   Забыли ввести 1 элемент   ", "       управления", "", 0},
      {"the same clutch in cells 1 and 3", &lepelletier, {"C3", " h", "C3"}, DefinedModeOutcome::Duplicate,
       " Введены одинаковые элементы ", "       управления ", "", 3},
      {"the same brake twice", &simpson, {" b", "b "}, DefinedModeOutcome::Duplicate,
       " Введены одинаковые элементы ", "       управления ", "", 2},
      {"a brake on O", &simpson, {"a ", "O "}, DefinedModeOutcome::Refused,
       "Недопустимый режим остановки ", "    ведущего звена O", "", 0},
      {"the input held through a clutch", &simpson, {"s ", "C2"}, DefinedModeOutcome::Refused,
       "Недопустимый режим остановки ", "    ведущего звена O", "", 0},
      {"undetermined", &lepelletier, {"b ", "c ", "C3"}, DefinedModeOutcome::Refused,
       "  Режим работы не определён  ", "", "", 0},
      {"a brake on X", &simpson, {"X ", "a "}, DefinedModeOutcome::Recorded, "", "", " Стоп X ", 0},
      {"X stopped by the rule", &simpson, {"a ", "b "}, DefinedModeOutcome::Recorded, "", "", " Стоп X ", 0},
      {"a ratio", &simpson, {"C2", "a "}, DefinedModeOutcome::Recorded, "", "", "   3.000", 0},
      {"N = 1, brake on X", &one, {"X "}, DefinedModeOutcome::Recorded, "", "", " Стоп X ", 0},
      {"N = 1, brake on a", &one, {"a "}, DefinedModeOutcome::Recorded, "", "", "   3.000", 0},
      {"N = 1, brake on O", &one, {"O "}, DefinedModeOutcome::Refused,
       "Недопустимый режим остановки ", "    ведущего звена O", "", 0},
  };
  for (const Case& c : cases) {
    RatioExpressionTable expression{};
    const DefinedMode d = judgeDefinedMode(c.scheme->topology, expression, cellsOf(c.scheme->topology, c.typed));
    EXPECT_EQ(d.outcome, c.outcome) << c.what;
    EXPECT_EQ(utf8(d.message.line1), c.line1) << c.what;
    EXPECT_EQ(utf8(d.message.line2), c.line2) << c.what;
    EXPECT_EQ(utf8(d.valueText), c.value) << c.what;
    EXPECT_EQ(d.clearCell, c.clearCell) << c.what;
  }
  // The recorded set is sorted: C2 a -> a (4), C2 (7).
  RatioExpressionTable expression{};
  const DefinedMode d = judgeDefinedMode(simpson.topology, expression, cellsOf(simpson.topology, {"C2", "a "}));
  EXPECT_EQ(d.sorted[1], simpson.element('a'));
  EXPECT_EQ(d.sorted[2], simpson.element('2'));
}

TEST(DefinedMode, ValueFieldTexts) {
  struct Case {
    float ratio;
    bool stopped;
    std::string text;
  } cases[] = {
      {0.0f, true, " Стоп X "},      {-999.999f, false, " Тоpмоз "}, {-999.9f, false, " Тоpмоз "},
      {-900.0f, false, " Разгон "},  {-888.8f, false, " Разгон "},   {-888.7f, false, "-888.700"},
      {2.5f, false, "   2.500"},     {0.0f, false, "   0.000"},
  };
  for (const Case& c : cases) EXPECT_EQ(utf8(modeValueText(c.ratio, c.stopped)), c.text) << c.ratio;
}

TEST(ElementListEntry, EditorPlaceAndDefaultText) {
  const Scheme simpson = simpsonThreeSpeed();
  EXPECT_EQ(elementListEditorText(simpson.topology), " s a b C1 C2 ");
  EXPECT_EQ(elementListColumn(13), 52);
  EXPECT_EQ(elementListColumn(36), 41);
  EXPECT_EQ(elementListColumn(1), 58);
}

TEST(ElementListEntry, ListsAreReadAsTheEntryReadsThem) {
  const Scheme plain = noClutches();       // links O C X d
  const Scheme simpson = simpsonThreeSpeed();
  struct Case {
    const Scheme* scheme;
    std::string text;
    ElementListFault fault;
    std::string letters;
    std::string line1, line2;
  } cases[] = {
      {&simpson, " s a b C1 C2 ", ElementListFault::None, "sab12", "", ""},
      {&simpson, "a b C1", ElementListFault::None, "ab1", "", ""},
      {&simpson, "abC1", ElementListFault::None, "ab1", "", ""},
      {&simpson, "a a b", ElementListFault::None, "ab", "", ""},
      {&simpson, "a X", ElementListFault::BadName, "", "Имя X недопустимо", ""},
      {&simpson, "a O", ElementListFault::BadName, "", "Имя O недопустимо", ""},
      {&simpson, "a C", ElementListFault::BadName, "", "Имя C недопустимо", ""},
      {&simpson, "a", ElementListFault::TooFew, "a", "Число тормозов и муфт", " недопустимо мало    "},
      {&plain, "d C", ElementListFault::None, "dC", "", ""},
      {&plain, "C d", ElementListFault::None, "dC", "", ""},
  };
  for (const Case& c : cases) {
    const ElementList l = parseElementList(c.scheme->topology, c.text);
    EXPECT_EQ(l.fault, c.fault) << c.text;
    if (c.fault != ElementListFault::BadName) {
      EXPECT_EQ(l.letters, c.letters) << c.text;
    }
    EXPECT_EQ(utf8(l.line1), c.line1) << c.text;
    EXPECT_EQ(utf8(l.line2), c.line2) << c.text;
  }
}

// From the study menu: the mode-definition screen with one element a mode records the
// stop of X and a ratio, refuses O, and ends with "Выход". A recorded ratio stays on show
// until a mouse button is pressed: a key does not take it away.
TEST(ModeScreen, OneElementModesAreRecordedFromTheScreen) {
  StudyRun run(oneSet(), "mode_screen");
  const std::string script = menuItem(2) +
                             modeCell(1, 1) + type("X") + key("Enter") + modeEnter() + key("Enter") + click(540, 300) +
                             modeCell(1, 1) + type("а") + key("Enter") + modeEnter() + click(540, 300) +
                             modeCell(1, 1) + type("O") + key("Enter") + modeEnter() + key("Enter") +
                             modeCell(1, 1) + type("a") + key("Enter") + modeEnter() + click(540, 300) +
                             modeEnter() + key("Enter") + modeExit() + menuItem(4);
  ASSERT_TRUE(run.run(script)) << run.traceTail();
  EXPECT_EQ(run.status, -1);
  ASSERT_EQ(run.table.ratioCount, 2);
  EXPECT_EQ(run.table.ratios[1], 0.0f);
  EXPECT_EQ(run.table.ratios[2], 3.0f);
  EXPECT_EQ(run.table.variantCounts[1], 1);
  EXPECT_EQ(run.table.variantCounts[2], 1);  // recorded twice, kept once
  EXPECT_EQ(run.table.variantElements[2][1][1], 3);
  EXPECT_EQ(run.screen.traceWith("\" Стоп X \"").size(), 1u);
  // After " Стоп X " the Enter comes and goes; the cell is cleared only after the press.
  const std::vector<std::string>& t = run.trace();
  std::size_t shown = 0;
  while (shown < t.size() && t[shown].find("\" Стоп X \"") == std::string::npos) ++shown;
  std::size_t cleared = shown;
  while (cleared < t.size() && t[cleared].find("x=55 y=28 font=FONT13") == std::string::npos) ++cleared;
  const std::vector<std::string> between(t.begin() + static_cast<long>(shown), t.begin() + static_cast<long>(cleared));
  EXPECT_EQ(between, (std::vector<std::string>{t[shown], "event key Enter", "event move 540 300", "event down left",
                                               "event up left"}));
  EXPECT_EQ(run.screen.traceWith("\"   3.000\"").size(), 2u);
  EXPECT_EQ(run.screen.traceWith("x=36 y=20 font=FONT13 colour=240 \"Недопустимый режим остановки \"").size(), 1u);
  EXPECT_EQ(run.screen.traceWith("\"   Забыли ввести 1 элемент   \"").size(), 1u);
  EXPECT_EQ(run.screen->xms().blockCount(), 2);  // the two planarity blocks only
}

// The element list from the menu: a bad name is refused and the default offered again,
// then a good list; a second list asks first that the modes are made anew.
TEST(ElementListScreen, RefusesThenEnumeratesAndAsksBeforeReplacing) {
  StudyRun run(simpsonThreeSpeed(), "element_list");
  const std::string script = menuItem(1) + elementListText("a X") + key("Enter") +
                             elementListText("a") + key("Enter") + elementListText("a b C1") +
                             menuItem(1) + click(476, 405) + key("F10") + menuItem(4);
  ASSERT_TRUE(run.run(script)) << run.traceTail();
  EXPECT_EQ(run.screen.traceWith("x=50 y=24 font=FONT13 colour=240 \"Имя X недопустимо\"").size(), 1u);
  EXPECT_EQ(run.screen.traceWith("x=48 y=24 font=FONT13 colour=240 \"Число тормозов и муфт\"").size(), 1u);
  EXPECT_EQ(run.screen.traceWith("x=48 y=25 font=FONT13 colour=240 \" недопустимо мало    \"").size(), 1u);
  // The default text, centred, as each entry opens and as F10 leaves the second; a
  // refused list comes back as it was typed (drawn as Enter ends the field and as the
  // field opens again).
  EXPECT_EQ(run.screen.traceWith("x=52 y=29 font=FONT13 colour=240 \" s a b C1 C2 \"").size(), 3u);
  EXPECT_EQ(run.screen.traceWith("x=52 y=29 font=FONT13 colour=240 \"a X          \"").size(), 2u);
  EXPECT_EQ(run.screen.traceWith("x=52 y=29 font=FONT13 colour=240 \"a            \"").size(), 2u);
  EXPECT_EQ(run.screen.traceWith("\"Список исследованных режимов  ра-\"").size(), 1u);
  EXPECT_EQ(run.table.ratioCount, 0);  // emptied by the question; F10 enumerated nothing
}

// The box before a new list: its "OK" is drawn on the grey face of the other boxes'
// buttons (on the yellow box alone the yellow label would not show), and keys typed
// while it (or the study menu) waits are dropped when it ends instead of going into the
// list's field.
TEST(ElementListScreen, TheReplaceBoxShowsItsOkAndDropsTheKeysTypedAtIt) {
  const Scheme simpson = simpsonThreeSpeed();
  {
    auto s = test_support::headless();
    ModeTable table{};
    table.ratioCount = 1;
    table.variantCounts[1] = 1;
    EXPECT_THROW(enterElementList(*s, simpson.topology, table), test_support::ScriptEnded);
    EXPECT_FALSE(s.traceWith("\"боты будет составляться заново.\"").empty());
    const int face = test_support::countColour(*s, 457, 397, 38, 17, 7);
    const int label = test_support::countColour(*s, 457, 397, 38, 17, 15);
    EXPECT_GT(face, 200);
    EXPECT_GT(label, 20);
  }
  StudyRun run(simpson, "keys_at_the_box");
  // Typed at the study menu and at the box: neither reaches the list's field.
  ASSERT_TRUE(run.run(type("q") + key("F10") + menuItem(1) + key("Enter") + menuItem(1) + type("zz") + key("F10") +
                      click(476, 405) + key("Enter") + menuItem(4)))
      << run.traceTail();
  EXPECT_TRUE(run.screen.traceWith("недопустимо").empty());
  EXPECT_EQ(run.table.ratioCount, studyOf(simpson).table.ratioCount);
}
