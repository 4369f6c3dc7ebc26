// The study menu: where a checked scheme is studied. From its panel the user lists the
// brakes and clutches, defines extra modes, selects the modes to analyse, shows the
// result report on the screen or writes it to a results file, changes the parameters k,
// edits the title, reads the commentary and asks for the planarity verdict.
//
// The menu works on the parts of the program's state that a study touches, passed in
// one StudyContext by reference; what lives only while the menu is open (the flags, the
// listed elements, the font, the report) is its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "study/mode_screens.h"
#include "study/mode_selection.h"
#include "analysis/mode_table.h"
#include "study/study_windows.h"
#include "platform/platform.h"
#include "scheme/scheme_files.h"
#include "scheme/scheme_model.h"

namespace study {

struct StudyContext {
  scheme::SchemeEntry& entry;
  scheme::SchemeTopology& topology;
  analysis::ModeTable& modeTable;
  ModeSelection selection;
  // The last results file (open until the next one is asked for, or the end) and the
  // name last typed for it; both outlive the menu.
  scheme::ResultFile& resultsFile;
  std::string& resultsFileName;
  const std::string& workingDirectory;
  // The two planarity work blocks reserved at start.
  std::uint16_t planarityBlockA = 0;
  std::uint16_t planarityBlockB = 0;
  ButtonFaces buttonFaces;
  // vesk.res, whose pages hold the study's commentary.
  const std::string& resourceFile;
};

// Runs the menu until "Выход"; status is -1 then.
void runStudyMenu(platform::Platform& p, StudyContext& context, int& status);

// ---- the parameter change, without a screen ---------------------------------------------

// The 72-character header: the name of slot s at position 9 s - 5.
std::string parameterHeaderLine(const scheme::SchemeTopology& topology);
// One k as the nine characters of its column: F9.5, or with as few fewer decimals as a
// wider value needs (F9.0 for one too wide even for that, which shows asterisks).
std::string parameterColumnText(float k);
// The 72-character value line: k of every planetary mechanism's slot s as parameterColumnText
// in the nine places 9 (s - 1) + 1 .. 9 s.
std::string parameterValueLine(const scheme::SchemeEntry& entry, const scheme::SchemeTopology& topology);

// One pass over an edited value line: each planetary mechanism's column read as F9.5
// and stored, in order, until one is unreadable or too close to 1.0 or 0.0. A column
// left as parameterColumnText shows its k keeps the k as stored.
struct ParameterPass {
  bool accepted = false;       // every value stored
  StudyMessage message;        // why the pass stopped (empty for unreadable text)
  std::vector<int> storedSlots;  // the slots whose k this pass stored
};
ParameterPass readParameterLine(scheme::SchemeEntry& entry, const scheme::SchemeTopology& topology,
                                const std::string& line);

// After a parameter change: mechanismK of every planetary mechanism from parameterK,
// and the table of modes built again with the new k, as a fresh study would: the
// enumeration of `list`, then every other recorded mode judged and recorded as the
// definition screen does. The display order follows the new ratios, each mark stays
// with its mode, and the selected count is the number of marks left.
void refreshStudyParameters(const scheme::SchemeEntry& entry, scheme::SchemeTopology& topology, analysis::ModeTable& table,
                            ModeSelection& selection, const EnumeratedList& list = {});

}  // namespace study
