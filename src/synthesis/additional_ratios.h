// The additional ratios of a two-degree-of-freedom gearbox: n modes, mode k by brake Tk
// with ratio i(k) when the drive comes through the input clutch C'. An added clutch C"
// couples the drive to the link held by brake Tj; engaged instead of C' it gives the n
// further ratios (i(j) - i(k)) / (i(j) - 1), and both clutches together direct drive.
//
// The data, the checks with their messages and the evaluation; the screen
// (ratio_screen.h) and vesk --extra-ratios share them. Reals are single precision,
// texts code page 866.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/one_based.h"
#include "synthesis/text_line.h"

namespace synthesis {

inline constexpr int MIN_MODES = 2, MAX_MODES = 8;
inline constexpr int RATIO_LABEL_LENGTH = 5;

// Which of the two entries that can be asked again after the undetermined-mode message
// was used last in this run.
enum class RatioEntry { None, Ratios, ClutchLink };

// Kept for the whole run.
struct AdditionalRatioInput {
  std::int16_t modeCount = 4;
  // i(1..8); the first modeCount stand in decreasing order.
  OneBased<float, MAX_MODES> modeRatios{{2.2f, 1.41f, 0.667f, -3.0f, -1.5f, 0.0f, 0.71f, 0.8f}};
  std::int16_t clutchLinkMode = 1;  // j, 1..modeCount
  RatioEntry lastEntry = RatioEntry::None;
};

// |v - 1| >= 0.01, the boundary itself included: 0.99 and 1.01 as typed lie a few units
// of the last place inside it in single precision and still pass.
bool ratioFarFromOne(float v);
// |i(j)| >= 0.01.
bool clutchLinkRatioUsable(float v);

// The first n values into decreasing order (equal values keep their order).
void sortModeRatios(OneBased<float, MAX_MODES>& ratios, std::int16_t n);

// The message of a ratio within 0.01 of 1, in its box (x 250-612, y 250-300).
std::vector<TextLine> ratioNearOneMessage();
// The message of a clutch link whose mode has a ratio near 0 (box x 250-612, y 281-370).
std::vector<TextLine> undeterminedModeMessage(int j);

struct RatioResult {
  std::string label;  // 5 characters: "T1 C'", "T1 C\"", "C' C\""
  float ratio = 0.0f;
};

// The 2n labelled ratios in decreasing order; the message instead when mode j's ratio
// is within 0.01 of 0. The ratios must have passed ratioFarFromOne.
struct RatioEvaluation {
  std::vector<RatioResult> results;
  std::vector<TextLine> message;
};
RatioEvaluation evaluateAdditionalRatios(const AdditionalRatioInput& input);

// The results screen, one line a row from 13-pixel row 25 at column 33: entries 1..n in
// the left column (label at column 33, value at 39), n + 1..2n in the right (59 and 65).
std::vector<TextLine> ratioResultLines(const std::vector<RatioResult>& results);

// The values of the input-data panel: n (column 67, row 9) and j (row 13) beside their
// label pairs, and the eight ratio rows 9..16 at column 69 (blank beyond n).
std::vector<TextLine> ratioInputLines(std::int16_t n, const OneBased<float, MAX_MODES>& ratios,
                                      std::int16_t j);

}  // namespace synthesis
