// The scheme check: whether the entry grid describes a usable scheme, with the first
// fault found, its two message lines, and the derived SchemeTopology on the way.
// evaluateScheme decides and changes the records; checkScheme (check_window.h) shows
// the windows around it. The batch front end prints the lines instead.
#pragma once

#include <cstdint>
#include <string>

#include "common/one_based.h"
#include "scheme/scheme_model.h"

namespace scheme {

inline constexpr std::int16_t SCHEME_OK = 0;
inline constexpr std::int16_t FAULT_LETTER_COUNT = 1;
inline constexpr std::int16_t FAULT_CLUTCH_LINKS = 2;
inline constexpr std::int16_t FAULT_EQUAL_MECHANISMS = 3;
inline constexpr std::int16_t FAULT_CLUTCHES_ON_SAME_LINKS = 4;
inline constexpr std::int16_t FAULT_REPEATED_CLUTCH = 5;
inline constexpr std::int16_t FAULT_CLUTCH_IS_LINK = 6;
inline constexpr std::int16_t FAULT_INPUT_OUTPUT = 7;
inline constexpr std::int16_t FAULT_DEGREES_OF_FREEDOM = 8;
inline constexpr std::int16_t FAULT_PARAMETER = 9;

inline constexpr float DEFAULT_EFFICIENCY_POSITIVE_K = 0.965f;
inline constexpr float DEFAULT_EFFICIENCY_NEGATIVE_K = 0.98f;

// An internal efficiency outside 0.01..1.0 that was replaced; the check went on.
struct EfficiencyReplacement {
  std::int16_t slot = 0;
  float newEfficiency = 0.0f;
  std::string line1;  // "Внутренний КПД механизма  x  " (code page 866, 29 characters)
  std::string line2;  // "больше 1 или меньше 0.01" (24 characters)
};

struct SchemeCheckResult {
  std::int16_t faultCode = SCHEME_OK;
  // The two message lines of the fault, code page 866; 29 characters, except the
  // second line of fault 6 (32) and of fault 9 (30). A line that is not shown is
  // empty (fault 7 shows only the line of the missing link when one is present).
  std::string line1;
  std::string line2;
  // Only when faultCode is 0: the efficiencies replaced, in mechanism order.
  std::int16_t replacementCount = 0;
  OneBased<EfficiencyReplacement, MAX_SLOTS> replacements{};
};

// Runs the ten checks in order and stops at the first fault; the entry is then left as
// it was and the topology holds partial lists. Without a fault the efficiencies are
// replaced where needed, slotLinkNames is rebuilt, k normalised (0.0 without a II
// link, 1.0 in clutch slots) and the topology is complete up to the hand-over.
SchemeCheckResult evaluateScheme(SchemeEntry& entry, SchemeTopology& topology);

}  // namespace scheme
