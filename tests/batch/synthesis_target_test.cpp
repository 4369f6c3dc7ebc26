// Target files: the defaults, and a located message for each kind of fault.
#include <gtest/gtest.h>

#include "batch/synthesis_target.h"

namespace {

TEST(TargetFile, EveryFieldButTheForwardRatiosHasItsDefault) {
  std::string error;
  const auto t = batch::targetFromJson(R"({"forward": [2.5, 1.5, 1]})", error);
  ASSERT_TRUE(t) << error;
  EXPECT_EQ(t->forward, (std::vector<double>{2.5, 1.5, 1}));
  EXPECT_TRUE(t->reverse.empty());
  EXPECT_DOUBLE_EQ(t->tolerance, 0.001);
  EXPECT_EQ(t->planetarySets, 2);
  EXPECT_EQ(t->engaged, 2);
  EXPECT_EQ(t->brakes.min, 0);
  EXPECT_EQ(t->brakes.max, t->shiftElements);
  EXPECT_DOUBLE_EQ(t->kMin, -4.5);
  EXPECT_DOUBLE_EQ(t->kMax, -1.5);
  EXPECT_TRUE(t->singleSwap);
  EXPECT_EQ(t->freeLinks.max, 1);
}

TEST(TargetFile, AFullTargetIsReadAsWritten) {
  std::string error;
  const auto t = batch::targetFromJson(
      R"({"forward": [4.7, 3.13], "reverse": [-3.3], "tolerance": 0.01, "planetarySets": 4,
          "shiftElements": 5, "engaged": 3, "brakes": {"min": 1, "max": 3},
          "k": {"min": -4, "max": -1.6}, "singleSwap": false, "freeLinks": {"min": 0, "max": 0}})",
      error);
  ASSERT_TRUE(t) << error;
  EXPECT_EQ(t->planetarySets, 4);
  EXPECT_EQ(t->brakes.min, 1);
  EXPECT_EQ(t->brakes.max, 3);
  EXPECT_DOUBLE_EQ(t->kMax, -1.6);
  EXPECT_FALSE(t->singleSwap);
  EXPECT_EQ(t->freeLinks.max, 0);
}

TEST(TargetFile, FaultsAreNamedByTheirPlace) {
  const struct {
    const char* text;
    const char* message;
  } table[] = {
      {"{\"forward\": [2.5,\n  1.5,]}", "line 2, column 7: not JSON"},
      {R"({"reverse": [-2]})", "forward: missing (the forward ratios, first gear first)"},
      {R"({"forward": [2.5, "x"]})", "forward[1]: not a number"},
      {R"({"forward": [2.5, -1]})", "forward[1]: a forward ratio is positive"},
      {R"({"forward": [2.5], "reverse": [2]})", "reverse[0]: a reverse ratio is negative"},
      {R"({"forward": [2.5], "engaged": 2.5})", "engaged: not a whole number"},
      {R"({"forward": [2.5], "planetarySets": 9})", "planetarySets: 9 lies outside 1 to 5"},
      {R"({"forward": [2.5], "k": {"min": -2, "max": -3}})", "k: min is not below max"},
      {R"({"forward": [2.5], "k": {"max": -0.5}})", "k.max: k of a simple set lies below -1 (ring over sun, negative)"},
      {R"({"forward": [2.5], "brakes": {"least": 1}})", "brakes.least: no such field"},
      {R"({"forward": [2.5], "tolerence": 0.01})", "tolerence: no such field"},
      {R"({"forward": [2.5], "singleSwap": 1})", "singleSwap: not true or false"},
      {R"({"forward": [2.5], "shiftElements": 2})", "shiftElements must exceed engaged"},
      {R"([2.5])", "the target: not an object"},
  };
  for (const auto& row : table) {
    std::string error;
    EXPECT_FALSE(batch::targetFromJson(row.text, error)) << row.text;
    EXPECT_EQ(error, row.message) << row.text;
  }
}

}  // namespace
