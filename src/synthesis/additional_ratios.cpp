// Checks and evaluation of the additional ratios.
#include "synthesis/additional_ratios.h"

#include <cmath>

#include "common/sequences.h"
#include "common/numfmt.h"
#include "common/cp866.h"

using namespace cp866::literals;

namespace synthesis {

namespace {

// Checks a gearbox's mode ratios, derives the ratios an added clutch gives, and lays out both as
// screen lines. A caller first tests each ratio with ratioFarFromOne, then sorts, then evaluates,
// because the evaluation divides by i(j) - 1 and does not test that itself. Its outcome is either
// a list of results or a message, and the results go on to ratioResultLines.
constexpr float NEAR = 0.01f;
// Less than two units of the last place of values near 1.
constexpr float DECIMAL_SLACK = 1.0e-7f;

std::string brakeName(int k) { return "T" + std::to_string(k); }

}  // namespace

bool ratioFarFromOne(float v) { return std::fabs(v - 1.0f) >= NEAR - DECIMAL_SLACK; }

// Needs no slack: 0.01 as typed is the same single-precision value as NEAR.
bool clutchLinkRatioUsable(float v) { return std::fabs(v) >= NEAR; }

// The original positions are dropped, so from here on a mode number means the rank in decreasing
// order.
void sortModeRatios(OneBased<float, MAX_MODES>& ratios, std::int16_t n) {
  OneBased<std::int16_t, MAX_MODES> index{};
  sortRealsDescending(ratios, n, index);
}

std::vector<TextLine> ratioNearOneMessage() {
  return {{33, 20, "Передаточные отношения режимов должны"_cp},
          {33, 21, "отличаться от 1. более, чем на 0.01  "_cp}};
}

std::vector<TextLine> undeterminedModeMessage(int j) {
  std::string second{"звеном *, торможением которого реализу-"_cp};
  // Position 7 is the asterisk; one digit fits there, so j must stay within 0..9.
  second[7] = static_cast<char>('0' + j);
  return {{32, 22, "Соединение ведущего звена муфтой  С\" со"_cp},
          {32, 23, second},
          {32, 24, "ется  передаточное отношение, близкое к"_cp},
          {32, 25, "нулю, приводит к неопределенному режиму"_cp}};
}

RatioEvaluation evaluateAdditionalRatios(const AdditionalRatioInput& input) {
  const int n = input.modeCount, j = input.clutchLinkMode;
  const auto& i = input.modeRatios;
  RatioEvaluation out;
  // The range tests on j stand before i[j] is read, since the last test indexes with it.
  if (n < MIN_MODES || n > MAX_MODES || j < 1 || j > n || !clutchLinkRatioUsable(i[j])) {
    out.message = undeterminedModeMessage(j < 1 || j > MAX_MODES ? 0 : j);
    return out;
  }
  OneBased<float, 2 * MAX_MODES> ratio{};
  OneBased<std::string, 2 * MAX_MODES> label{};
  for (int k = 1; k <= n; ++k) {
    ratio[k] = i[k];
    label[k] = brakeName(k) + " C'";
    // Both differences are exact in double; the quotient is rounded once to single
    // precision, so a ratio of 1.2775 exactly shows as 1.278 and not one place below.
    float x = static_cast<float>((static_cast<double>(i[j]) - i[k]) / (static_cast<double>(i[j]) - 1.0));
    std::string added = brakeName(k) + " C\"";
    // Zero arises where i(k) equals i(j), as for k = j: both clutches are engaged, which is direct
    // drive, so the ratio becomes 1 and "T1" in the label gives way to "C'".
    if (x == 0.0f) x = 1.0f;
    if (x == 1.0f) added.replace(0, 2, "C'");
    ratio[n + k] = x;
    label[n + k] = added;
  }
  OneBased<std::int16_t, 2 * MAX_MODES> index{};
  sortRealsDescending(ratio, static_cast<std::int16_t>(2 * n), index);
  // The sort moved the ratios but not the labels; index leads back to each label. With 2.2, 1.41,
  // 0.667, -3 and j = 1 the first result is T4 C" with 5.2 / 1.2 = 4.333.
  for (int e = 1; e <= 2 * n; ++e) out.results.push_back({label[index[e]], ratio[e]});
  return out;
}

std::vector<TextLine> ratioResultLines(const std::vector<RatioResult>& results) {
  const std::size_t n = results.size() / 2;
  std::vector<TextLine> lines;
  for (std::size_t r = 0; r < n; ++r) {
    // Label at 33, value at 39..46, label at 59, value at 65..72.
    auto cell = [](const RatioResult& e) { return e.label + " " + numfmt::formatFixed(e.ratio, 8, 3); };
    // With eight results the first row pairs entries 1 and 5. The 12 blanks fill columns 47..58.
    lines.push_back({33, 25 + static_cast<int>(r), cell(results[r]) + std::string(12, ' ') + cell(results[n + r])});
  }
  return lines;
}

std::vector<TextLine> ratioInputLines(std::int16_t n, const OneBased<float, MAX_MODES>& ratios,
                                      std::int16_t j) {
  std::vector<TextLine> lines{{67, 9, numfmt::formatInt(n, 1)}, {67, 13, numfmt::formatInt(j, 1)}};
  for (int k = 1; k <= MAX_MODES; ++k) {
    // Nine blanks are as wide as a filled row: two characters of name and seven of value.
    std::string text(9, ' ');
    if (k <= n) {
      const float v = ratios[k];
      text = brakeName(k) + (v > 0.0f ? numfmt::formatFixed(v, 7, 3) : numfmt::formatFixed(v, 7, 2));
    }
    lines.push_back({69, 8 + k, text});
  }
  return lines;
}

}  // namespace synthesis
