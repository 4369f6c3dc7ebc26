// Where the main menu and the service submenu hand over to the scheme screen and the
// synthesis tools, each with the parts of the state it keeps. Until the scheme screen
// is linked in, its item comes straight back to the menu.
#include "shell/menu_screens.h"

#include "synthesis/block_screen.h"
#include "synthesis/ratio_screen.h"

void openSchemeScreen(platform::Platform& /*p*/, VeskState& /*state*/) {}

void openTwoDofBlock(platform::Platform& p, VeskState& state) {
  synthesis::runTwoDofBlock(p, state.twoDofBlock, state.resourceFile);
}

void openAdditionalRatios(platform::Platform& p, VeskState& state) {
  const synthesis::MenuFaces faces{state.menuPictures.data() + resources::SCHEME_RELEASED_AT,
                                   state.menuPictures.data() + resources::SCHEME_PRESSED_AT};
  synthesis::runAdditionalRatios(p, state.additionalRatios, faces, state.resourceFile);
}
