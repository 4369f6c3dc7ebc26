// The derivation of the topology from the grid, the element look-up and the putting
// back of k after a file read.
#include <gtest/gtest.h>

#include <string>

#include "common/cp866.h"
#include "scheme/scheme_model.h"
#include "support/scheme_fixture.h"

using namespace scheme;

using namespace cp866::literals;
using test_support::setSlot;

namespace {

// Joins the element letters in number order, so one string comparison checks the whole numbering.
// The loop also stops at ELEMENT_LETTER_PLACES because elementCount may exceed the places: a grid
// of 24 links below has 14 of them.
std::string elements(const SchemeTopology& t) {
  std::string out;
  for (int e = 1; e <= t.elementCount && e <= ELEMENT_LETTER_PLACES; ++e) out += t.elementLetters[e];
  return out;
}

TEST(SchemeModel, InitialValues) {
  const SchemeEntry e = initialSchemeEntry();
  std::string names(e.mechanismNames.begin(), e.mechanismNames.end());
  EXPECT_EQ(names, "xyzkmpst");
  std::string title(e.title.begin(), e.title.end());
  // CP866 takes one byte a letter, so 16 bytes plus 40 blanks make 56. The comparison covers the
  // whole array, so the tail must hold blanks and not zero bytes.
  const std::string expected = std::string("расчет Без имени"_cp) + std::string(40, ' ');
  EXPECT_EQ(title, expected);
  EXPECT_EQ(e.slotCount, 8);
  EXPECT_EQ(e.minDof, 2);
  EXPECT_EQ(e.maxDof, 5);
  EXPECT_EQ(e.entryByTeeth, 0);
  for (int s = 1; s <= 8; ++s) {
    EXPECT_EQ(e.gridClutch[s], BLANK);
    EXPECT_EQ(e.slotLinkNames[s][3], MemberName{});
  }
}

TEST(SchemeModel, EmptyGridHasNoMechanisms) {
  SchemeEntry e = initialSchemeEntry();
  SchemeTopology t = initialSchemeTopology();
  buildTopology(e, t);
  EXPECT_EQ(t.mechanismCount, 0);
  EXPECT_EQ(t.linkCount, 0);
  EXPECT_EQ(elements(t), "");
  // Places 1 and 2 hold O and X even while the count is zero. Whether an element is in use follows
  // from elementCount, not from its letter.
  EXPECT_EQ(t.elementLetters[1], 'O');
  EXPECT_EQ(t.elementLetters[2], 'X');
}

TEST(SchemeModel, OnePlanetaryMechanism) {
  SchemeEntry e = initialSchemeEntry();
  SchemeTopology t = initialSchemeTopology();
  setSlot(e, 3, "OcX.");
  // The values are entered under slot 3 and must come out of the hand-over under mechanism 1,
  // since mechanisms are numbered without the empty slots.
  e.parameterK[3] = -2.0f;
  e.efficiency[3] = 0.97f;
  buildTopology(e, t);
  EXPECT_EQ(t.mechanismCount, 1);
  EXPECT_EQ(t.mechanismSlots[1], 3);
  EXPECT_EQ(t.planetaryCount, 1);
  EXPECT_EQ(t.linkCount, 3);
  EXPECT_EQ(t.elementCount, 3);
  // The expected value fits links less planetary mechanisms: 3 - 1 = 2 here, and 24 - 8 = 16 in
  // the capacity test.
  EXPECT_EQ(t.dof, 2);
  EXPECT_EQ(t.engagedPerMode, 1);
  EXPECT_EQ(t.memberCount, 3);
  EXPECT_EQ(elements(t), "OXc");
  EXPECT_EQ((e.slotLinkNames[3][1]), (MemberName{'O', ' '}));
  EXPECT_EQ((e.slotLinkNames[3][2]), (MemberName{'c', ' '}));
  EXPECT_EQ((e.slotLinkNames[3][3]), (MemberName{'X', ' '}));
  handOverToStudy(e, t);
  EXPECT_EQ(t.mechanismElements[1][1], 1);  // I link O
  EXPECT_EQ(t.mechanismElements[1][2], 3);  // II link c
  EXPECT_EQ(t.mechanismElements[1][3], 2);  // carrier X
  EXPECT_EQ(t.mechanismK[1], -2.0f);
  EXPECT_EQ(t.mechanismEfficiency[1], 0.97f);
  EXPECT_EQ(t.mechanismK[2], 0.0f);
}

TEST(SchemeModel, ClutchSlotNamesAndElement) {
  SchemeEntry e = initialSchemeEntry();
  SchemeTopology t = initialSchemeTopology();
  setSlot(e, 1, "OaX.");
  e.parameterK[1] = -2.0f;
  setSlot(e, 2, ".ba1");  // clutch 1 between I link a (carrier row) and II link b
  e.parameterK[2] = 5.0f;
  setSlot(e, 4, "abX.");
  e.parameterK[4] = 3.0f;
  buildTopology(e, t);
  EXPECT_EQ(t.mechanismCount, 3);
  EXPECT_EQ(t.clutchCount, 1);
  EXPECT_EQ(t.planetaryCount, 2);
  // These are mechanism numbers, not slots: slots 1, 2 and 4 become mechanisms 1, 2 and 3, and the
  // clutch in the middle is left out of the planetary list.
  EXPECT_EQ(t.planetaryMechanisms[1], 1);
  EXPECT_EQ(t.planetaryMechanisms[2], 3);
  EXPECT_EQ(t.clutchLetters[1], '1');
  EXPECT_EQ((e.slotLinkNames[2][1]), (MemberName{'a', ' '}));
  EXPECT_EQ((e.slotLinkNames[2][2]), (MemberName{'b', ' '}));
  EXPECT_EQ((e.slotLinkNames[2][3]), (MemberName{'C', '1'}));
  // buildTopology writes to the entry too: the 5.0 set above is replaced, as a clutch has k = 1.
  EXPECT_EQ(e.parameterK[2], 1.0f);
  EXPECT_EQ(elements(t), "OXab1");
  // The clutch takes no degree of freedom away: four links O, X, a, b less two planetary
  // mechanisms leave 2.
  EXPECT_EQ(t.dof, 2);
  handOverToStudy(e, t);
  EXPECT_EQ(t.mechanismElements[2][1], 3);  // a
  EXPECT_EQ(t.mechanismElements[2][2], 4);  // b
  EXPECT_EQ(t.mechanismElements[2][3], 5);  // the clutch
  EXPECT_EQ(t.mechanismK[2], 1.0f);
}

TEST(SchemeModel, SlotCountsAndLetters) {
  struct Case {
    const char* cells;
    int mechanisms;
  } cases[] = {
      {"aa..", 0},  // one distinct letter: not complete, not empty either
      {"OOX.", 0},  // two distinct letters
      {"abc.", 1},
      {"abcd", 0},  // four
      {"a.ab", 0},
  };
  // A slot counts as a mechanism with exactly three distinct letters. Filled cells are not enough:
  // "a.ab" fills three of them with two letters.
  for (const auto& c : cases) {
    SchemeEntry e = initialSchemeEntry();
    SchemeTopology t = initialSchemeTopology();
    setSlot(e, 5, c.cells);
    buildTopology(e, t);
    EXPECT_EQ(t.mechanismCount, c.mechanisms) << c.cells;
  }
}

TEST(SchemeModel, LowerCaseOAndXAreOrdinaryLinks) {
  SchemeEntry e = initialSchemeEntry();
  SchemeTopology t = initialSchemeTopology();
  setSlot(e, 1, "OcX.");
  setSlot(e, 2, "oxc.");
  buildTopology(e, t);
  // Case matters in the look-up: o and x get the next free numbers after c, 4 and 5, while O and X
  // stay at 1 and 2.
  EXPECT_EQ(elements(t), "OXcox");
  EXPECT_EQ(findElement(t, 'o'), 4);
  EXPECT_EQ(findElement(t, 'x'), 5);
  EXPECT_EQ(findElement(t, 'O'), 1);
  EXPECT_EQ(findElement(t, 'X'), 2);
}

TEST(SchemeModel, FindElementAbsentLetter) {
  SchemeEntry e = initialSchemeEntry();
  SchemeTopology t = initialSchemeTopology();
  setSlot(e, 1, "OcX.");
  buildTopology(e, t);
  // An absent letter gives elementCount + 1, here 3 + 1 = 4, and not zero. A caller has to compare
  // the result with the count.
  EXPECT_EQ(findElement(t, 'q'), 4);
  EXPECT_EQ(findElement(t, 'c'), 3);
}

// Twenty-four different links in eight slots: the lists stop at their capacities and
// nothing is written or read past them.
TEST(SchemeModel, ListsStopAtTheirCapacities) {
  SchemeEntry e = initialSchemeEntry();
  SchemeTopology t = initialSchemeTopology();
  const std::string letters = "abcdefghijklmnpqrstuvwyz";  // 24, no O or X
  for (int s = 1; s <= 8; ++s) {
    // Slot 1 gets "abc." and slot 8 "wyz.", so no link is shared between slots.
    const std::string cells = letters.substr(static_cast<std::size_t>(3 * (s - 1)), 3) + ".";
    setSlot(e, s, cells.c_str());
  }
  buildTopology(e, t);
  EXPECT_EQ(t.mechanismCount, 8);
  EXPECT_EQ(t.linkCount, 24);
  EXPECT_EQ(t.elementCount, 24);
  EXPECT_EQ(t.dof, 16);
  // Counting from 3 for a, the twelfth letter l fills place 14, the last one. The next letter, m,
  // has no place and is reported as 24 + 1 = 25, as is w, the first link of slot 8.
  EXPECT_EQ(t.elementLetters[14], 'l');
  EXPECT_EQ(findElement(t, 'm'), 25);  // beyond the 14 places: absent
  EXPECT_EQ(findElement(t, 'a'), 3);
  handOverToStudy(e, t);
  EXPECT_EQ(t.mechanismElements[8][1], 25);

  // Eight clutch slots on top of the links: the clutch letters fall off the end.
  SchemeEntry c = initialSchemeEntry();
  for (int s = 1; s <= 8; ++s) {
    const char cells[5] = {'.', letters[static_cast<std::size_t>(2 * s - 2)],
                           letters[static_cast<std::size_t>(2 * s - 1)],
                           static_cast<char>('1' + s - 1), 0};
    setSlot(c, s, cells);
  }
  // t still holds the result of the first grid, so the counts below also need buildTopology to
  // start afresh.
  buildTopology(c, t);
  EXPECT_EQ(t.clutchCount, 8);
  EXPECT_EQ(t.linkCount, 16);
  EXPECT_EQ(t.elementCount, 24);
  handOverToStudy(c, t);
}

TEST(SchemeModel, RestoreParametersKeepsPlanetarySlots) {
  SchemeEntry e = initialSchemeEntry();
  SchemeTopology t = initialSchemeTopology();
  setSlot(e, 1, "OaX.");
  setSlot(e, 2, ".ab1");
  setSlot(e, 4, "abX.");
  // The topology must exist before the restore, which finds the planetary slots through its lists.
  // The k values are set afterwards, as a file read would leave them.
  buildTopology(e, t);
  e.parameterK[1] = -2.0f;
  e.parameterK[2] = 1.0f;
  e.parameterK[4] = 2.5f;
  e.parameterK[7] = 9.0f;  // no mechanism there
  restoreParameters(e, t);
  EXPECT_EQ(e.parameterK[1], -2.0f);
  EXPECT_EQ(e.parameterK[2], 0.0f);  // clutch: 1.0 again at the next check
  EXPECT_EQ(e.parameterK[4], 2.5f);
  EXPECT_EQ(e.parameterK[7], 0.0f);
}

TEST(SchemeModel, RestoreParametersFromTeeth) {
  SchemeEntry e = initialSchemeEntry();
  SchemeTopology t = initialSchemeTopology();
  setSlot(e, 1, "OaX.");
  setSlot(e, 2, "abX.");
  buildTopology(e, t);
  e.entryByTeeth = 1;
  e.parameterK[1] = -1.5f;
  e.parameterK[2] = -4.0f;
  e.teethZ1[1] = 30;
  e.teethZ2[1] = -70;
  e.teethZ1[2] = 0;  // Z1 = 0: k stays as read
  e.teethZ2[2] = 50;
  restoreParameters(e, t);
  // Under entry by teeth k is Z2 / Z1, with the sign carried by the tooth number: -70 / 30
  // replaces the -1.5 read. The comparison is exact, so the quotient must round as this float
  // division does.
  EXPECT_EQ(e.parameterK[1], -70.0f / 30.0f);
  EXPECT_EQ(e.parameterK[2], -4.0f);

  e.entryByTeeth = 0;
  e.parameterK[1] = -1.5f;
  restoreParameters(e, t);
  EXPECT_EQ(e.parameterK[1], -1.5f);  // numbers entry ignores the teeth
}

TEST(SchemeModel, RestoreParametersIgnoresNumbersOutsideTheLists) {
  SchemeEntry e = initialSchemeEntry();
  SchemeTopology t = initialSchemeTopology();
  e.parameterK.fill(3.0f);
  // Each list is filled with numbers beyond its range. One chain remains usable, planetary 1 to
  // mechanism 1 to slot 6, so k survives in slot 6 and is cleared in the other seven.
  t.planetaryCount = 200;
  t.planetaryMechanisms.fill(9);
  t.planetaryMechanisms[1] = 1;
  t.planetaryMechanisms[2] = -3;
  t.mechanismSlots.fill(40);
  t.mechanismSlots[1] = 6;
  restoreParameters(e, t);
  for (int s = 1; s <= 8; ++s) EXPECT_EQ(e.parameterK[s], s == 6 ? 3.0f : 0.0f) << s;
}

}  // namespace
