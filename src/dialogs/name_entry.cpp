// The name field and the "not writable" lines of the file dialogs.
#include "dialogs/name_entry.h"

#include <array>

#include "common/cp866.h"
#include "screen/draw.h"
#include "screen/input.h"

using namespace cp866::literals;

namespace dialogs {

namespace {

constexpr screen::FieldCursor NAME_FIELD_CURSOR{13, false};  // Enter and F10 end it; the cursor cell recoloured
constexpr int LINE_COLOUR = 0xF8;
constexpr int NAME_COLOUR = 0x98;

// The length passed is the byte count, which equals the character count because the text is in
// code page 866.
void line13(platform::Platform& p, int column, int row, std::string_view text, int colour) {
  screen::drawText13(p, column, row, text, static_cast<int>(text.size()), colour);
}

}  // namespace

bool enterFileName(platform::Platform& p, int column, int row, int colour, std::string& name12) {
  std::array<char, platform::NAME_LENGTH> work{};
  const std::string start = platform::paddedName(name12);
  // The copy has no bound of its own: it relies on paddedName giving no more than NAME_LENGTH
  // characters.
  std::copy(start.begin(), start.end(), work.begin());
  int length = platform::NAME_LENGTH;
  if (screen::editTextField(p, column, row, work, length, colour, NAME_FIELD_CURSOR) != screen::FieldExit::Enter)
    return false;
  // Takes the whole of work whatever length now holds, so blanks stay in the name; a caller that
  // wants them out squeezes them itself.
  name12.assign(work.begin(), work.end());
  return true;
}

void showUnwritableName(platform::Platform& p, int column, int firstRow, std::string_view name12,
                        NameBox layout) {
  const bool in = layout == NameBox::Indented;
  line13(p, column, firstRow, "   Файл "_cp, LINE_COLOUR);
  line13(p, column, firstRow + 1, " с  именем"_cp, LINE_COLOUR);
  line13(p, column, firstRow + 2, platform::paddedName(name12), NAME_COLOUR);
  line13(p, column, firstRow + 3, in ? " недоступен"_cp : "недоступен"_cp, LINE_COLOUR);
  line13(p, column, firstRow + 4, in ? " для записи"_cp : "для записи"_cp, LINE_COLOUR);
  // Keys typed before the box appeared are dropped; otherwise one of them could dismiss it unread.
  // The pointer is hidden again at the end, so the caller has to show it once the screen is
  // restored.
  screen::flushKeyboard(p);
  screen::mouseShow(p);
  screen::waitForKeyOrClick(p);
  screen::mouseHide(p);
}

}  // namespace dialogs
