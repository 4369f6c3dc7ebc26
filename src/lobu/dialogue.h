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
  // A result file asked for in work mode 1 or 2 could not be written.
  bool resultFileFailed = false;
};

// Exit statuses of a run.
inline constexpr int EXIT_DONE = 0;
inline constexpr int EXIT_BAD_ARGUMENTS = 2;  // of main(): lobu takes no argument but --help
inline constexpr int EXIT_INPUT_ENDED = 3;
inline constexpr int EXIT_RESULT_FILE_FAILED = 4;
inline constexpr int EXIT_LINE_TOO_LONG = 5;
inline constexpr int EXIT_OUTPUT_FAILED = 6;  // standard output could not be written

// The whole program; returns its exit status: EXIT_DONE after the closing message;
// EXIT_RESULT_FILE_FAILED after it when a result file could not be written;
// EXIT_INPUT_ENDED when the answers ran out before the run was over; EXIT_LINE_TOO_LONG
// at an answer line longer than MAX_ANSWER_BYTES; EXIT_OUTPUT_FAILED as soon as the
// console's output could not be written.
int runDialogue(Console& console);

// The search; one that runs longer than the console's delay says why (longSearchNote) and
// shows its progress on the error stream, rewritten at most four times a second and
// cleared at the end, when console.showProgress is set.
SearchOutcome searchWithProgress(Console& console, DesignData& data, bool& sizesChangeFlag);

}  // namespace lobu
