// The scheme check: every fault with its exact message lines, the efficiency
// replacement that lets the check go on, and what a passing check leaves behind.
#include "scheme/check_scheme.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "common/cp866.h"
#include "support/scheme_fixture.h"

using namespace scheme;

using namespace cp866::literals;
using namespace test_support;

namespace {

// One mechanism on three links is the smallest scheme that passes, so each count in the topology
// can be worked out by hand from the row.
TEST(CheckScheme, SingleRowPasses) {
  SchemeEntry entry = gridOf({{"OcX.", -2.0f, 0.97f}});
  SchemeTopology t = initialSchemeTopology();
  const SchemeCheckResult r = evaluateScheme(entry, t);
  EXPECT_EQ(r.faultCode, 0);
  EXPECT_EQ(r.replacementCount, 0);
  EXPECT_EQ(t.mechanismCount, 1);
  EXPECT_EQ(t.linkCount, 3);
  EXPECT_EQ(t.elementCount, 3);
  // Three links less one mechanism: 3 - 1 = 2, the lowest number of degrees the check accepts.
  EXPECT_EQ(t.dof, 2);
  // 0.97 lies between 0.01 and 1, so the check keeps it and counts no replacement.
  EXPECT_EQ(entry.efficiency[1], 0.97f);
}

// One faulty scheme and the answer it must give; an empty line1 or line2 means that line of the
// message must stay blank, and name only labels a failed expectation.
struct FaultCase {
  const char* name;
  SchemeEntry entry;
  int code;
  std::string_view line1;
  std::string_view line2;
};

// Slots 1 to 4 appear in the messages as x, y, z and k, so the row a fault sits in decides the
// letters expected. Link order does not matter: OaX and aOX are equal mechanisms, and clutches ab
// and ba block the same links. Degrees are links less mechanisms: nine letters in three rows give
// 9 - 3 = 6, while O, a, X, b in three rows give 4 - 3 = 1. Both of those schemes contain O and X,
// so code 7 cannot apply to them.
TEST(CheckScheme, EveryFaultWithItsLines) {
  const FaultCase cases[] = {
      {"LetterCount", gridOf({{"OXO.", -2.0f}}), 1, " Число звеньев механизма x   "_cp, " равно 2, а не трём.         "_cp},
      {"ClutchWithoutCarrier", gridOf({{"OaX.", -2.0f}, {"...."}, {"aO.1", 0.0f}}), 2, "Неверно введены звенья муфты "_cp, "как механизма с именем z.    "_cp},
      {"EqualMechanisms", gridOf({{"OaX.", -2.0f}, {"aOX.", 2.0f}}), 3, "Введены одинаковые звенья в  "_cp, "механизмах x и y.            "_cp},
      {"ClutchesOnSameLinks", gridOf({{"OaX.", -2.0f}, {".ab1", 0.0f}, {"ObX.", -3.0f}, {".ba2", 0.0f}}), 4, "Механизмы муфт с именами y и "_cp, "k блокируют одинаковые звенья"_cp},
      {"RepeatedClutchLetter", gridOf({{"OaX.", -2.0f}, {".ab1", 0.0f}, {"ObX.", -3.0f}, {".Ob1", 0.0f}}), 5, "Муфта C1 блокирует звенья    "_cp, "механизмов с именем y и k.   "_cp},
      {"ClutchLetterIsALink", gridOf({{"OaX.", -2.0f}, {"abX.", -2.0f}, {".Oba", 0.0f}}), 6, "Имя муфты Ca повторяется как "_cp, "имя звена планетарного механизма"_cp},
      {"NoInputNoOutput", gridOf({{"abc.", -2.0f}}), 7, "Отсутствует ведущее звено O. "_cp, "Отсутствует ведомое звено X. "_cp},
      {"NoInput", gridOf({{"abX.", -2.0f}}), 7, "Отсутствует ведущее звено O. "_cp, ""},
      {"NoOutput", gridOf({{"Obc.", -2.0f}}), 7, "", "Отсутствует ведомое звено X. "_cp},
      {"SixDegrees", gridOf({{"Oab.", -2.0f}, {"Xcd.", -2.0f}, {"efg.", -2.0f}}), 8, "Число степеней свободы   6   "_cp, "больше максимального числа 5."_cp},
      {"OneDegree", gridOf({{"OaX.", -2.0f}, {"ObX.", -2.0f}, {"abX.", -2.0f}}), 8, "Число степеней свободы   1   "_cp, "меньше минимального числа 2. "_cp},
      {"ParameterNearOne", gridOf({{"OaX.", -2.0f}, {"aXb.", 1.005f}}), 9, "Параметр  y  отличается  от  "_cp, "1.0 или 0.0 менее, чем на 0.01"_cp},
      {"ParameterNearZero", gridOf({{"OaX.", 0.005f}}), 9, "Параметр  x  отличается  от  "_cp, "1.0 или 0.0 менее, чем на 0.01"_cp},
  };
  // evaluateScheme writes to both its arguments, so each case gets its own copy of the entry and a
  // new topology; c.entry stays untouched for the comparison at the end.
  for (const FaultCase& c : cases) {
    SchemeEntry entry = c.entry;
    SchemeTopology t = initialSchemeTopology();
    const SchemeCheckResult r = evaluateScheme(entry, t);
    EXPECT_EQ(r.faultCode, c.code) << c.name;
    // Both sides are turned into UTF-8 so that a mismatch prints as readable Cyrillic.
    EXPECT_EQ(cp866::toUtf8(r.line1), cp866::toUtf8(c.line1)) << c.name;
    EXPECT_EQ(cp866::toUtf8(r.line2), cp866::toUtf8(c.line2)) << c.name;
    // After a fault the entry is as the user left it.
    EXPECT_EQ(entry.parameterK, c.entry.parameterK) << c.name;
    // The clutch cells matter most here, since a passing check rewrites them. Efficiency is not
    // compared.
    EXPECT_EQ(entry.slotLinkNames, c.entry.slotLinkNames) << c.name;
  }
}

// CP866 takes one byte per character, so size() counts characters. The lines are not all padded or
// cut to one width: 29, 30 and 32 all occur, and code that shows them must allow for the longest.
TEST(CheckScheme, LineLengths) {
  SchemeEntry entry = gridOf({{"OaX.", -2.0f}, {"abX.", -2.0f}, {".Oba", 0.0f}});
  SchemeTopology t = initialSchemeTopology();
  EXPECT_EQ(evaluateScheme(entry, t).line2.size(), 32u);
  entry = gridOf({{"OaX.", 1.0f}});
  const SchemeCheckResult r = evaluateScheme(entry, t);
  EXPECT_EQ(r.line1.size(), 29u);
  EXPECT_EQ(r.line2.size(), 30u);
}

TEST(CheckScheme, ParameterBorder) {
  SchemeTopology t = initialSchemeTopology();
  for (float k : {1.02f, 0.98f, -0.02f, 0.02f}) {
    SchemeEntry entry = gridOf({{"OaX.", k}});
    EXPECT_EQ(evaluateScheme(entry, t).faultCode, 0) << k;
  }
  for (float k : {1.005f, 0.995f, 0.0f, -0.005f}) {
    SchemeEntry entry = gridOf({{"OaX.", k}});
    EXPECT_EQ(evaluateScheme(entry, t).faultCode, 9) << k;
  }
}

// Slots 1 and 2 are out of range and get 0.98 (k = -2) and 0.965 (k = 2). The clutch's 0.0 is not
// reported, and exactly 1.0 in slot 4 is still allowed.
TEST(CheckScheme, EfficiencyReplacedAndCheckGoesOn) {
  SchemeEntry entry = gridOf({{"Oab.", -2.0f, 0.0f},
                              {"bcX.", 2.0f, 1.2f},
                              {".aO1", 0.0f, 0.0f},  // clutches have none
                              {"adX.", -2.5f, 1.0f}});
  SchemeTopology t = initialSchemeTopology();
  const SchemeCheckResult r = evaluateScheme(entry, t);
  EXPECT_EQ(r.faultCode, 0);
  // Stops the test on a wrong count, before the entries are read; they are numbered from 1, in
  // slot order here.
  ASSERT_EQ(r.replacementCount, 2);
  EXPECT_EQ(r.replacements[1].slot, 1);
  EXPECT_EQ(r.replacements[1].newEfficiency, 0.98f);
  EXPECT_EQ(r.replacements[2].slot, 2);
  EXPECT_EQ(r.replacements[2].newEfficiency, 0.965f);
  EXPECT_EQ(entry.efficiency[1], 0.98f);
  EXPECT_EQ(entry.efficiency[2], 0.965f);
  EXPECT_EQ(entry.efficiency[4], 1.0f);
  EXPECT_EQ(r.replacements[1].line1, "Внутренний КПД механизма  x  "_cp);
  EXPECT_EQ(r.replacements[2].line1, "Внутренний КПД механизма  y  "_cp);
  EXPECT_EQ(r.replacements[1].line2, "больше 1 или меньше 0.01"_cp);
}

// Neither 7.0 nor 5.0 raises a fault: a passing check sets k to 1 for a clutch and to 0 for an
// empty slot.
TEST(CheckScheme, NormalisationOnlyWithoutFault) {
  // Stray k values in a clutch slot (whose unused I-link cell repeats its carrier)
  // and in an empty slot.
  SchemeEntry entry = gridOf({{"OaX.", -2.0f}, {"aXa1", 7.0f},
                              {"....", 5.0f}});
  SchemeTopology t = initialSchemeTopology();
  EXPECT_EQ(evaluateScheme(entry, t).faultCode, 0);
  EXPECT_EQ(entry.parameterK[2], 1.0f);
  EXPECT_EQ(entry.parameterK[3], 0.0f);
  // The clutch slot ends up as its two links, then its name: a, X, C1. The repeated a is gone.
  EXPECT_EQ(entry.slotLinkNames[2][1], (MemberName{'a', ' '}));
  EXPECT_EQ(entry.slotLinkNames[2][2], (MemberName{'X', ' '}));
  EXPECT_EQ(entry.slotLinkNames[2][3], (MemberName{'C', '1'}));
  // Links O, a and X come first, and the clutch is the fourth element, listed by its digit alone.
  EXPECT_EQ(t.elementCount, 4);
  EXPECT_EQ(t.elementLetters[4], '1');
}

}  // namespace
