// The batch outputs of the real gear sets and the example schemes, byte for byte as
// kept in golden/: the text report, the power table, JSON, CSV and the shift sequences.
// Whatever is changed in how the study is computed or held, these stay as they are.
#include <gtest/gtest.h>

#include <cstdlib>

#include <filesystem>
#include <string>

#include "platform/files.h"
#include "scheme/scheme_files.h"
#include "study_fixture.h"
#include "support/command_run.h"

using namespace study_test;

namespace {

struct Form {
  const char* name;
  const char* options;
};
constexpr Form kForms[] = {
    {"report", "--report"},
    {"power", "--report --power"},
    {"json", "--report --format json"},
    {"csv", "--report --format csv"},
    {"sequences", "--sequences"},
};

struct GoldenScheme {
  const char* name;  // also the golden file's stem
  Scheme (*make)();
  const char* elements;  // "" for the default list
};
const GoldenScheme kSchemes[] = {
    {"simpson", simpsonThreeSpeed, ""},
    {"ravigneaux", ravigneauxFourSpeed, ""},
    {"lepelletier", lepelletierSixSpeed, ""},
    {"four-sets", fourSetEightSpeed, "a b d C1 C2 C3"},
    {"five-dof", fiveDofChain, ""},
    {"ten-speed", tenSpeedFourSets, TEN_SPEED_SHIFT_ELEMENTS},
};

// What a script sees of one run: the standard output, then the status and the errors.
std::string runOf(const std::string& options, const std::string& scheme, const std::string& elements) {
  std::string line = test_support::shellQuoted(VESK_EXECUTABLE) + " " + options + " " +
                     test_support::shellQuoted(scheme);
  if (!elements.empty()) line += " --elements " + test_support::shellQuoted(elements);
  const test_support::CommandRun r = test_support::runCommand(line);
  return r.out + "-- status " + std::to_string(r.status) + "\n" + r.err;
}

// The first line where the two differ, for the failure message.
std::string firstDifference(const std::string& expected, const std::string& actual) {
  std::size_t line = 1, start = 0;
  for (std::size_t i = 0; i < expected.size() && i < actual.size() && expected[i] == actual[i]; ++i)
    if (expected[i] == '\n') {
      ++line;
      start = i + 1;
    }
  const auto lineAt = [&](const std::string& s) { return s.substr(start, s.find('\n', start) - start); };
  return "line " + std::to_string(line) + ":\n  kept:   " + lineAt(expected) + "\n  now:    " + lineAt(actual);
}

void expectGolden(const std::string& stem, const Form& form, const std::string& actual) {
  const std::string path = std::string(STUDY_GOLDEN_DIR) + "/" + stem + "." + form.name + ".txt";
  // VESK_UPDATE_GOLDEN=1 writes the outputs of today as the kept ones, for a change of
  // output that is meant; git diff then shows what changed.
  if (std::getenv("VESK_UPDATE_GOLDEN") != nullptr) {
    ASSERT_TRUE(platform::writeFileAtomic(path, actual));
  }
  const auto expected = platform::readWholeFile(path);
  ASSERT_TRUE(expected.has_value()) << "no golden file " << path;
  EXPECT_TRUE(*expected == actual) << path << " differs at " << firstDifference(*expected, actual);
}

}  // namespace

TEST(GoldenOutputs, RealGearSetsGiveTheKeptOutputs) {
  for (const GoldenScheme& g : kSchemes) {
    SCOPED_TRACE(g.name);
    const Scheme s = g.make();
    const std::string file = test_support::scratchDirectory() + g.name + ".dat";
    ASSERT_TRUE(platform::saveFile(file, encodeSchemeFile(s.entry, s.topology, SchemeFileForm::User)).ok());
    for (const Form& form : kForms) expectGolden(g.name, form, runOf(form.options, file, g.elements));
  }
}

// The example schemes are the real gear sets once more, from JSON: the report and the
// sequences show that they are read the same.
TEST(GoldenOutputs, TheExampleSchemesGiveTheKeptOutputs) {
  const Form forms[] = {kForms[0], kForms[4]};
  int examples = 0;
  for (const auto& entry : std::filesystem::directory_iterator(EXAMPLES_DIR)) {
    // The synthesis targets and their schema beside the schemes are not schemes.
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() != ".json" || name.find("target") != std::string::npos) continue;
    ++examples;
    const std::string stem = "example-" + entry.path().stem().string();
    SCOPED_TRACE(stem);
    for (const Form& form : forms) expectGolden(stem, form, runOf(form.options, entry.path().string(), ""));
  }
  EXPECT_GE(examples, 3);
}
