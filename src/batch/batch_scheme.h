// A scheme file made ready for a study without a screen: the batch commands that study
// a scheme (--report, --sequences, --chart, --planarity) start from here.
//
// The file is read (no more than MAX_SCHEME_INPUT_BYTES; the binary form, user or
// current-scheme told apart by record 8, or the JSON form when its name ends in .json),
// the parameters restored, the grid rebuilt from the stored member names as the scheme
// screen rebuilds it, the mechanism names copied for the study, the scheme checked and,
// when it passes, handed over to the study. The check's messages come back as text for
// the caller to print; nothing here writes to a stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/batch_study.h"
#include "analysis/mode_table.h"
#include "batch/arguments.h"
#include "scheme/scheme_model.h"

namespace batch {

enum class BatchSchemeStatus : std::int16_t {
  Ready,       // checked and handed over: the topology is complete
  Unreadable,  // the file cannot be read or is not a scheme file (message says which)
  Fault,       // the check found a fault (faultCode, two message lines)
};

struct BatchScheme {
  BatchSchemeStatus status = BatchSchemeStatus::Unreadable;
  std::int16_t faultCode = 0;
  // UTF-8 lines for the standard error stream: the reason a file is unreadable, or the
  // two lines of the check's fault.
  std::vector<std::string> errorLines;
  // UTF-8 lines of the efficiency replacements the check made (two per mechanism); the
  // study goes on after them.
  std::vector<std::string> noticeLines;
};

// The most a scheme argument is read of: a binary scheme file is 560 bytes, and this
// leaves room for a scheme written as text. Anything longer is refused unread.
inline constexpr std::size_t MAX_SCHEME_INPUT_BYTES = 64 * 1024;

// Reads, checks and hands over the scheme file at `path` into entry and topology (both
// start from their initial values).
BatchScheme loadBatchScheme(const std::string& path, scheme::SchemeEntry& entry, scheme::SchemeTopology& topology);

// ---- the command-line half that both batch front ends share ----------------------------

// The code-page-866 text as UTF-8 with its trailing blanks dropped.
std::string trimmedUtf8(const std::string& cp866Text);

struct BatchArguments {
  bool help = false;
  std::string schemePath;
  bool haveLetters = false;
  std::string letters;  // UTF-8, as typed
  bool haveOut = false;
  std::string outPath;
};

// SCHEME [--elements LETTERS] [--out FILE] (--out only when `allowOut`), with whatever
// else the command declared on `reader` before. False with the fault on a malformed
// line; with --help given, true and nothing else read.
bool readBatchArguments(ArgumentReader& reader, const std::vector<std::string>& args, bool allowOut,
                        BatchArguments& parsed, UsageError& error);

// Does all of that, printing the check's notices and every fault on standard error.
// Returns 0 when the study can go on, otherwise the exit status: 1 unreadable scheme,
// 2 a fault of the scheme or of the list (a character code page 866 lacks is a name
// that is no element, refused with the list's own message). `fullList` asks for a list
// that can make modes (enough elements); without it only names that are no element are
// refused.
int startBatchStudy(const char* command, const BatchArguments& arguments, bool fullList,
                    analysis::BatchStudy& study);

}  // namespace batch
