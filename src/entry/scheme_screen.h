// The scheme screen: the user builds the gearbox on the grid of eight slots, checks it,
// saves it to a file or reads one, and hands a checked scheme to the study.
//
// It edits the scheme records in place and reads and writes scheme files itself, through
// the file dialogs, which only hand back names. The study belongs to a layer above; the
// shell passes it in as a function, called after the scheme check and the hand-over.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "dialogs/scheme_dialogs.h"
#include "platform/platform.h"
#include "scheme/scheme_model.h"

namespace entry {

// The study menu, run on the handed-over scheme. Its status: -1 brings the user back to
// the scheme menu; anything else leaves the scheme screen for the main menu.
using StudyMenu = std::function<int()>;

// What the scheme screen works on, all of it kept by the shell.
struct SchemeScreenContext {
  scheme::SchemeEntry& entry;
  scheme::SchemeTopology& topology;
  std::string workingDirectory;  // DATA is under it; ends in '/'
  std::string resourceFile;      // the help pages
  dialogs::DialogButtons buttons;  // the 3 x 24 faces of the scheme menu
  std::string& schemeFileName;   // 12 characters: the file last saved or chosen
  StudyMenu runStudy;
};

// The screen over x 200..639 until "Выход" or a study that does not come back; the
// caller saves and restores the area under it.
void runSchemeScreen(platform::Platform& p, SchemeScreenContext& context);

// The slot and band the grid editor resumes at (slot 1, band 1 when the screen opens).
struct GridCursor {
  int slot = 1;
  int band = 1;
};

// The grid editor, from the scheme menu: cells edited by clicks until "Exit".
void editSchemeGrid(platform::Platform& p, scheme::SchemeEntry& entry, GridCursor& cursor);

// The title window: the 56-character title edited, then redrawn in the scheme heading.
void editTitle(platform::Platform& p, scheme::SchemeEntry& entry);

}  // namespace entry
