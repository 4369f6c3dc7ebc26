// The two-DOF block tool on the graphics screen: its window over the right of the
// screen, the grid of the two given mechanisms, the three buttons, the message windows
// and the results. The calculation itself is two_dof_block.h.
#pragma once

#include <string>

#include "platform/platform.h"
#include "synthesis/two_dof_block.h"

namespace service {

// The whole tool, until "Выход"; `set` keeps what it accepted for the next use.
// `resourceFile` holds the commentary pages.
void runTwoDofBlock(platform::Platform& p, synthesis::TwoDofBlockSet& set, const std::string& resourceFile);

}  // namespace service
