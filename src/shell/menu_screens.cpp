// Where the main menu and the service submenu hand over to the scheme screen and the
// synthesis tools, each with the parts of the state it keeps; the scheme screen hands a
// checked scheme on to the study menu.
#include "shell/menu_screens.h"

#include "study/study_menu.h"
#include "entry/scheme_screen.h"
#include "service/block_screen.h"
#include "service/ratio_screen.h"

using namespace scheme;

namespace shell {

using namespace study;

using namespace entry;

namespace {

// The study menu as the scheme screen calls it; -1 brings the user back to the scheme
// menu, as leaving the study does.
int runStudy(platform::Platform& p, VeskState& state) {
  StudyContext context{state.entry,
                       state.topology,
                       state.modeTable,
                       ModeSelection{state.sortedRatios, state.sortedOrder, state.modeMarks,
                                     state.selectedModeCount},
                       state.resultsFile,
                       state.resultsFileName,
                       state.workingDirectory,
                       state.planarityBlockA,
                       state.planarityBlockB,
                       ButtonFaces{state.menuPictures.data() + resources::SCHEME_RELEASED_AT,
                                   state.menuPictures.data() + resources::SCHEME_PRESSED_AT},
                       state.resourceFile};
  int status = -1;
  runStudyMenu(p, context, status);
  return status;
}

}  // namespace

void openSchemeScreen(platform::Platform& p, VeskState& state) {
  SchemeScreenContext context{
      state.entry,
      state.topology,
      state.workingDirectory,
      state.resourceFile,
      {state.menuPictures.data() + resources::SCHEME_RELEASED_AT,
       state.menuPictures.data() + resources::SCHEME_PRESSED_AT},
      state.schemeFileName,
      [&p, &state] { return runStudy(p, state); },
  };
  runSchemeScreen(p, context);
}

void openTwoDofBlock(platform::Platform& p, VeskState& state) {
  service::runTwoDofBlock(p, state.twoDofBlock, state.resourceFile);
}

void openAdditionalRatios(platform::Platform& p, VeskState& state) {
  const service::MenuFaces faces{state.menuPictures.data() + resources::SCHEME_RELEASED_AT,
                                   state.menuPictures.data() + resources::SCHEME_PRESSED_AT};
  service::runAdditionalRatios(p, state.additionalRatios, faces, state.resourceFile);
}

}  // namespace shell
