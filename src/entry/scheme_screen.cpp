// The scheme screen and its menu of six picture buttons: the grid editor, the check and
// the hand-over to the study, the way out, the help pages, reading a scheme file and
// saving one. Reading starts the screen again from the records, as opening it does; a
// JSON scheme of DATA reads as its binary form would, and saving writes the binary form.
#include "entry/scheme_screen.h"

#include <array>
#include <optional>
#include <string>

#include "common/cp866.h"
#include "formats/scheme_json.h"
#include "platform/file_names.h"
#include "entry/check_window.h"
#include "scheme/grid_values.h"
#include "scheme/scheme_files.h"
#include "entry/scheme_picture.h"
#include "screen/draw.h"
#include "screen/input.h"
#include "screen/resources.h"

namespace entry {

using namespace scheme;

using namespace cp866::literals;

namespace {

using platform::Platform;
namespace pic = scheme_picture;

enum MenuItem : int { GRID = 1, STUDY = 2, LEAVE = 3, HELP = 4, READ = 5, SAVE = 6 };

constexpr std::array<int, 6> kMenuColumns = {30, 30, 50, 68, 65, 50};  // x 240, 240, 400, 544, 520, 400
constexpr std::array<int, 6> kMenuRows = {15, 17, 17, 17, 15, 15};     // y 360, 408, ... in 24-row units
constexpr int MENU_BUTTON_WIDTH = 3, MENU_BUTTON_HEIGHT = 24;
constexpr int LABEL_COLOUR = 127;

struct Label {
  int x, y;
  std::string_view text;  // begins with the font code 5
};
constexpr std::array<Label, 9> kMenuLabels = {{
    {268, 357, "\x05Схема коробки"_cp}, {268, 369, "\x05передач"_cp}, {268, 411, "\x05Ввод"_cp},
    {428, 411, "\x05Выход"_cp},         {572, 411, "\x05Помощь"_cp},  {548, 357, "\x05Считать"_cp},
    {548, 369, "\x05данные"_cp},        {428, 357, "\x05Сохранить"_cp}, {428, 369, "\x05данные"_cp},
}};

void drawMenuLabels(Platform& p) {
  for (const auto& l : kMenuLabels)
    screen::drawTextAtPixel(p, l.x / 8, 0, l.x % 8, l.y, l.text, static_cast<int>(l.text.size()), LABEL_COLOUR);
}

// Steps 1 to 3 of opening: the picture, the grid rebuilt from the stored member names.
void openScreen(Platform& p, SchemeScreenContext& c) {
  c.topology.mechanismNamesCopy = c.entry.mechanismNames;
  screen::mouseHide(p);
  pic::drawSchemeWindow(p, c.entry);
  rebuildGridFromNames(c.entry);
  pic::drawAllSlots(p, c.entry);
  drawMenuLabels(p);
  int choice = -1;
  screen::runMenu(p, kMenuColumns, kMenuRows, MENU_BUTTON_WIDTH, MENU_BUTTON_HEIGHT, 6, c.buttons.released,
                  c.buttons.pressed, choice);
  screen::mouseShow(p);
}

struct EfficiencyRedraw {
  Platform* p;
  const SchemeEntry* entry;
};

void showReplacedEfficiency(void* context, std::int16_t slot) {
  const auto* r = static_cast<const EfficiencyRedraw*>(context);
  pic::drawEfficiency(*r->p, *r->entry, slot, true);
}

// The check with its windows; after a pass the grid shows the normalised scheme.
bool checkOnScreen(Platform& p, SchemeScreenContext& c) {
  EfficiencyRedraw redraw{&p, &c.entry};
  if (checkScheme(p, c.entry, c.topology, showReplacedEfficiency, &redraw) != SCHEME_OK) return false;
  pic::drawAllSlots(p, c.entry);
  return true;
}

// "SIMPSON.JSON" as "SIMPSON", blank-padded to 12 characters.
std::string withoutJsonEnding(std::string_view name12) {
  std::size_t end = name12.size();
  while (end > 0 && name12[end - 1] == ' ') --end;
  constexpr std::size_t ending = 5;  // ".json"
  return platform::paddedName(name12.substr(0, end >= ending ? end - ending : 0));
}

void saveScheme(Platform& p, SchemeScreenContext& c) {
  if (!checkOnScreen(p, c)) return;
  // The file's element numbers and efficiencies then describe the scheme it holds.
  handOverToStudy(c.entry, c.topology);
  const std::string data = dataDirectory(c.workingDirectory);
  // The screen saves the binary form, which a JSON name would not read back as: after a
  // JSON scheme was read, its name without the ending is offered instead.
  if (dialogs::isJsonSchemeFile(c.schemeFileName)) c.schemeFileName = withoutJsonEnding(c.schemeFileName);
  dialogs::saveSchemeDialog(p, c.schemeFileName, [&](std::string_view name12) {
    // A link in DATA could lead the save out of it; a directory cannot be written.
    return !dialogs::isJsonSchemeFile(name12) && platform::canWriteNamedFile(data, name12) &&
           saveSchemeFile(c.workingDirectory, name12, c.entry, c.topology);
  });
}

// A JSON scheme of DATA taken as a binary user file is: its mechanism names are not
// taken. One that does not read leaves the scheme as it was and says why, naming the
// file by its name in DATA.
void loadJsonScheme(Platform& p, SchemeScreenContext& c, std::string_view name12) {
  const std::string data = dataDirectory(c.workingDirectory);
  const auto name = plainFileName(name12);
  if (!name) return;
  std::string error;
  std::optional<std::string> bytes;
  if (platform::isPlainFileOf(data, *name)) bytes = formats::readSchemeFileAnyForm(data + *name, error);
  else error = *name + ": not a plain file of DATA";
  if (!bytes) {
    if (const std::size_t at = error.find(data + *name); at != std::string::npos)
      error.replace(at, data.size() + name->size(), *name);
    showUnreadableScheme(p, error);
    return;
  }
  decodeSchemeFile(*bytes, SchemeFileForm::User, c.entry, c.topology);
  restoreParameters(c.entry, c.topology);
}

void readScheme(Platform& p, SchemeScreenContext& c) {
  pic::blankLetterRows(p);
  std::string name = c.schemeFileName;
  const auto choice = dialogs::chooseSchemeFile(p, dataDirectory(c.workingDirectory), c.buttons, name);
  c.schemeFileName = name;
  if (choice != dialogs::SchemeFileChoice::Load) return;
  if (dialogs::isJsonSchemeFile(name)) loadJsonScheme(p, c, name);
  else loadSchemeFile(c.workingDirectory, name, c.entry, c.topology);
}

// True when the study ends the scheme screen too.
bool study(Platform& p, SchemeScreenContext& c) {
  if (!checkOnScreen(p, c)) return false;
  handOverToStudy(c.entry, c.topology);
  const int status = c.runStudy ? c.runStudy() : -1;
  return status != -1;
}

}  // namespace

void runSchemeScreen(Platform& p, SchemeScreenContext& c) {
  GridCursor cursor;
  for (;;) {
    openScreen(p, c);
    for (bool reopen = false; !reopen;) {
      int choice = GRID;
      screen::runMenu(p, kMenuColumns, kMenuRows, MENU_BUTTON_WIDTH, MENU_BUTTON_HEIGHT, 6, c.buttons.released,
                      c.buttons.pressed, choice);
      switch (choice) {
        case GRID: editSchemeGrid(p, c.entry, cursor); break;
        case STUDY:
          if (study(p, c)) return;
          break;
        case HELP: resources::showPages(p, c.resourceFile, resources::SCHEME_HELP_PAGES); break;
        case READ:
          readScheme(p, c);
          reopen = true;
          break;
        case SAVE: saveScheme(p, c); break;
        default: return;  // "Выход", or no mouse to choose with
      }
    }
  }
}

void editTitle(Platform& p, SchemeEntry& entry) {
  std::uint16_t saved = 0;
  screen::mouseHide(p);
  screen::saveRectToXms(p, 6, 308, 70, 100, saved);
  screen::drawStandardWindow(p, 308, 400, 70, 590, 23, 7);
  constexpr std::string_view caption = "Имя (Заголовок) расчёта "_cp;
  screen::drawText13(p, 27, 25, caption, static_cast<int>(caption.size()), 120);
  screen::mouseShow(p);
  int length = TITLE_LENGTH;
  (void)screen::editTextField(p, 12, 27, std::span<char>(&entry.title[1], TITLE_LENGTH), length, 240,
                              screen::FieldCursor{72, false});
  screen::mouseHide(p);
  screen::restoreRectFromXms(p, 6, 308, 70, 100, saved);
  pic::drawTitle(p, entry);
  screen::mouseShow(p);
}

}  // namespace entry
