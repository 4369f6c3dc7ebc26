// Recording and enumerating modes, the validity rule, and reading element lists.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analysis/ratio_expression.h"
#include "common/cp866.h"
#include "study_fixture.h"

using namespace scheme;
using namespace analysis;

using namespace study_test;
using namespace cp866::literals;

namespace {

EngagedSet set(std::initializer_list<std::int16_t> elements) {
  EngagedSet e{};
  int p = 0;
  for (auto x : elements) e[++p] = x;
  return e;
}

// Sun O, ring a, carrier X, k = -2: braking a gives the ratio 3.
Scheme singleSet() { return schemeOf({"OaX."}); }

ModeJudgement judge(const Scheme& s, std::initializer_list<char> letters, bool screen = false) {
  EngagedSet e{};
  int p = 0;
  for (char c : letters) e[++p] = s.element(c);
  RatioExpressionTable expression{};
  return judgeElementSet(s.topology, expression, e, static_cast<std::int16_t>(p), screen);
}

}  // namespace

TEST(ModeRecording, SameSetTwiceAndExactRatioMatching) {
  ModeTable t;
  emptyModeTable(t);
  recordMode(t, 2.0f, set({3, 4}), 2);
  recordMode(t, 2.0f, set({3, 4}), 2);
  EXPECT_EQ(t.ratioCount, 1);
  EXPECT_EQ(t.variantCounts[1], 1);
  // Order matters: (4, 3) is another variant of the same ratio.
  recordMode(t, 2.0f, set({4, 3}), 2);
  EXPECT_EQ(t.variantCounts[1], 2);
  // The next float above 2.0 is another ratio for the screen.
  recordMode(t, std::nextafter(2.0f, 3.0f), set({3, 5}), 2);
  EXPECT_EQ(t.ratioCount, 2);
}

TEST(ModeRecording, FullTableAndFullRatioOverwriteTheLastPlace) {
  ModeTable t;
  emptyModeTable(t);
  for (int r = 1; r <= MAX_RATIOS; ++r) recordMode(t, static_cast<float>(r), set({3}), 1);
  recordMode(t, 99.0f, set({4}), 1);
  EXPECT_EQ(t.ratioCount, MAX_RATIOS);
  EXPECT_EQ(t.ratios[25], 99.0f);
  EXPECT_EQ(t.variantElements[25][1][1], 4);
  EXPECT_EQ(t.ratios[24], 24.0f);

  for (int v = 1; v <= MAX_VARIANTS; ++v) recordMode(t, 1.0f, set({static_cast<std::int16_t>(v + 2)}), 1);
  EXPECT_EQ(t.variantCounts[1], MAX_VARIANTS);
  recordMode(t, 1.0f, set({13}), 1);
  EXPECT_EQ(t.variantCounts[1], MAX_VARIANTS);
  EXPECT_EQ(t.variantElements[1][10][1], 13);
  EXPECT_EQ(t.variantElements[1][9][1], 11);
}

TEST(ModeMarking, DisplayOrderAndTheLimit) {
  ModeTable t;
  emptyModeTable(t);
  recordMode(t, 1.5f, set({3}), 1);
  recordMode(t, 1.5f, set({4}), 1);
  recordMode(t, 3.0f, set({5}), 1);
  recordMode(t, -2.0f, set({6}), 1);
  const SortedOrder order = displayOrder(t);
  EXPECT_EQ((std::vector<int>{order[1], order[2], order[3]}), (std::vector<int>{2, 1, 3}));
  ModeMarks marks{};
  marks[3][2] = 2;  // left over from an earlier selection
  EXPECT_EQ(markEveryVariant(t, order, marks, 2), 4);
  EXPECT_EQ(marks[1][1], 1);
  EXPECT_EQ(marks[2][1], 1);
  EXPECT_EQ(marks[2][2], 0);  // past the limit
  EXPECT_EQ(marks[3][1], 0);
  EXPECT_EQ(marks[3][2], 0);
  EXPECT_EQ(markEveryVariant(t, order, marks), 4);
  EXPECT_EQ(marks[2][2], 2);
  EXPECT_EQ(marks[3][1], 1);

  emptyModeTable(t);
  recordMode(t, 7.0f, set({3}), 1);
  EXPECT_EQ(displayOrder(t)[1], 1);
}

TEST(ModeEnumeration, FullTableOrRatioDropsWhatDoesNotFit) {
  const Scheme s = singleSet();
  OneBased<std::int16_t, MAX_ELEMENTS> list{};
  list[1] = s.element('a');
  RatioExpressionTable expression{};

  ModeTable t;
  emptyModeTable(t);
  enumerateModes(t, s.topology, expression, 1, list);  // one list of exactly N: one try
  ASSERT_EQ(t.ratioCount, 1);
  EXPECT_FLOAT_EQ(t.ratios[1], 3.0f);

  // 25 other ratios: the new one is dropped, nothing overwritten.
  emptyModeTable(t);
  for (int r = 1; r <= MAX_RATIOS; ++r) recordMode(t, 100.0f + static_cast<float>(r), set({4}), 1);
  enumerateModes(t, s.topology, expression, 1, list);
  EXPECT_EQ(t.ratioCount, MAX_RATIOS);
  EXPECT_EQ(t.ratios[25], 125.0f);

  // Within the tolerance: a new variant of the recorded ratio.
  emptyModeTable(t);
  recordMode(t, 3.0009f, set({5}), 1);
  enumerateModes(t, s.topology, expression, 1, list);
  EXPECT_EQ(t.ratioCount, 1);
  ASSERT_EQ(t.variantCounts[1], 2);
  EXPECT_EQ(t.variantElements[1][2][1], s.element('a'));
  // Outside it: a ratio of its own.
  emptyModeTable(t);
  recordMode(t, 3.0015f, set({5}), 1);
  enumerateModes(t, s.topology, expression, 1, list);
  EXPECT_EQ(t.ratioCount, 2);

  // A ratio with ten variants takes no eleventh.
  emptyModeTable(t);
  for (int v = 1; v <= MAX_VARIANTS; ++v) recordMode(t, 3.0f, set({static_cast<std::int16_t>(v + 3)}), 1);
  enumerateModes(t, s.topology, expression, 1, list);
  EXPECT_EQ(t.ratioCount, 1);
  EXPECT_EQ(t.variantCounts[1], MAX_VARIANTS);
  EXPECT_EQ(t.variantElements[1][10][1], 13);

  // The screen's mode found again by the enumeration is not added twice.
  emptyModeTable(t);
  RatioExpressionTable e2{};
  const ModeJudgement j = judge(s, {'a'}, true);
  recordMode(t, j.ratio, set({s.element('a')}), 1);
  enumerateModes(t, s.topology, e2, 1, list);
  EXPECT_EQ(t.ratioCount, 1);
  EXPECT_EQ(t.variantCounts[1], 1);
}

TEST(ModeValidity, TheFourVerdicts) {
  const Scheme simpson = simpsonThreeSpeed();
  // Screen rules: O refused, X the stop of X, before the expression is asked.
  EXPECT_EQ(judge(simpson, {'O', 'b'}, true).verdict, ModeVerdict::InputStopped);
  const ModeJudgement stopX = judge(simpson, {'b', 'X'}, true);
  EXPECT_EQ(stopX.verdict, ModeVerdict::OutputStopped);
  EXPECT_EQ(stopX.ratio, 0.0f);
  // Clutch 1 couples O to a, a held: the input would stand.
  EXPECT_EQ(judge(simpson, {'a', '1'}).verdict, ModeVerdict::InputStopped);
  // Sun and rear carrier held: the output stands.
  const ModeJudgement parked = judge(simpson, {'s', 'b'});
  EXPECT_EQ(parked.verdict, ModeVerdict::OutputStopped);
  EXPECT_GT(parked.t1, 0);
  EXPECT_EQ(parked.t2, 0);
  const ModeJudgement first = judge(simpson, {'b', '1'});
  EXPECT_EQ(first.verdict, ModeVerdict::Ratio);
  EXPECT_FLOAT_EQ(first.ratio, 2.5f);
  // A mechanism held on all three members fixes nothing about O and X.
  const Scheme apart = schemeOf({"OaX.", "bcd."});
  EXPECT_EQ(judge(apart, {'b', 'c', 'd'}).verdict, ModeVerdict::Undetermined);
}

TEST(ElementList, DefaultTextAndReading) {
  const Scheme simpson = simpsonThreeSpeed();
  EXPECT_EQ(defaultElementListText(simpson.topology), " s a b C1 C2 ");

  // Links A, B, C and a clutch D.
  const Scheme s = schemeOf({"OAX.", "ABC.", ".CBD"});
  ElementList l = parseElementList(s.topology, "A B CD");
  ASSERT_EQ(l.fault, ElementListFault::None);
  EXPECT_EQ(l.letters, "ABD");
  EXPECT_EQ(l.count, 3);
  EXPECT_EQ(l.elements[3], s.element('D'));
  l = parseElementList(s.topology, "A C");
  ASSERT_EQ(l.fault, ElementListFault::None);
  EXPECT_EQ(l.letters, "AC");
  EXPECT_EQ(l.elements[2], s.element('C'));
  // Blanks are optional and repeats count once.
  l = parseElementList(s.topology, "ABAB");
  EXPECT_EQ(l.letters, "AB");

  l = parseElementList(s.topology, "A X B");
  EXPECT_EQ(l.fault, ElementListFault::BadName);
  EXPECT_EQ(l.badName, 'X');
  EXPECT_EQ(l.line1, std::string("Имя X недопустимо"_cp));
  l = parseElementList(s.topology, "A Q");
  EXPECT_EQ(l.badName, 'Q');
  l = parseElementList(s.topology, " B ");
  EXPECT_EQ(l.fault, ElementListFault::TooFew);
  EXPECT_EQ(l.line1, std::string("Число тормозов и муфт"_cp));
  EXPECT_EQ(l.line2, std::string(" недопустимо мало    "_cp));
}
