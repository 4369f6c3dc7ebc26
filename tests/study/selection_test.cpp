// The equivalent-mode screen: pages per degree of freedom, the table's lines, the cell
// under the pointer, the marks, and the two messages of "Выход".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/ratio_expression.h"
#include "common/cp866.h"
#include "study/mode_selection.h"
#include "study_harness.h"

using namespace scheme;
using namespace analysis;

using namespace study;

using namespace study_test;
using namespace modes_test;

namespace {

// Tests the equivalent-mode screen on two levels: first the paging, line, pointer and mark
// functions called directly, then the whole screen run headless on a script of clicks. The tables
// come from tableOf, so each expected row and cell follows from the ratios and elements passed in.
// Selection holds the arrays and the count, and its view hands them to the study code, so what
// that code writes is read back from the fields. Direct tests call prepareSelection before reading
// rows; selectEquivalentModes sorts for itself.
struct Selection {
  SortedRatios sortedRatios{};
  SortedOrder sortedOrder{};
  ModeMarks marks{};
  std::int16_t count = 0;
  // Declared last because members are initialised in order and the view is built from the four
  // above it.
  ModeSelection view{sortedRatios, sortedOrder, marks, count};
};

// `ratios` recorded in order, each with `variants` element sets taken from `elements`.
ModeTable tableOf(const std::vector<float>& ratios, int variants, int engaged,
                  const std::vector<std::int16_t>& elements) {
  ModeTable t{};
  for (float r : ratios) {
    // Counted before it is used as an index, so ratios start at place 1 and the count is also the
    // last place filled.
    ++t.ratioCount;
    t.ratios[t.ratioCount] = r;
    t.variantCounts[t.ratioCount] = static_cast<std::int16_t>(variants);
    // Each variant starts one element further on and wraps round: from {3, 4, 5} with two engaged,
    // variant 3 takes 5 and then 3. `elements` must not be empty, as its size is the divisor.
    for (int v = 1; v <= variants; ++v)
      for (int p = 1; p <= engaged; ++p)
        t.variantElements[t.ratioCount][v][p] = elements[static_cast<std::size_t>((v + p - 2) % elements.size())];
  }
  return t;
}

// A code-page-866 text as the trace quotes it.
std::string quotedForTrace(const std::string& cp866Text) {
  std::string out;
  // Escaping after the conversion is sound because UTF-8 puts no quote or backslash byte inside a
  // longer character.
  for (char c : cp866::toUtf8(cp866Text)) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

std::vector<std::string> utf8Lines(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const auto& l : lines) out.push_back(cp866::toUtf8(l));
  return out;
}

}  // namespace

TEST(SelectionPages, RowsPerPageFollowTheDegreesOfFreedom) {
  // Not one plain division: 45 / 2 and 45 / 4 round down to 22 and 11, but three lines a row give
  // 14, not 15.
  EXPECT_EQ(selectionRowsPerPage(1), 45);
  EXPECT_EQ(selectionRowsPerPage(2), 22);
  EXPECT_EQ(selectionRowsPerPage(3), 14);
  EXPECT_EQ(selectionRowsPerPage(4), 11);
  // A page past the end is not pulled back: page 3 of 12 ratios at 11 a page starts at 2 x 11 + 1
  // = 23 and ends at 12. First above last marks it as empty.
  struct Case {
    int ratios, engaged, page, first, last;
  } cases[] = {
      {12, 4, 1, 1, 11}, {12, 4, 2, 12, 12}, {12, 4, 3, 23, 12}, {25, 1, 1, 1, 25},
      {25, 2, 2, 23, 25}, {14, 3, 1, 1, 14},  {15, 3, 2, 15, 15},
  };
  for (const Case& c : cases) {
    const SelectionPage pg = selectionPage(c.ratios, c.engaged, c.page);
    EXPECT_EQ(pg.first, c.first) << c.ratios << " " << c.engaged << " " << c.page;
    EXPECT_EQ(pg.last, c.last) << c.ratios << " " << c.engaged << " " << c.page;
  }
  // Zero rather than 12 - 23 + 1 = -10.
  EXPECT_EQ(selectionPage(12, 4, 3).shown(), 0);
  // The buttons stand below the last row shown, so they move with the page: ten rows fewer of four
  // 8-pixel lines bring them up by 320, from 432 to 112.
  EXPECT_EQ(selectionButtonY(4, 11), 432);
  EXPECT_EQ(selectionButtonY(4, 1), 112);
  EXPECT_EQ(selectionButtonY(1, 45), 448);
}

TEST(SelectionTable, RowsInDecreasingRatioWithTheStopOfXNamed) {
  const Scheme simpson = simpsonThreeSpeed();  // O X s a b 1 2; five links
  // Recorded out of order on purpose. Elements 3 and 6 are s and C1 in the scheme's numbering, and
  // the zero ratio is the row expected to name the stopped X.
  const ModeTable t = tableOf({-1.8f, 2.5f, -999.999f, 0.0f}, 1, 2, {3, 6});
  Selection s;
  prepareSelection(t, s.view);
  // sortedOrder leads from a displayed row to the recorded place: 2.5 was recorded second and
  // comes first.
  EXPECT_EQ(s.sortedOrder[1], 2);
  EXPECT_EQ(s.sortedOrder[2], 4);
  EXPECT_EQ(s.sortedOrder[3], 1);
  EXPECT_EQ(s.sortedOrder[4], 3);
  // Each ratio takes one line per engaged element, with the ratio on the first line only. -999.999
  // is expected rounded to a whole number with its point kept.
  EXPECT_EQ(utf8Lines(selectionBodyLines(simpson.topology, t, s.view, 1, 4)),
            (std::vector<std::string>{
                "│ 1│   2.500│ s                           │",
                "│  │        │C1                           │",
                "│ 2│ СТОП X │ s                           │",
                "│  │        │C1                           │",
                "│ 3│  -1.800│ s                           │",
                "│  │        │C1                           │",
                "│ 4│  -1000.│ s                           │",
                "│  │        │C1                           │",
            }));
  // One ratio: no sort, row 1 is that ratio.
  const ModeTable one = tableOf({1.5f}, 1, 2, {4, 5});
  Selection s1;
  prepareSelection(one, s1.view);
  EXPECT_EQ(s1.sortedOrder[1], 1);
  // Ten variants fill the 29 places exactly.
  const ModeTable ten = tableOf({1.0f}, 10, 2, {3, 4, 5, 6, 7});
  Selection s10;
  prepareSelection(ten, s10.view);
  EXPECT_EQ(utf8Lines(selectionBodyLines(simpson.topology, ten, s10.view, 1, 1))[0],
            "│ 1│   1.000│ s  a  b C1 C2  s  a  b C1 C2│");
}

TEST(SelectionTable, PointerCellsAndMarks) {
  const ModeTable t = tableOf({3.0f, 2.0f}, 3, 2, {3, 4, 5});
  Selection s;
  prepareSelection(t, s.view);
  // Rows are 2 x 8 = 16 pixels high from y = 72, so 87 is still row 1 and 88 is row 2. Variant
  // columns are 24 wide from x = 384, which puts 440 in the third.
  struct Case {
    int x, y, row, variant;
  } cases[] = {
      {392, 76, 1, 1},  {392, 87, 1, 1},  {392, 88, 2, 1}, {440, 76, 1, 3},
      {464, 76, 0, 0},  // right of the last variant
      {392, 71, 0, 0},  // the header
      {370, 76, 0, 0},  // the ratio column
      {392, 104, 0, 0}, // below the last row
  };
  for (const Case& c : cases) {
    const SelectionCell cell = selectionCellAt(t, s.view, 2, 1, c.x, c.y);
    EXPECT_EQ(cell.row, c.row) << c.x << "," << c.y;
    EXPECT_EQ(cell.variant, c.variant) << c.x << "," << c.y;
  }
  // The result tells whether the cell is marked after the call; a set mark holds its variant's
  // number, not 1.
  EXPECT_TRUE(toggleModeMark(s.marks, 1, 3));
  EXPECT_EQ(s.marks[1][3], 3);
  EXPECT_FALSE(toggleModeMark(s.marks, 1, 3));
  EXPECT_EQ(countModeMarks(s.marks), 0);
  markAllModes(t, s.view);
  EXPECT_EQ(countModeMarks(s.marks), 6);
  EXPECT_EQ(s.marks[2][2], 2);
  clearAllMarks(s.marks);
  EXPECT_EQ(countModeMarks(s.marks), 0);
}

// Five degrees of freedom, 12 ratios: 11 rows, then row 12 alone; "Next>" again does
// nothing; "<Back" returns; a click marks the cell under it.
TEST(SelectionScreen, PagesOfTheFiveDofTable) {
  const Scheme chain = fiveDofChain();
  // The page size of 11 and all the click positions below rest on this 4.
  ASSERT_EQ(chain.topology.engagedPerMode, 4);
  std::vector<float> ratios;
  // Recorded in rising order, so the screen shows them reversed and row 1 is ratio 12.
  for (int r = 1; r <= 12; ++r) ratios.push_back(static_cast<float>(r));
  const ModeTable t = tableOf(ratios, 1, 4, {3, 4, 5, 6});
  Selection s;
  // Each button is placed for the rows on the page showing at that moment: the second Next and the
  // Back are clicked on page 2, which has one row.
  const std::string script = selectionButton(SelectionButton::Next, 4, 11) +
                             selectionButton(SelectionButton::Next, 4, 1) +
                             selectionButton(SelectionButton::Back, 4, 1) + selectionCell(4, 2, 1) +
                             selectionButton(SelectionButton::Exit, 4, 11);
  auto screen = test_support::headless(script);
  selectEquivalentModes(*screen, chain.topology, t, s.view);
  std::vector<std::string> firstLines;
  for (const std::string& l : tracedTexts(*screen.trace, "text drawText8 x=35 y=9 "))
    firstLines.push_back(l.substr(0, 8));
  // Eight bytes reach the second bar, since a bar takes three in UTF-8. A Next that redrew page 2
  // would add a fourth entry.
  EXPECT_EQ(firstLines, (std::vector<std::string>{"│ 1│", "│12│", "│ 1│"}));
  EXPECT_EQ(screen.traceWith("text drawText8 x=35 y=13 ").size(), 3u);  // row 2 on pages 1, 1
  EXPECT_EQ(screen.traceWith("text drawText8 x=35 y=53 ").size(), 2u);  // row 12's border or row 11
  EXPECT_EQ(s.count, 1);
  // Marks go by displayed row, not recorded place; row 2 of the twelve is the ratio recorded
  // eleventh.
  EXPECT_EQ(s.marks[2][1], 1);
  EXPECT_EQ(s.sortedOrder[2], 11);
}

TEST(SelectionScreen, MoreThan25MarksCannotBeLeft) {
  const Scheme simpson = simpsonThreeSpeed();
  const ModeTable t = tableOf({3.0f, 2.0f, 1.0f}, 10, 2, {3, 4, 5, 6, 7});
  Selection s;
  // Three ratios of ten variants give 30 marks, so the first Exit is refused. Each Enter ends a
  // message; after None the second Exit leaves with nothing chosen.
  const std::string script = selectionButton(SelectionButton::All, 2, 3) +
                             selectionButton(SelectionButton::Exit, 2, 3) + key("Enter") +
                             selectionButton(SelectionButton::None, 2, 3) +
                             selectionButton(SelectionButton::Exit, 2, 3) + key("Enter");
  auto screen = test_support::headless(script);
  selectEquivalentModes(*screen, simpson.topology, t, s.view);
  const std::vector<std::string> lines = tooManyModesLines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(cp866::toUtf8(lines[3]), "кнопку \" Ничего \".            ");
  for (int i = 0; i < 4; ++i) {
    // Counted in code page 866, where a byte is a column; the UTF-8 form of the Russian text is
    // longer.
    EXPECT_EQ(lines[static_cast<std::size_t>(i)].size(), 30u);
    EXPECT_EQ(screen.traceWith("x=6 y=" + std::to_string(20 + i) + " font=FONT13 colour=240 \"" +
                               quotedForTrace(lines[static_cast<std::size_t>(i)]) + "\"").size(), 1u) << i;
  }
  EXPECT_EQ(screen.traceWith("\"Не выбран ни один режим работы\"").size(), 1u);
  EXPECT_EQ(s.count, 0);
  EXPECT_EQ(countModeMarks(s.marks), 0);
}

TEST(SelectionScreen, AnEmptyTableReturnsAtOnce) {
  const ModeTable t{};
  Selection s;
  // A value other than zero, so that a count reset by the call would show.
  s.count = 7;
  auto screen = test_support::headless();
  selectEquivalentModes(*screen, simpsonThreeSpeed().topology, t, s.view);
  EXPECT_EQ(s.count, 7);
  // Nothing was drawn and no input was taken.
  EXPECT_TRUE(screen.trace->empty());
}
