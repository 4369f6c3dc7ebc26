// The body of vesk: it prepares the directories, the resource file, extended memory and
// the screen, brings back the scheme of the last run, shows the title, and then loops on
// the main menu until "Выход". Whichever way the run ends from the menu on — the item,
// the window's close button, SIGTERM, or the end of a script — the same exit sequence
// saves the scheme and gives the screen back.
//
// The close handler cannot return into the middle of whatever screen was polling, so it
// runs the exit sequence and then unwinds to runShell with ProgramClosed.
#include "shell/program.h"

#include <array>
#include <cstdio>

#include "common/cp866.h"
#include "platform/files.h"
#include "scheme/scheme_files.h"
#include "screen/resources.h"
#include "screen/screen.h"
#include "shell/menu_screens.h"

namespace shell {

using namespace scheme;

using namespace cp866::literals;

namespace {

struct ProgramClosed {};

constexpr int PLANARITY_BLOCK_A_KB = 74;
constexpr int PLANARITY_BLOCK_B_KB = 12;
constexpr int LABEL_COLOUR = 127;
constexpr int LABEL_COLUMN = 10;

constexpr std::string_view kBoxTop = "    ┌─────────────────────────────┐";
constexpr std::string_view kBoxBottom = "    └─────────────────────────────┘";
constexpr std::string_view kStop = "Stop - Program terminated.";

struct Label {
  std::string_view text;  // begins with the font code 5
  int pixelRow;
};

void drawLabels(platform::Platform& p, std::span<const Label> labels) {
  for (const auto& l : labels)
    screen::drawTextAtPixel(p, LABEL_COLUMN, 0, 0, l.pixelRow, l.text, static_cast<int>(l.text.size()),
                            LABEL_COLOUR);
}

const std::uint8_t* releasedFace(const VeskState& s) { return s.menuPictures.data() + resources::MAIN_RELEASED_AT; }
const std::uint8_t* pressedFace(const VeskState& s) { return s.menuPictures.data() + resources::MAIN_PRESSED_AT; }

constexpr std::array<int, 4> kMainColumns = {5, 5, 5, 5};
constexpr std::array<int, 4> kMainRows = {2, 3, 4, 5};  // y 64, 96, 128, 160 in 32-row units
constexpr std::array<Label, 5> kMainLabels = {{
    {"\x05Выход"_cp, 69},
    {"\x05О программе"_cp, 101},
    {"\x05Сервис"_cp, 133},
    {"\x05Ввод и изме-"_cp, 161},
    {"\x05нение схемы "_cp, 174},
}};

constexpr std::array<int, 3> kServiceColumns = {5, 5, 5};
constexpr std::array<int, 3> kServiceRows = {8, 9, 10};  // y 256, 288, 320
constexpr std::array<Label, 5> kServiceLabels = {{
    {"\x05Выход"_cp, 261},
    {"\x05""2-степенной"_cp, 288},
    {"\x05""блок"_cp, 298},
    {"\x05Синтез пере-"_cp, 320},
    {"\x05""дат.отношений"_cp, 330},
}};

void printXmsFailure(XmsFailure failure) {
  std::printf("%.*s\n%.*s\n%.*s\n%.*s\n", static_cast<int>(kBoxTop.size()), kBoxTop.data(),
              static_cast<int>(xmsFailureLine(failure).size()), xmsFailureLine(failure).data(),
              static_cast<int>(kBoxBottom.size()), kBoxBottom.data(), static_cast<int>(kStop.size()),
              kStop.data());
  std::fflush(stdout);
}

void drawMainMenu(platform::Platform& p, VeskState& s) {
  screen::drawStandardWindow(p, 33, 225, 10, 195, 23, 7);
  int choice = -1;
  screen::runMenu(p, kMainColumns, kMainRows, 4, 32, 4, releasedFace(s), pressedFace(s), choice);
  drawLabels(p, kMainLabels);
}

void aboutBox(platform::Platform& p, VeskState& s) {
  resources::showPages(p, s.resourceFile, resources::ABOUT_PAGES);
}

void serviceMenu(platform::Platform& p, VeskState& s) {
  std::uint16_t saved = 0;
  screen::saveRectToXms(p, 0, 219, 40, 200, saved);
  screen::drawStandardWindow(p, 230, 385, 10, 195, 23, 7);
  int choice = -1;
  screen::runMenu(p, kServiceColumns, kServiceRows, 4, 32, 3, releasedFace(s), pressedFace(s), choice);
  drawLabels(p, kServiceLabels);
  for (;;) {
    choice = 1;
    screen::runMenu(p, kServiceColumns, kServiceRows, 4, 32, 3, releasedFace(s), pressedFace(s), choice);
    if (choice == 1) break;
    if (choice == 2) openTwoDofBlock(p, s);
    else if (choice == 3) openAdditionalRatios(p, s);
    else screen::waitForKeyOrClick(p);  // no mouse: keep polling, so a close still comes through
  }
  screen::restoreRectFromXms(p, 0, 219, 40, 200, saved);
}

void schemeScreen(platform::Platform& p, VeskState& s) {
  std::uint16_t saved = 0;
  screen::saveRectToXms(p, 25, 0, 55, platform::SCREEN_HEIGHT, saved);
  openSchemeScreen(p, s);
  screen::restoreRectFromXms(p, 25, 0, 55, platform::SCREEN_HEIGHT, saved);
}

// Steps 1 to 4 of the way out; `graphics` tells whether the screen had been switched.
void exitSequence(platform::Platform& p, VeskState& s, bool graphics) {
  writeCurrentScheme(s.workingDirectory, s.entry, s.topology);
  s.resultsFile.close();
  if (graphics) {
    screen::setVideoMode(p, platform::VIDEO_MODE_TEXT);
    screen::restoreStandardPalette(p);
    screen::restoreTextScreen(p, s.savedTextScreen.data());
  }
  try {
    screen::waitButtonRelease(p, 1);
    screen::waitButtonRelease(p, 2);
    screen::waitButtonRelease(p, 3);
  } catch (const ProgramClosed&) {
  }
  int error = 0;
  if (s.planarityBlockA != 0) screen::xmsFree(p, s.planarityBlockA, error);
  if (s.planarityBlockB != 0) screen::xmsFree(p, s.planarityBlockB, error);
}

}  // namespace

std::string_view xmsFailureLine(XmsFailure failure) {
  switch (failure) {
    case XmsFailure::NoDriver: return "    │    Что-то с XMS-памятью     │";
    case XmsFailure::BlockA: return "    │    Что-то с  XMS-памятью    │";
    case XmsFailure::BlockB: return "    │    Что-то с   XMS-памятью   │";
  }
  return {};
}

int runShell(platform::Platform& p, const std::string& argv0, VeskState& s, std::string_view startScheme) {
  // Until the scheme of the last run is back, closing must not write over it.
  enum class Phase { Starting, Running, Exiting } phase = Phase::Starting;
  bool graphics = false;
  p.setCloseHandler([&] {
    if (phase == Phase::Running) {
      phase = Phase::Exiting;
      exitSequence(p, s, graphics);
    }
    throw ProgramClosed{};
  });
  // The handler refers to this call's locals: it must not outlive the run.
  struct HandlerReset {
    platform::Platform& p;
    ~HandlerReset() { p.setCloseHandler([] {}); }
  } handlerReset{p};

  try {
    // 1-2
    screen::flushKeyboard(p);
    for (auto& row : s.modeMarks) row.fill(0);
    s.languageFlag = 1;
    // 3-5
    s.programDirectory = platform::programDirectory(argv0);
    s.workingDirectory = platform::currentDirectory();
    platform::makeDirectory(resultsDirectory(s.workingDirectory));
    platform::makeDirectory(dataDirectory(s.workingDirectory));
    // What saves cut short by a killed run left behind.
    platform::removeStaleTemporaries(dataDirectory(s.workingDirectory));
    platform::removeStaleTemporaries(resultsDirectory(s.workingDirectory));
    // 6: the resource file, checked whole once so no picture is read half-way.
    s.resourceFile = resources::resourceFilePath(s.programDirectory);
    if (std::string problem = resources::checkResourceFile(s.resourceFile); !problem.empty()) {
      std::fprintf(stderr, "%s\n", problem.c_str());
      return 1;
    }
    if (!resources::loadMenuPictures(s.resourceFile, s.menuPictures)) {
      std::fprintf(stderr, "vesk: cannot read the menu pictures of %s\n", s.resourceFile.c_str());
      return 1;
    }
    // 7
    int status = 0, error = 0;
    screen::xmsInit(p, status);
    if (status != 0) {
      printXmsFailure(XmsFailure::NoDriver);
      return 1;
    }
    screen::xmsAllocate(p, PLANARITY_BLOCK_A_KB, s.planarityBlockA, error);
    if (error != 0) {
      printXmsFailure(XmsFailure::BlockA);
      return 1;
    }
    screen::xmsAllocate(p, PLANARITY_BLOCK_B_KB, s.planarityBlockB, error);
    if (error != 0) {
      screen::xmsFree(p, s.planarityBlockA, error);
      printXmsFailure(XmsFailure::BlockB);
      return 1;
    }
    // 8-9
    screen::saveTextScreen(p, s.savedTextScreen.data());
    screen::setVideoMode(p, platform::VIDEO_MODE_GRAPHICS);
    screen::setProgramColours(p);
    graphics = true;
    screen::mouseReset(p);
    // 10
    if (startScheme.empty()) readCurrentScheme(s.workingDirectory, s.entry, s.topology);
    else startFromScheme(s.workingDirectory, startScheme, s.entry, s.topology);
    phase = Phase::Running;
    // 11-12
    resources::showTitlePicture(p, s.resourceFile);
    screen::waitForKeyOrClick(p);
    resources::tileBackground(p, s.resourceFile);
    screen::flushKeyboard(p);
    // 13
    drawMainMenu(p, s);

    for (;;) {
      int choice = 1;
      screen::runMenu(p, kMainColumns, kMainRows, 4, 32, 4, releasedFace(s), pressedFace(s), choice);
      if (choice == 1) break;
      if (choice == 2) aboutBox(p, s);
      else if (choice == 3) serviceMenu(p, s);
      else if (choice == 4) schemeScreen(p, s);
      else screen::waitForKeyOrClick(p);  // no mouse: keep polling, so a close still comes through
    }
    phase = Phase::Exiting;
    exitSequence(p, s, graphics);
    return 0;
  } catch (const ProgramClosed&) {
    return 0;
  }
}

int runProgram(platform::Platform& platform, const std::string& argv0, std::string_view startScheme) {
  VeskState state;
  return runShell(platform, argv0, state, startScheme);
}

}  // namespace shell
