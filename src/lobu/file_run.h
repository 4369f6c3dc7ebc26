// lobu run from a data file (lobu --input FILE.json): the data set read and checked, the
// search, and its report (the variants, or the diagnosis) on standard output or into a
// result file, as text or JSON, with no question asked.
#pragma once

#include <string>

#include "lobu/console.h"

namespace lobu {

struct FileRunOptions {
  std::string input;  // the JSON data file
  std::string out;    // the result file; empty: standard output
  bool json = false;  // the report as JSON instead of text
};

// Exit statuses of a run from a file (beside those of the dialogue).
inline constexpr int EXIT_DATA_REFUSED = 1;  // the data file could not be read or its data were refused

// The whole run; returns its exit status: EXIT_DONE when the report was written (with
// variants or with the diagnosis), EXIT_DATA_REFUSED, EXIT_BAD_ARGUMENTS when the result
// file is the data file, EXIT_RESULT_FILE_FAILED, EXIT_OUTPUT_FAILED. Messages go to
// console.err.
int runFromFile(const FileRunOptions& options, Console& console);

}  // namespace lobu
