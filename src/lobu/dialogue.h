// The question-and-answer run of lobu: help, control example, input of a data set from
// the keyboard or a file, the check table, the search, the report and the work-mode menu.
// Everything goes through one Console, so a prepared answer file drives it as a user would.
#pragma once

#include "lobu/console.h"
#include "lobu/lobu_data.h"
#include "lobu/search.h"

namespace lobu {

struct LobuState {
  DesignData data;
  bool sizesChangeFlag = false;
  SearchOutcome last;  // the last search: its table is reported as often as asked
};

// Exit status of a run.
inline constexpr int EXIT_DONE = 0;
inline constexpr int EXIT_INPUT_ENDED = 3;

// The whole program; returns its exit status (EXIT_DONE after the closing message,
// EXIT_INPUT_ENDED when the answers ran out before the run was over).
int runDialogue(Console& console);

}  // namespace lobu
