// The headless study runs of the screen tests.
#include "study_harness.h"

#include <filesystem>

#include "common/cp866.h"
#include "platform/files.h"
#include "scheme/check_scheme.h"
#include "scheme/grid_values.h"
#include "scheme/scheme_files.h"
#include "screen/screen.h"
#include "support/command_run.h"

using namespace study;

using namespace scheme;
using namespace analysis;

namespace modes_test {

// Builds the input scripts of the screen tests, runs the study menu on them and reads the texts
// back from the trace. The builders return script lines, which a test joins in the order a person
// would act and passes to StudyRun::run. A StudyRun first takes its scheme through the file form
// and the scheme check; tables, marks and results then stay in its members for the test to inspect
// after the run.
std::string click(int x, int y) {
  return "move " + std::to_string(x) + " " + std::to_string(y) + "\ndown left\nup left\n";
}
std::string key(const std::string& name) { return "key " + name + "\n"; }
std::string type(const std::string& utf8Text) { return "type " + utf8Text + "\n"; }

// Items are 17 pixels apart and the click lands 8 below the top: item 4 is at 323 + 51 + 8 = 382.
std::string menuItem(int item) { return click(100, 323 + 17 * (item - 1) + 8); }
std::string menuToScreen() { return click(60, 416); }
std::string menuToFile() { return click(250, 416); }
std::string menuTitle() { return click(60, 432); }
std::string menuCommentary() { return click(150, 432); }
std::string menuPlanarity() { return click(230, 432); }
std::string choice(int which) { return click(50, which == 1 ? 370 : 395); }

std::string selectionButton(SelectionButton b, int engagedPerMode, int shown) {
  // Indexed by the enumerator's value, so the order must be that of SelectionButton.
  static constexpr int kCentres[] = {308, 380, 452, 528, 596};
  return click(kCentres[static_cast<int>(b)], selectionButtonY(engagedPerMode, shown) + 8);
}
// `pageRow` counts from the top of the page, not of the table. Four engaged elements, row 2,
// variant 1 give x = 392 and y = 72 + 32 + 4 = 108.
std::string selectionCell(int engagedPerMode, int pageRow, int variant) {
  return click(24 * (variant + 15) + 8, 72 + 8 * engagedPerMode * (pageRow - 1) + 4);
}

// The row of cells starts further left the more elements a mode has: with four, cell 2 is clicked
// at 416 + 32 + 8 = 456.
std::string modeCell(int engagedPerMode, int cell) {
  return click((56 - engagedPerMode) * 8 + 32 * (cell - 1) + 8, 370);
}
std::string modeEnter() { return click(537, 440); }
std::string modeExit() { return click(588, 440); }
std::string coverYes() { return click(500, 130); }
std::string coverNo() { return click(500, 155); }

std::string elementListText(const std::string& utf8Text) {
  std::string s = key("Home");
  // One Del for each place of the field empties it whatever list was offered.
  for (int i = 0; i < ELEMENT_LIST_TEXT_LENGTH; ++i) s += key("Del");
  if (!utf8Text.empty()) s += type(utf8Text);
  return s + key("Enter");
}

StudyRun::StudyRun(const study_test::Scheme& scheme, const std::string& name) {
  workDir = test_support::scratchDirectory() + "study_" + name + "/";
  // Clears what an earlier run of this name left, for instance when the constructor threw and no
  // destructor ran. Two live runs must not share a name.
  std::filesystem::remove_all(workDir);
  std::filesystem::create_directories(workDir + "DATA");
  std::filesystem::create_directories(workDir + "RESULTS");
  schemePath = currentSchemePath(workDir);
  // This file serves whatever reads schemePath, such as the report command; the entry and topology
  // below are decoded from a second encoding of the same scheme.
  platform::writeFileAtomic(schemePath, encodeSchemeFile(scheme.entry, scheme.topology, SchemeFileForm::Current));
  // Read back and handed over as the scheme screen does on its way to the study.
  decodeSchemeFile(encodeSchemeFile(scheme.entry, scheme.topology, SchemeFileForm::Current), SchemeFileForm::Detect,
                   entry, topology);
  restoreParameters(entry, topology);
  rebuildGridFromNames(entry);
  const bool sound = evaluateScheme(entry, topology).faultCode == SCHEME_OK;
  topology.mechanismNamesCopy = entry.mechanismNames;
  if (!sound) throw std::runtime_error("the scheme of " + name + " is not ready");
  // Last, once the check has passed and the names are copied.
  handOverToStudy(entry, topology);
}

StudyRun::~StudyRun() {
  // Closed first, so that no open file is left in the directory being removed.
  resultsFile.close();
  std::filesystem::remove_all(workDir);
}

bool StudyRun::run(const std::string& script, test_support::Clicks clicks) {
  // Each run gets a new screen and trace, while the tables, marks and results file carry over from
  // the run before.
  screen = test_support::headless(script, clicks);
  std::uint16_t blockA = 0, blockB = 0;
  int error = 0;
  // Both blocks outlive the menu; the golden study counts exactly these two at its end.
  screen::xmsAllocate(*screen, 74, blockA, error);
  screen::xmsAllocate(*screen, 12, blockB, error);
  StudyContext context{entry,
                       topology,
                       table,
                       ModeSelection{sortedRatios, sortedOrder, marks, selectedModeCount},
                       resultsFile,
                       resultsFileName,
                       workDir,
                       blockA,
                       blockB,
                       ButtonFaces{released_.data(), pressed_.data()},
                       resourceFile_};
  status = 0;
  try {
    // Only the end of the script is caught; any other exception reaches the test. After a false
    // return the members hold whatever the study had done so far.
    runStudyMenu(*screen, context, status);
  } catch (const test_support::ScriptEnded&) {
    return false;
  }
  return true;
}

std::string StudyRun::traceTail(std::size_t lines) const {
  std::string out;
  const std::vector<std::string>& t = trace();
  // Compared before subtracting, because the sizes are unsigned: 10 - 25 would wrap round instead
  // of starting at 0.
  for (std::size_t i = t.size() > lines ? t.size() - lines : 0; i < t.size(); ++i) out += t[i] + "\n";
  return out;
}

std::string tracedText(const std::string& line) {
  const std::size_t open = line.find('"');
  if (line.rfind("text ", 0) != 0 || open == std::string::npos || line.size() < open + 2) return {};
  std::string out;
  // Stops before the last character, which is taken as the closing quote.
  for (std::size_t i = open + 1; i + 1 < line.size(); ++i) {
    if (line[i] == '\\' && i + 2 < line.size()) {
      const char next = line[i + 1];
      // A \x escape is four characters: two hex digits give one byte, and the step of 3 plus the
      // loop's own passes them all.
      if (next == 'x' && i + 3 < line.size()) {
        out += static_cast<char>(std::stoi(line.substr(i + 2, 2), nullptr, 16));
        i += 3;
      } else {
        out += next;
        ++i;
      }
      continue;
    }
    out += line[i];
  }
  return out;
}

// Matches at the start of the line only. End the prefix with a space after a number, or "x=1" also
// takes "x=10".
std::vector<std::string> tracedTexts(const std::vector<std::string>& trace, const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& line : trace)
    if (line.rfind(prefix, 0) == 0) out.push_back(tracedText(line));
  return out;
}

}  // namespace modes_test
