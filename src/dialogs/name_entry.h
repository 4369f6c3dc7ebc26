// The file-name entry the file dialogs share: the 12-character field the name is typed
// into, and the box lines that tell the user a name cannot be written.
//
//   std::string name = platform::paddedName("OUT.TXT");
//   if (dialogs::enterFileName(p, 46, 10, 0xF0, name)) {      // Enter
//     name = platform::squeezeBlanks(name);
//     if (!platform::diskFileName(name)) { /* draw the box, then */
//       dialogs::showUnwritableName(p, 46, 6, name, dialogs::NameBox::Flush); }
//   }                                                          // false: F10, name unchanged
#pragma once

#include <string>
#include <string_view>

#include "platform/file_names.h"
#include "platform/platform.h"

namespace dialogs {

// Edits `name12` (made 12 characters first) with editTextField at byte column `column`,
// 13-pixel text row `row`, in `colour`. True after Enter, with what was typed; false
// after F10, with the name as it was.
bool enterFileName(platform::Platform& p, int column, int row, int colour, std::string& name12);

// How the last two lines of the box stand: flush with the others ("недоступен") or
// one place in (" недоступен"), as each dialog has them.
enum class NameBox { Flush, Indented };

// Writes the five lines "   Файл ", " с  именем", the name (colour 0x98), "недоступен",
// "для записи" (colour 0xF8) in FONT13 at `column`, 13-pixel rows firstRow..firstRow+4,
// over a box the caller has drawn; then empties the keyboard buffer and waits for a key
// or a click with the pointer shown. The caller restores the screen.
void showUnwritableName(platform::Platform& p, int column, int firstRow, std::string_view name12,
                        NameBox layout);

}  // namespace dialogs
