// The additional ratios through their pure functions: the initial data, small and full
// mode counts, direct drive, the limits near 1 and the messages with their digits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/cp866.h"
#include "synthesis/additional_ratios.h"

namespace {

using namespace synthesis;

struct Entry {
  std::string label;
  std::string value;
};

std::vector<Entry> shown(const AdditionalRatioInput& input) {
  const RatioEvaluation e = evaluateAdditionalRatios(input);
  EXPECT_TRUE(e.message.empty());
  std::vector<Entry> out;
  for (const auto& r : e.results) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%.3f", static_cast<double>(r.ratio));
    out.push_back({r.label, buffer});
  }
  return out;
}

bool operator==(const Entry& a, const Entry& b) { return a.label == b.label && a.value == b.value; }
void PrintTo(const Entry& e, std::ostream* os) { *os << e.label << " " << e.value; }

std::vector<std::string> texts(const std::vector<TextLine>& lines) {
  std::vector<std::string> out;
  for (const auto& l : lines) out.push_back(cp866::toUtf8(l.text));
  return out;
}

TEST(AdditionalRatios, TheInitialDataInTwoColumns) {
  const AdditionalRatioInput input;
  EXPECT_EQ(shown(input), (std::vector<Entry>{{"T4 C\"", "4.333"},
                                              {"T1 C'", "2.200"},
                                              {"T2 C'", "1.410"},
                                              {"T3 C\"", "1.278"},
                                              {"C' C\"", "1.000"},
                                              {"T3 C'", "0.667"},
                                              {"T2 C\"", "0.658"},
                                              {"T4 C'", "-3.000"}}));
  const std::vector<TextLine> lines = ratioResultLines(evaluateAdditionalRatios(input).results);
  EXPECT_EQ(texts(lines), (std::vector<std::string>{"T4 C\"    4.333            C' C\"    1.000",
                                                    "T1 C'    2.200            T3 C'    0.667",
                                                    "T2 C'    1.410            T2 C\"    0.658",
                                                    "T3 C\"    1.278            T4 C'   -3.000"}));
  for (std::size_t r = 0; r < lines.size(); ++r) {
    EXPECT_EQ(lines[r].column, 33);
    EXPECT_EQ(lines[r].row, 25 + static_cast<int>(r));
  }
}

TEST(AdditionalRatios, DirectDriveForModeJAndForEveryModeOfTheSameRatio) {
  struct Case {
    std::int16_t n;
    std::vector<float> ratios;
    std::int16_t j;
    std::vector<Entry> expected;
  } cases[] = {
      {2, {2.0f, -1.0f}, 1, {{"T2 C\"", "3.000"}, {"T1 C'", "2.000"}, {"C' C\"", "1.000"}, {"T2 C'", "-1.000"}}},
      {3, {2.5f, 2.5f, 0.5f}, 2,
       {{"T1 C'", "2.500"}, {"T2 C'", "2.500"}, {"T3 C\"", "1.333"}, {"C' C\"", "1.000"}, {"C' C\"", "1.000"},
        {"T3 C'", "0.500"}}},
  };
  for (const auto& c : cases) {
    AdditionalRatioInput input;
    input.modeCount = c.n;
    for (std::size_t k = 0; k < c.ratios.size(); ++k) input.modeRatios[static_cast<long>(k) + 1] = c.ratios[k];
    input.clutchLinkMode = c.j;
    EXPECT_EQ(shown(input), c.expected);
  }
}

TEST(AdditionalRatios, RaisingTheModeCountBringsTheStoredValuesIn) {
  AdditionalRatioInput input;
  input.modeCount = 8;
  sortModeRatios(input.modeRatios, input.modeCount);
  EXPECT_EQ(input.modeRatios, (OneBased<float, MAX_MODES>{{2.2f, 1.41f, 0.8f, 0.71f, 0.667f, 0.0f, -1.5f, -3.0f}}));
  EXPECT_EQ(shown(input).size(), 16u);
  EXPECT_EQ(texts(ratioInputLines(input.modeCount, input.modeRatios, 1)),
            (std::vector<std::string>{"8", "1", "T1  2.200", "T2  1.410", "T3  0.800", "T4  0.710", "T5  0.667",
                                      "T6   0.00", "T7  -1.50", "T8  -3.00"}));
  EXPECT_EQ(texts(ratioInputLines(2, input.modeRatios, 2))[4], "         ");
}

TEST(AdditionalRatios, LimitsNearOneAndNearZero) {
  struct Case {
    float v;
    bool accepted;
  } nearOne[] = {{1.005f, false}, {0.99f, true}, {1.01f, true}, {0.995f, false}, {1.0f, false}, {0.989f, true},
                 {1.0099f, false}};
  for (const auto& c : nearOne) EXPECT_EQ(ratioFarFromOne(c.v), c.accepted) << c.v;
  EXPECT_EQ(texts(ratioNearOneMessage()),
            (std::vector<std::string>{"Передаточные отношения режимов должны", "отличаться от 1. более, чем на 0.01  "}));

  AdditionalRatioInput input;
  input.modeCount = 8;
  sortModeRatios(input.modeRatios, input.modeCount);
  input.clutchLinkMode = 6;  // 0.0
  const RatioEvaluation e = evaluateAdditionalRatios(input);
  EXPECT_TRUE(e.results.empty());
  EXPECT_EQ(texts(e.message), (std::vector<std::string>{"Соединение ведущего звена муфтой  С\" со",
                                                        "звеном 6, торможением которого реализу-",
                                                        "ется  передаточное отношение, близкое к",
                                                        "нулю, приводит к неопределенному режиму"}));
  EXPECT_TRUE(clutchLinkRatioUsable(0.01f));
  EXPECT_TRUE(clutchLinkRatioUsable(-0.01f));
  EXPECT_FALSE(clutchLinkRatioUsable(0.0099f));
}

}  // namespace
