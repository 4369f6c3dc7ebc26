// The results-file dialog of the study's "В файл": a 12-character name under RESULTS,
// a question before an existing file is covered, and the box of a name that cannot be
// written. The dialog decides and opens; the caller owns the file and writes its lines.
//
// The file is the caller's (one results file open at a time, kept open after the
// dialog): the dialog reaches it only through the two actions of ResultsFileActions,
// each of which closes the file open before, if any. A name that is refused as it
// stands (a leading '.', a separator, nothing typed) reaches neither action, so the
// file open before stays open.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "dialogs/scheme_dialogs.h"
#include "platform/platform.h"

namespace dialogs {

enum class ResultsOpen {
  Opened,  // open and empty
  Exists,  // a file of that name is there (only from `create`)
  Failed,  // the file cannot be made
};

struct ResultsFileActions {
  // RESULTS/name as a new file.
  std::function<ResultsOpen(std::string_view name12)> create;
  // RESULTS/name emptied and opened from its beginning.
  std::function<ResultsOpen(std::string_view name12)> cover;
  // The faces of the cover question's "Да" and "Нет".
  DialogButtons buttons;
};

// The dialog's outcomes.
inline constexpr std::int16_t RESULTS_FILE_OPEN = 0;
inline constexpr std::int16_t RESULTS_FILE_CANCELLED = 11;    // F10, or the name refused
inline constexpr std::int16_t RESULTS_FILE_NOT_COVERED = 22;  // "Нет" to the cover question

// purpose > 0 adds "   расчета " to the caption, < 0 "  поиска   ", 0 nothing. `name`
// (12 characters, code page 866) is offered in the field and holds, after Enter, what
// was typed with its blanks squeezed out; after F10 it is as it was.
void askResultsFile(platform::Platform& p, std::int16_t& status, std::int16_t purpose,
                    std::string& name, const ResultsFileActions& actions);

// The dialog's "недоступен" box alone, in its place, for a file whose lines could not
// all be written after the dialog opened it; the screen under it comes back.
void showResultsFileUnwritable(platform::Platform& p, const std::string& name);

}  // namespace dialogs
