// The additional-ratio tool on the graphics screen: its title, the six-item menu, the
// input-data panel, the entry boxes with their messages and the results in two columns.
// The checks and the evaluation are additional_ratios.h.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "synthesis/additional_ratios.h"

namespace service {

// The buttons of the menu: the released and pressed faces, 3 bytes by 24 rows each,
// stored plane by plane.
struct MenuFaces {
  const std::uint8_t* released = nullptr;
  const std::uint8_t* pressed = nullptr;
};

// The whole tool, until "Выход"; `input` keeps what was accepted for the next use.
void runAdditionalRatios(platform::Platform& p, synthesis::AdditionalRatioInput& input, MenuFaces faces,
                         const std::string& resourceFile);

// Redraws the values of the input-data panel.
void showAdditionalRatioInput(platform::Platform& p, std::int16_t n, const OneBased<float, synthesis::MAX_MODES>& ratios,
                              std::int16_t j);

}  // namespace service
