// Partial runs of the search: their text gives back every bit, slices of the chunks in
// any order merge into the one-process answer, and a checkpoint is continued only by the
// search that wrote it.
#include <gtest/gtest.h>

#include <cmath>

#include "batch/synthesis_cluster.h"
#include "support/scratch_directory.h"
#include "support/synthesis_targets.h"

namespace {

using namespace batch;

// The Simpson class with no more brakes than shift elements (the same space).
topology::Target simpson() {
  topology::Target t = test_support::simpsonThreeSpeedTarget();
  t.brakes = {0, 4};
  return t;
}

PartialRun searchSlice(const topology::SearchSpace& space, Slice slice) {
  PartialRun run = startPartialRun(space.target(), space.chunkCount(), slice);
  ChunkRunOptions options;
  options.threads = 2;
  searchRemainingChunks(space, run, options);
  return run;
}

TEST(PartialRun, TextGivesBackEveryBit) {
  const topology::SearchSpace space(simpson());
  PartialRun run = searchSlice(space, Slice{});
  ASSERT_FALSE(run.result.candidates.empty());
  // Values JSON cannot hold as numbers come back too.
  run.result.candidates[0].metrics.minEfficiency = std::nan("");
  run.result.candidates[0].metrics.maxElementSpeed = HUGE_VAL;
  run.result.candidates[0].k[0] = -2.0866878032684326 + 1e-15;
  const std::string text = partialRunText(run);
  std::string error;
  const auto back = partialRunFromText(text, error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(partialRunText(*back), text);
  EXPECT_TRUE(std::isnan(back->result.candidates[0].metrics.minEfficiency));
  EXPECT_EQ(back->result.candidates[0].k[0], run.result.candidates[0].k[0]);
  const auto chunk = chunkResultFromText(chunkResultText(run.result), error);
  ASSERT_TRUE(chunk) << error;
  EXPECT_EQ(chunkResultText(*chunk), chunkResultText(run.result));
}

TEST(PartialRun, SlicesInAnyOrderMergeIntoOneRun) {
  const topology::SearchSpace space(simpson());
  topology::RunOptions whole;
  whole.threads = 1;
  const std::string expected = chunkResultText(topology::runSearch(simpson(), whole).result);
  for (int n : {1, 2, 3, 5}) {
    std::vector<PartialRun> parts;
    for (int i = n; i >= 1; --i) parts.push_back(searchSlice(space, Slice{i, n}));
    std::string error;
    const auto all = mergePartialRuns(parts, error);
    ASSERT_TRUE(all) << n << ": " << error;
    EXPECT_EQ(chunkResultText(all->result), expected) << n << " slices";
  }
}

TEST(PartialRun, MergeRefusesPartsThatDoNotMakeTheWholeSpace) {
  const topology::SearchSpace space(simpson());
  const PartialRun first = searchSlice(space, Slice{1, 2}), second = searchSlice(space, Slice{2, 2});
  topology::Target other = simpson();
  other.tolerance = 0.02;
  PartialRun foreign = second;
  foreign.target = other;
  const struct {
    std::vector<PartialRun> parts;
    const char* message;
  } cases[] = {
      {{first}, "chunks are in no part"},
      {{first, second, second}, "repeats chunk"},
      {{first, foreign}, "another target"},
      {{}, "no partial runs"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(mergePartialRuns(c.parts, error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

TEST(PartialRun, CheckpointContinuedOnlyBySameSearch) {
  const test_support::ScratchDirectory dir("partial_run");
  const topology::SearchSpace space(simpson());
  const std::string path = dir.prefix() + "check.json";
  std::string error;
  const auto fresh = continuePartialRun(path, simpson(), space.chunkCount(), Slice{}, error);
  ASSERT_TRUE(fresh) << error;
  EXPECT_EQ(fresh->chunksDone(), 0);

  PartialRun half = searchSlice(space, Slice{1, 2});
  half.slice = Slice{};  // as a whole-space run stopped halfway leaves it
  ASSERT_TRUE(CheckpointWriter(path).save(half));
  const auto continued = continuePartialRun(path, simpson(), space.chunkCount(), Slice{}, error);
  ASSERT_TRUE(continued) << error;
  EXPECT_EQ(partialRunText(*continued), partialRunText(half));

  topology::Target other = simpson();
  other.forward[1] = 1.49;
  const std::string text = partialRunText(half);
  const struct {
    std::string bytes;
    topology::Target target;
    Slice slice;
    const char* message;
  } cases[] = {
      {text, other, Slice{}, "another target"},
      {text, simpson(), Slice{1, 2}, "slice 1/1"},
      {text.substr(0, text.size() / 2), simpson(), Slice{}, "cut short"},
      {"{\"format\": \"something else\"}", simpson(), Slice{}, "not a partial run"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(test_support::writeFile(path, c.bytes));
    EXPECT_FALSE(continuePartialRun(path, c.target, space.chunkCount(), c.slice, error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

TEST(PartialRun, SliceText) {
  const struct {
    const char* text;
    bool valid;
  } cases[] = {{"1/1", true}, {"3/8", true}, {"8/8", true}, {"0/3", false}, {"4/3", false},
               {"2/", false}, {"a/b", false}, {"2/3x", false}, {"-1/3", false}, {"", false}};
  for (const auto& c : cases) EXPECT_EQ(sliceFromText(c.text).has_value(), c.valid) << c.text;
  // Interleaved: every chunk in exactly one slice.
  for (int chunk = 0; chunk < 10; ++chunk) {
    int holders = 0;
    for (int i = 1; i <= 3; ++i) holders += (Slice{i, 3}.holds(chunk));
    EXPECT_EQ(holders, 1);
  }
  EXPECT_EQ((Slice{2, 3}.size(10)), 3);
  EXPECT_EQ((Slice{1, 3}.size(10)), 4);
  EXPECT_EQ((Slice{3, 3}.size(2)), 0);
}

}  // namespace
