// The two-DOF block through its pure functions: the canonical forms, the derivation on
// the initial set, and every check message with its digits.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "common/cp866.h"
#include "common/numfmt.h"
#include "synthesis/two_dof_block.h"

namespace {

using namespace synthesis;

std::string letters(const MemberLetters& m) { return {m[1], m[2], m[3]}; }

BlockGrid grid(const std::string& first, float k1, const std::string& second, float k2) {
  BlockGrid g;
  for (int m = 1; m <= 3; ++m) {
    g.gridLetters[1][m] = first[static_cast<std::size_t>(m - 1)];
    g.gridLetters[2][m] = second[static_cast<std::size_t>(m - 1)];
  }
  g.currentParameters = {{k1, k2}};
  return g;
}

std::vector<std::string> texts(const std::vector<TextLine>& lines) {
  std::vector<std::string> out;
  for (const auto& l : lines) out.push_back(cp866::toUtf8(l.text));
  return out;
}

TEST(CanonicalForm, EachRowOfTheTable) {
  struct Case {
    float k;
    const char* members;
    float canonical;
  } cases[] = {
      {-3.5f, "abc", -3.5f},        {-1.0f, "bac", -1.0f},           {-0.5f, "bac", -2.0f},
      {0.25f, "bca", -3.0f},        {0.5f, "cba", -1.0f},            {0.75f, "cba", -3.0f},
      {1.5f, "cab", -2.0f},         {2.0f, "cab", -1.0f},            {3.0f, "acb", -2.0f},
      {0.0f, "abc", 0.0f},          {1.0f, "abc", 1.0f},
  };
  for (const auto& c : cases) {
    char a = 'a', b = 'b', h = 'c';
    float k = c.k;
    canonicalizeMechanism(a, b, h, k);
    EXPECT_EQ(std::string({a, b, h}), c.members) << "k = " << c.k;
    EXPECT_FLOAT_EQ(k, c.canonical) << "k = " << c.k;
  }
}

// Inside the open intervals the step-by-step form of a derived mechanism agrees with the
// table; at 0.5 and 2 it ends at k = -1 with the I and II links the other way round.
TEST(CanonicalForm, DerivedMechanismsAgreeAndDifferOnlyAtTheBoundaries) {
  for (float k : {-7.0f, -1.5f, -0.8f, -0.1f, 0.1f, 0.3f, 0.6f, 0.9f, 1.2f, 1.9f, 2.5f, 40.0f}) {
    char a = 'a', b = 'b', h = 'c', a2 = 'a', b2 = 'b', h2 = 'c';
    float k1 = k, k2 = k;
    canonicalizeMechanism(a, b, h, k1);
    ASSERT_TRUE(canonicalizeDerived(a2, b2, h2, k2)) << k;
    EXPECT_EQ(std::string({a, b, h}), std::string({a2, b2, h2})) << k;
    EXPECT_NEAR(k1, k2, 1e-5f * std::fabs(k1)) << k;
    EXPECT_LE(k2, -1.0f);
  }
  struct Case {
    float k;
    const char* table;
    const char* derived;
  } boundaries[] = {{0.5f, "cba", "bca"}, {2.0f, "cab", "acb"}};
  for (const auto& c : boundaries) {
    char a = 'a', b = 'b', h = 'c', a2 = 'a', b2 = 'b', h2 = 'c';
    float k1 = c.k, k2 = c.k;
    canonicalizeMechanism(a, b, h, k1);
    ASSERT_TRUE(canonicalizeDerived(a2, b2, h2, k2));
    EXPECT_EQ(std::string({a, b, h}), c.table);
    EXPECT_EQ(std::string({a2, b2, h2}), c.derived);
    EXPECT_EQ(k1, -1.0f);
    EXPECT_EQ(k2, -1.0f);
  }
  // No mechanism for k = 0 or 1 or beyond the reals: refused, left as it was.
  for (float k : {0.0f, 1.0f, INFINITY, NAN}) {
    char a = 'a', b = 'b', h = 'c';
    float x = k;
    EXPECT_FALSE(canonicalizeDerived(a, b, h, x));
    EXPECT_EQ(std::string({a, b, h}), "abc");
  }
}

TEST(TwoDofBlock, TheInitialSetGivesMechanismsThreeAndFour) {
  TwoDofBlockSet set = initialTwoDofBlockSet();
  ASSERT_TRUE(calculateTwoDofBlock(gridFromSet(set), set).calculated);
  EXPECT_EQ(letters(set.blockLetters[1]), "tX#");
  EXPECT_EQ(letters(set.blockLetters[2]), "t1X");
  EXPECT_EQ(letters(set.blockLetters[3]), "t1#");
  EXPECT_EQ(letters(set.blockLetters[4]), "1#X");
  EXPECT_FLOAT_EQ(set.blockParameters[3], -14.0f / 13.0f);
  EXPECT_FLOAT_EQ(set.blockParameters[4], -2.25f);
  const std::vector<TextLine> lines = blockResultLines(set);
  EXPECT_EQ(texts(lines), (std::vector<std::string>{
                              "Из четырёх механизмов используются любые два:",
                              "X         1         1         #         ",
                              "#         X         #         X         ",
                              "t         t         t         1         ",
                              "  -3.500    -2.000    -1.077    -2.250  ",
                          }));
  const int places[][2] = {{30, 23}, {36, 26}, {36, 28}, {36, 30}, {32, 32}};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].column, places[i][0]);
    EXPECT_EQ(lines[i].row, places[i][1]);
  }
  EXPECT_EQ(texts(blockGridLines(gridFromSet(set))),
            (std::vector<std::string>{"X        1", "#        X", "t        t", "  -3.500    -2.000"}));
}

TEST(TwoDofBlock, AGivenMechanismIsStoredInCanonicalForm) {
  TwoDofBlockSet set = initialTwoDofBlockSet();
  ASSERT_TRUE(calculateTwoDofBlock(grid("abc", -0.5f, "abd", -3.0f), set).calculated);
  EXPECT_EQ(letters(set.blockLetters[1]), "bac");
  EXPECT_EQ(set.blockParameters[1], -2.0f);
  EXPECT_EQ(numfmt::formatFixed(gridFromSet(set).currentParameters[1], 8, 3), "  -2.000");
}

TEST(TwoDofBlock, EveryCheckMessageWithItsDigits) {
  struct Case {
    BlockGrid grid;
    std::vector<std::string> message;
    bool lettersTaken;
  } cases[] = {
      {grid("abc", -2, "dec", -3), {"Введено 5 различных  звеньев", "вместо 4"}, false},
      {grid("abc", -2, "abc", -3), {"Введено 3 различных  звеньев", "вместо 4"}, false},
      {grid("aab", -2, "cdb", -3), {"Планетарный механизм 1 содержит", "2 звена  вместо 3"}, false},
      {grid("aaa", -2, "bcd", -3), {"Планетарный механизм 1 содержит", "1 звена  вместо 3"}, false},
      {grid("abc", -2, "ddc", -3), {"Планетарный механизм 2 содержит", "2 звена  вместо 3"}, false},
      {grid("abc", 1.005f, "abd", 0.005f),
       {"Параметр первого  планетарного", "механизма должен отличаться   ", "от 1 более, чем на 0.01       "},
       true},
      {grid("abc", 0.005f, "abd", 0.005f),
       {"Параметр первого  планетарного", "механизма должен отличаться   ", "от 0 более, чем на 0.01       "},
       true},
      {grid("abc", 0.995f, "abd", 1.0f),
       {"Параметр второго  планетарного", "механизма должен отличаться   ", "от 1 более, чем на 0.01       "},
       true},
      {grid("abc", -2, "abd", 1.01f),
       {"Параметр второго  планетарного", "механизма должен отличаться   ", "от 1 более, чем на 0.01       "},
       true},
      {grid("abc", 0.01f, "abd", -2),
       {"Параметр первого  планетарного", "механизма должен отличаться   ", "от 0 более, чем на 0.01       "},
       true},
  };
  for (const auto& c : cases) {
    TwoDofBlockSet set = initialTwoDofBlockSet();
    const BlockOutcome outcome = calculateTwoDofBlock(c.grid, set);
    EXPECT_FALSE(outcome.calculated);
    EXPECT_EQ(texts(outcome.message), c.message);
    // The parameters stay the last accepted ones; the letters only once they passed.
    EXPECT_EQ(set.blockParameters, initialTwoDofBlockSet().blockParameters);
    EXPECT_EQ(set.blockLetters[1] == c.grid.gridLetters[1], c.lettersTaken) << c.message[0];
  }
  TwoDofBlockSet set = initialTwoDofBlockSet();
  const std::vector<TextLine> letter = calculateTwoDofBlock(grid("abc", -2, "dec", -3), set).message;
  EXPECT_EQ(letter[0].column, 36);
  EXPECT_EQ(letter[0].row, 20);
}

TEST(TwoDofBlock, ParametersJustPastTheLimitsAreAccepted) {
  for (float k : {0.011f, 1.011f, -0.011f}) {
    TwoDofBlockSet set = initialTwoDofBlockSet();
    EXPECT_TRUE(calculateTwoDofBlock(grid("abc", k, "abd", -3.0f), set).calculated) << k;
    EXPECT_TRUE(calculateTwoDofBlock(grid("abc", -3.0f, "abd", k), set).calculated) << k;
  }
}

// Two mechanisms of one parameter with their own links and shared links in the same
// places: the own links turn together, and nothing is derived or stored.
TEST(TwoDofBlock, OwnLinksTurningTogetherGiveTheirMessageAndStoreNothing) {
  for (const auto& [first, second, k] : {std::tuple{"abc", "abd", -2.0f}, std::tuple{"cab", "dab", -3.5f},
                                          std::tuple{"abc", "bad", -1.0f}}) {
    TwoDofBlockSet set = initialTwoDofBlockSet();
    const BlockOutcome outcome = calculateTwoDofBlock(grid(first, k, second, k), set);
    EXPECT_FALSE(outcome.calculated) << first << " " << second;
    EXPECT_EQ(texts(outcome.message),
              (std::vector<std::string>{"Собственные звенья механизмов ", "всегда вращаются с одной      ",
                                        "скоростью: других механизмов  ", "у блока нет                   "}));
    EXPECT_EQ(set.blockParameters, initialTwoDofBlockSet().blockParameters);
    EXPECT_EQ(letters(set.blockLetters[3]), "   ");
    EXPECT_EQ(letters(set.blockLetters[1]), first);
  }
}

}  // namespace
