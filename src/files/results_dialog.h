// The results-file dialog of the study's "В файл": a 12-character name under RESULTS,
// a question before an existing file is covered, and a box when the name cannot be
// used. The dialog decides and opens; the caller owns the file and writes its lines.
//
// The file itself is the caller's (one results file open at a time, kept open after
// the dialog): the dialog reaches it only through the two actions of ResultsFileOpener,
// each of which closes the file open before, if any.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/platform.h"

enum class ResultsOpen {
  Opened,  // open and empty
  Exists,  // a file of that name is there (only from `create`)
  Failed,  // the name is no plain name or the file cannot be made
};

struct ResultsFileOpener {
  // RESULTS/name as a new file.
  std::function<ResultsOpen(std::string_view name12)> create;
  // RESULTS/name emptied and opened from its beginning.
  std::function<ResultsOpen(std::string_view name12)> cover;
  // The released and pressed faces of the question's two picture buttons (3 bytes by
  // 24 rows, plane by plane); null draws plain squares.
  const std::uint8_t* buttonReleased = nullptr;
  const std::uint8_t* buttonPressed = nullptr;
};

// The dialog's outcomes.
inline constexpr std::int16_t RESULTS_FILE_OPEN = 0;
inline constexpr std::int16_t RESULTS_FILE_CANCELLED = 11;    // F10, or the name refused
inline constexpr std::int16_t RESULTS_FILE_NOT_COVERED = 22;  // "Нет" to the cover question

// The 12-character name with its blanks squeezed out: the other characters keep their
// order and move to the front, blanks fill the end.
std::string squeezeBlanks(std::string_view name12);

// purpose > 0 adds "   расчета " to the caption, < 0 "  поиска   ", 0 nothing. `name`
// (12 characters, code page 866) is offered in the field and holds, after Enter, what
// was typed with its blanks squeezed out; after F10 it is as it was.
void askResultsFile(platform::Platform& p, std::int16_t& status, std::int16_t purpose,
                    std::string& name, const ResultsFileOpener& opener);
