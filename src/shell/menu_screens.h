// The screens the menus of the shell open that belong to other subsystems: the scheme
// screen and the two synthesis tools. Each runs to completion and comes back here.
#pragma once

#include "platform/platform.h"
#include "shell/state.h"

namespace shell {

void openSchemeScreen(platform::Platform& p, VeskState& state);
void openTwoDofBlock(platform::Platform& p, VeskState& state);
void openAdditionalRatios(platform::Platform& p, VeskState& state);

}  // namespace shell
