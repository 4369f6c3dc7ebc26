// The two dialogs of the scheme screen around the user's scheme files in DATA: the save
// dialog, which asks for the name to save under, and the file list, which offers the
// scheme files (the 560-byte binary ones and the JSON ones, marked) to load or, after F8
// and a question, to delete.
//
// They hand names and choices back and never read or write a scheme record: the save
// dialog calls the caller's save function with the typed name, and the file list
// returns the chosen name for the caller to load. Each draws over a screen area it saves
// first and puts back when it ends.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/file_names.h"
#include "platform/platform.h"

namespace dialogs {

inline constexpr std::uint64_t SCHEME_FILE_SIZE = 560;
inline constexpr int MAX_LISTED_NAMES = 31;

// The released and pressed faces of the 3 x 24 picture buttons ("Да", "Нет").
struct DialogButtons {
  const std::uint8_t* released = nullptr;
  const std::uint8_t* pressed = nullptr;
};

// Writes the current scheme as the user's file of that 12-character name; false when it
// could not be written.
using SaveScheme = std::function<bool(std::string_view name12)>;

// Asks for a name, starting from `name12`, and saves under it. A refused name or a
// failed save shows the "недоступен" box and offers the field again. True when saved
// (`name12` is then the name saved under); false after F10 (`name12` unchanged).
bool saveSchemeDialog(platform::Platform& p, std::string& name12, const SaveScheme& save);

enum class SchemeFileChoice {
  Load,     // name12 is the file to load
  Closed,   // F10 or the exit row: name12 is 12 blanks
  NoFiles,  // no complete scheme file (any more): name12 unchanged, or the last deleted
};

// The file list of `dataDirectory` (ending in '/'): at most 31 names, the newest first,
// each JSON scheme marked "J" in the column after its name.
SchemeFileChoice chooseSchemeFile(platform::Platform& p, const std::string& dataDirectory,
                                  const DialogButtons& buttons, std::string& name12);

// The names the list offers: files of 560 bytes, and files whose names end in ".json"
// that are no larger than a JSON scheme may be.
std::vector<std::string> listSchemeFileNames(const std::string& dataDirectory);

// Whether a listed 12-character name is a JSON scheme's (it ends in ".json", any case).
bool isJsonSchemeFile(std::string_view name12);

}  // namespace dialogs
