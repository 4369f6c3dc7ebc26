// vesk --synthesize in parts, as a script would run it: shards merged give the bytes of
// one run, a checkpoint continues to the same answer, and the faults of these options
// end with a message and status 1.
#include <gtest/gtest.h>

#include "batch/synthesis_cluster.h"
#include "batch/synthesis_target.h"
#include "support/command_run.h"
#include "support/scratch_directory.h"

namespace {

using test_support::runCommand;
using test_support::shellQuoted;

const char* kSimpson = R"({"forward": [2.48, 1.48, 1.00], "reverse": [-2.09], "tolerance": 0.01,
                           "planetarySets": 2, "shiftElements": 4, "engaged": 2})";

std::string vesk(const std::string& arguments) { return shellQuoted(VESK_EXECUTABLE) + " --synthesize " + arguments; }

TEST(ShardCommand, ShardsMergedGiveTheBytesOfOneRun) {
  const test_support::ScratchDirectory dir("shard_command");
  const std::string target = shellQuoted(dir.prefix() + "t.json");
  ASSERT_TRUE(test_support::writeFile(dir.path() / "t.json", kSimpson));
  for (const char* format : {"text", "json"}) {
    const auto one = runCommand(vesk(target + " --format " + format + " --threads 2"));
    ASSERT_EQ(one.status, 0) << one.err;
    std::string files;
    for (int i = 1; i <= 4; ++i) {
      const std::string shard = shellQuoted(dir.prefix() + "s" + std::to_string(i) + ".json");
      const auto part = runCommand(vesk(target + " --shard " + std::to_string(i) + "/4 --out-shard " + shard));
      ASSERT_EQ(part.status, 0) << part.err;
      EXPECT_EQ(part.out, "");
      files = shard + " " + files;  // merged in another order than written
    }
    const auto merged = runCommand(vesk("--merge " + files + "--format " + format));
    ASSERT_EQ(merged.status, 0) << merged.err;
    EXPECT_EQ(merged.out, one.out) << format;
  }
  const auto missing = runCommand(vesk("--merge " + shellQuoted(dir.prefix() + "s1.json")));
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("in no part"), std::string::npos) << missing.err;
}

TEST(ShardCommand, CheckpointContinuesToTheSameAnswer) {
  const test_support::ScratchDirectory dir("checkpoint_command");
  const std::string target = shellQuoted(dir.prefix() + "t.json"), check = shellQuoted(dir.prefix() + "c.json");
  ASSERT_TRUE(test_support::writeFile(dir.path() / "t.json", kSimpson));
  const auto one = runCommand(vesk(target + " --format json"));
  ASSERT_EQ(one.status, 0) << one.err;
  // A run stopped halfway: the even chunks finished, as a checkpoint of the whole space.
  std::string error;
  const auto target0 = batch::targetFromJson(kSimpson, error);
  ASSERT_TRUE(target0) << error;
  const topology::SearchSpace space(*target0);
  batch::PartialRun half = batch::startPartialRun(*target0, space.chunkCount(), batch::Slice{1, 2});
  batch::searchRemainingChunks(space, half, {});
  half.slice = batch::Slice{};
  ASSERT_TRUE(batch::CheckpointWriter(dir.prefix() + "c.json").save(half));
  // The first run searches the odd chunks; the second finds every chunk in the file.
  for (int run = 0; run < 2; ++run) {
    const auto again = runCommand(vesk(target + " --format json --checkpoint " + check));
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, one.out) << "run " << run;
  }
  ASSERT_TRUE(test_support::writeFile(dir.path() / "u.json", R"({"forward": [2.48, 1.48, 1.00], "reverse": [-2.09],
      "tolerance": 0.02, "planetarySets": 2, "shiftElements": 4, "engaged": 2})"));
  const std::string before = test_support::readFile(dir.path() / "c.json");
  const auto other = runCommand(vesk(shellQuoted(dir.prefix() + "u.json") + " --checkpoint " + check));
  EXPECT_EQ(other.status, 1);
  EXPECT_NE(other.err.find("belongs to another target"), std::string::npos) << other.err;
  EXPECT_EQ(test_support::readFile(dir.path() / "c.json"), before);
  // A finished checkpoint is an answer of its own for --merge.
  const auto merged = runCommand(vesk("--merge " + check + " --format json"));
  EXPECT_EQ(merged.out, one.out);
}

TEST(ShardCommand, FaultsOfThePartOptions) {
  const test_support::ScratchDirectory dir("shard_faults");
  const std::string target = shellQuoted(dir.prefix() + "t.json"), shard = shellQuoted(dir.prefix() + "s.json");
  ASSERT_TRUE(test_support::writeFile(dir.path() / "t.json", kSimpson));
  ASSERT_TRUE(test_support::writeFile(dir.path() / "junk.json", "{\"format\": 1}"));
  const struct {
    std::string arguments;
    const char* message;
  } cases[] = {
      {target + " --shard 3/2 --out-shard " + shard, "--shard"},
      {target + " --shard 1/2", "needs --out-shard"},
      {target + " --shard 1/2 --out-shard " + shard + " --out " + shellQuoted(dir.prefix() + "o"), "--merge"},
      {target + " --merge " + shard, "not a partial run"},  // a target file is no shard
      {"--merge", "names no shard files"},
      {"--merge " + shard + " --checkpoint " + shard, "--merge only joins"},
      {"--merge " + shellQuoted(dir.prefix() + "junk.json"), "not a partial run"},
      {"--merge " + shellQuoted(dir.prefix() + "none.json"), "No such file"},
      {"", "the target file is missing"},
  };
  for (const auto& c : cases) {
    const auto run = runCommand(vesk(c.arguments));
    EXPECT_EQ(run.status, 1) << c.arguments;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.arguments << "\n" << run.err;
  }
}

}  // namespace
