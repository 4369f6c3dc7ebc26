// The process-wide state of vesk: one record, made once by runProgram and passed by
// reference to every subsystem, which takes the parts it needs.
//
// Everything here lives for the whole run and has a fixed size. The scheme records are
// the single instance every Part reads; the directories end in '/'.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "analysis/mode_table.h"
#include "common/one_based.h"
#include "platform/platform.h"
#include "scheme/scheme_files.h"
#include "scheme/scheme_model.h"
#include "screen/resource_layout.h"
#include "synthesis/additional_ratios.h"
#include "synthesis/two_dof_block.h"

namespace shell {

struct VeskState {
  scheme::SchemeEntry entry = scheme::initialSchemeEntry();
  scheme::SchemeTopology topology = scheme::initialSchemeTopology();

  std::string programDirectory;  // where vesk and vesk.res lie
  std::string workingDirectory;  // the current directory at start; DATA and RESULTS under it

  // The recorded operating modes and the marks of the equivalent-mode table
  // (modeMarks[i][v] = v when variant v of display row i is selected); both cleared at
  // start and each time the study menu opens.
  analysis::ModeTable modeTable{};
  analysis::ModeMarks modeMarks{};
  // The display order of the table's ratios and the number of marks when the selection
  // was last left, kept beside the marks.
  OneBased<float, analysis::MAX_RATIOS> sortedRatios{};
  analysis::SortedOrder sortedOrder{};
  std::int16_t selectedModeCount = 0;
  // The two synthesis tools' data: what each last accepted, for its next use.
  synthesis::TwoDofBlockSet twoDofBlock = synthesis::initialTwoDofBlockSet();
  synthesis::AdditionalRatioInput additionalRatios{};

  // 1: the dialogs and page viewers speak Russian. Nothing changes it after start.
  std::int16_t languageFlag = 1;

  // Work storage of the planarity analysis, reserved at start (74 KB and 12 KB).
  std::uint16_t planarityBlockA = 0;
  std::uint16_t planarityBlockB = 0;

  // The released and pressed faces of the main-menu and scheme-menu buttons, at the
  // offsets resources::MAIN_RELEASED_AT and so on.
  std::array<std::uint8_t, resources::MENU_PICTURES_BYTES> menuPictures{};
  // Where the resource file lies: programDirectory + "vesk.res".
  std::string resourceFile;

  std::array<std::uint8_t, platform::TEXT_PAGE_BYTES> savedTextScreen{};

  // The last results file asked for (open until the next one is asked for, or the end),
  // its name, and the name of the scheme file last saved or chosen; 12 characters each.
  scheme::ResultFile resultsFile;
  std::string resultsFileName = std::string(scheme::FILE_NAME_LENGTH, ' ');
  std::string schemeFileName = std::string(scheme::FILE_NAME_LENGTH, ' ');
};

}  // namespace shell
