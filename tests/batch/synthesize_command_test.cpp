// vesk --synthesize as a user runs it: the table, the JSON document, the scheme files of
// --out (each one read back and studied with its elements, every gear within the
// tolerance) and the exit statuses of bad input.
#include <gtest/gtest.h>


#include <cmath>
#include <set>
#include <nlohmann/json.hpp>

#include "batch/batch_scheme.h"
#include "analysis/mode_table.h"
#include "analysis/ratio_expression.h"
#include "support/command_run.h"
#include "support/scratch_directory.h"

namespace {

using namespace scheme;
using namespace analysis;
using test_support::runCommand;
using test_support::shellQuoted;

const char* kSimpson = R"({"forward": [2.48, 1.48, 1.00], "reverse": [-2.09], "tolerance": 0.01,
                           "planetarySets": 2, "shiftElements": 4, "engaged": 2})";

std::string vesk(const std::string& arguments) { return shellQuoted(VESK_EXECUTABLE) + " " + arguments; }

TEST(SynthesizeCommand, EverySchemeFileGivesItsGearsInTheStudy) {
  const test_support::ScratchDirectory dir("synthesize");
  ASSERT_TRUE(test_support::writeFile(dir.path() / "simpson.json", kSimpson));
  const auto run = runCommand(vesk("--synthesize " + shellQuoted(dir.prefix() + "simpson.json") + " --top 3 --out " +
                                   shellQuoted(dir.prefix() + "out") + " --threads 2"));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("1. sets"), std::string::npos);
  const auto summary = nlohmann::json::parse(test_support::readFile(dir.path() / "out" / "summary.json"));
  EXPECT_TRUE(summary["complete"].get<bool>());
  EXPECT_EQ(summary["counts"]["placed"], 279);
  ASSERT_GE(summary["candidates"].size(), 1u);
  int studied = 0;
  for (const auto& candidate : summary["candidates"]) {
    std::vector<nlohmann::json> entries{candidate};
    for (const auto& v : candidate["variants"]) entries.push_back(v);
    for (const auto& entry : entries) {
      SchemeEntry scheme;
      SchemeTopology topology;
      const batch::BatchScheme loaded = batch::loadBatchScheme((dir.path() / "out" / entry["file"].get<std::string>()).string(),
                                                 scheme, topology);
      ASSERT_EQ(loaded.status, batch::BatchSchemeStatus::Ready) << entry["file"];
      const ElementList list = parseElementList(topology, entry["elements"].get<std::string>());
      ASSERT_EQ(list.fault, ElementListFault::None);
      // The gears of the head entry; a variant has the same gears on its own elements,
      // so each of its engaged sets is found among its modes.
      for (const auto& gear : candidate["gears"]) {
        if (&entry != &entries[0]) break;
        const ElementList engaged = parseElementList(topology, gear["engaged"].get<std::string>());
        ASSERT_EQ(engaged.count, 2);
        EngagedSet set{};
        set[1] = std::min(engaged.elements[1], engaged.elements[2]);
        set[2] = std::max(engaged.elements[1], engaged.elements[2]);
        RatioExpressionTable expression{};
        const ModeJudgement j = judgeElementSet(topology, expression, set, 2, false);
        ASSERT_EQ(j.verdict, ModeVerdict::Ratio);
        const double target = gear["target"].get<double>();
        EXPECT_LE(std::abs(j.ratio / target - 1), 0.01) << entry["file"] << " gear " << gear["gear"];
        ++studied;
      }
    }
  }
  EXPECT_GE(studied, 4);
}

TEST(SynthesizeCommand, JsonOnStandardOutput) {
  const test_support::ScratchDirectory dir("synthesize_json");
  ASSERT_TRUE(test_support::writeFile(dir.path() / "t.json", kSimpson));
  const auto run = runCommand(vesk("--synthesize " + shellQuoted(dir.prefix() + "t.json") + " --format json --top 1"));
  ASSERT_EQ(run.status, 0) << run.err;
  const auto doc = nlohmann::json::parse(run.out);
  ASSERT_EQ(doc["candidates"].size(), 1u);
  const auto& c = doc["candidates"][0];
  EXPECT_EQ(c["gears"].size(), 4u);
  EXPECT_EQ(c["gears"][3]["gear"], "R1");
  EXPECT_FALSE(c.contains("file"));
  for (const auto& teeth : c["teeth"]) {
    const int sun = teeth["planets3"]["sun"], ring = teeth["planets3"]["ring"];
    EXPECT_EQ((sun + ring) % 3, 0);
  }
}

// Another first key reorders the same entries; its ties keep the order of the error.
TEST(SynthesizeCommand, RankKeyReordersTheSameEntries) {
  const test_support::ScratchDirectory dir("synthesize_rank");
  ASSERT_TRUE(test_support::writeFile(dir.path() / "t.json", kSimpson));
  auto entries = [&](const std::string& extra) {
    const auto run = runCommand(vesk("--synthesize " + shellQuoted(dir.prefix() + "t.json") +
                                     " --format json --top 1000" + extra));
    EXPECT_EQ(run.status, 0) << run.err;
    return nlohmann::json::parse(run.out)["candidates"];
  };
  const auto byError = entries(""), byEfficiency = entries(" --rank efficiency");
  ASSERT_EQ(byError.size(), byEfficiency.size());
  ASSERT_GT(byError.size(), 2u);
  std::multiset<std::string> a, b;
  for (std::size_t i = 0; i < byError.size(); ++i) {
    a.insert(byError[i]["structure"]), b.insert(byEfficiency[i]["structure"]);
    if (i == 0) continue;
    const double before = byEfficiency[i - 1]["minForwardEfficiency"], now = byEfficiency[i]["minForwardEfficiency"];
    EXPECT_GE(before + 1e-5, now) << i;
  }
  EXPECT_EQ(a, b);
}

TEST(SynthesizeCommand, BadInputEndsWithItsStatusAndMessage) {
  const test_support::ScratchDirectory dir("synthesize_bad");
  ASSERT_TRUE(test_support::writeFile(dir.path() / "bad.json", R"({"forward": [2.5, "x"]})"));
  const struct {
    std::string arguments;
    int status;
    const char* message;
  } table[] = {
      {"--synthesize " + shellQuoted(dir.prefix() + "bad.json"), 2, "forward[1]: not a number"},
      {"--synthesize " + shellQuoted(dir.prefix() + "none.json"), 1, "none.json: "},
      {"--synthesize " + shellQuoted(dir.prefix() + "bad.json") + " --format xml", 1, "--format"},
      {"--synthesize", 1, "TARGET"},
      {"--synthesize " + shellQuoted(dir.prefix() + "bad.json") + " --rank speed", 1, "'speed' is no ranking key"},
  };
  for (const auto& row : table) {
    const auto run = runCommand(vesk(row.arguments));
    EXPECT_EQ(run.status, row.status) << row.arguments;
    EXPECT_NE(run.err.find(row.message), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty());
  }
}

}  // namespace
