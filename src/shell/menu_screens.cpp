// Where the main menu and the service submenu hand over to the scheme screen and the
// synthesis tools. Until those screens are linked in, their items come straight back
// to the menu.
#include "shell/menu_screens.h"

void openSchemeScreen(platform::Platform& /*p*/, VeskState& /*state*/) {}

void openTwoDofBlock(platform::Platform& /*p*/, VeskState& /*state*/) {}

void openAdditionalRatios(platform::Platform& /*p*/, VeskState& /*state*/) {}
