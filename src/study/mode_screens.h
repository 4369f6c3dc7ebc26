// The two screens by which modes come into the mode table: the mode-definition screen
// (one mode typed cell by cell, its ratio shown at once, recorded with exact matching)
// and the element-list entry (the brakes and clutches to enumerate). The judging is in
// mode_entry.h; these draw and wait.
#pragma once

#include <string>

#include "analysis/mode_table.h"
#include "study/study_windows.h"
#include "platform/platform.h"
#include "scheme/scheme_model.h"

namespace study {

// Runs until "Выход"; every accepted mode is recorded in `table`.
void defineModesScreen(platform::Platform& p, const scheme::SchemeTopology& topology, analysis::ModeTable& table);

// The element list a table of modes was enumerated from (count 0: none).
struct EnumeratedList {
  std::int16_t count = 0;
  OneBased<std::int16_t, MAX_ELEMENTS> elements{};
};

struct EnteredElementList {
  bool entered = false;  // false after F10: the table is as it was (or emptied, if asked)
  std::string letters;   // the identifying characters, code page 866
  EnumeratedList list;   // their element numbers, as enumerated
};

// Asks first, when modes are recorded, that the list replaces them (and empties the
// table); then edits the list until it is usable, and enumerates its modes into `table`.
EnteredElementList enterElementList(platform::Platform& p, const scheme::SchemeTopology& topology,
                                    analysis::ModeTable& table);

}  // namespace study
