// The additional-ratio tool's screen. Every entry works on a copy of the kept data (the
// number of modes, the ratios and the clutch link together); the copy is kept only once
// the clutch link's mode has a usable ratio, so the kept data always stand sorted and
// can always be evaluated. F10 in any field gives the entry up and brings the kept data
// back, which is also the way out when no mode has a usable ratio.
#include "service/ratio_screen.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "common/cp866.h"
#include "common/numfmt.h"
#include "screen/resources.h"
#include "screen/screen.h"

using namespace cp866::literals;

using namespace synthesis;

namespace service {

namespace {

// The driver counts hides without limit but shows only up to one: a hide of a hidden
// pointer would need two shows.
void hidePointer(platform::Platform& p) {
  if (p.mouseVisible()) screen::mouseHide(p);
}

constexpr int TEXT_COLOUR = 112, HEADING_COLOUR = 126, BOX_TEXT_COLOUR = 240, FIELD_COLOUR = 240;
// 25 lies outside the permutations 1..24 and so counts as 1. With false, Tab and the
// cross-direction arrows do not end a field.
constexpr screen::FieldCursor FIELD_CURSOR{25, false};
constexpr int MENU_COLUMN = 27, MENU_ITEMS = 6, BUTTON_WIDTH = 3, BUTTON_HEIGHT = 24;
// Four ratios of eight characters, one pass of ratioEntry.
constexpr int RATIO_FIELD_LENGTH = 32;

// The values are the 1-based item numbers runMenu returns, so their order must match the labels in
// drawScreen.
enum MenuItem { RESULTS = 1, MODE_COUNT, CLUTCH_LINK, RATIOS, EXIT, COMMENTARY };

void drawText(platform::Platform& p, int column, int row, std::string_view text, int colour) {
  screen::drawText13(p, column, row, text, static_cast<int>(text.size()), colour);
}

void drawLines(platform::Platform& p, const std::vector<TextLine>& lines, int colour) {
  for (const TextLine& l : lines) drawText(p, l.column, l.row, l.text, colour);
}

// A box of the tool with the screen under it kept, from byte column x1 / 8 to x2 / 8.
class Box {
 public:
  // The saved area is widened to whole bytes: x 250..612 becomes columns 31..76, 46 bytes, which
  // is x 248..615. It has to be saved before the box is drawn over it.
  Box(platform::Platform& p, int y1, int y2, int x1, int x2)
      : p_(p), column_(x1 / 8), row_(y1), width_(x2 / 8 - x1 / 8 + 1), height_(y2 - y1 + 1) {
    hidePointer(p_);
    screen::saveRectToXms(p_, column_, row_, width_, height_, saved_);
    screen::fillRoundedBox(p_, y1, y2, x1, x2, 10, 15);
    screen::frameRoundedBox(p_, y1, y2, x1, x2, 10, 9, 3);
  }
  // Runs on every way out of the owning scope, early returns included. Nested boxes close
  // innermost first, so each puts back the picture it found. The pointer is left shown.
  ~Box() {
    hidePointer(p_);
    screen::restoreRectFromXms(p_, column_, row_, width_, height_, saved_);
    screen::mouseShow(p_);
  }
  // A copy would hold the same saved block and restore it a second time.
  Box(const Box&) = delete;
  Box& operator=(const Box&) = delete;

 private:
  platform::Platform& p_;
  int column_, row_, width_, height_;
  std::uint16_t saved_ = 0;
};

void showMessageBox(platform::Platform& p, int y1, int y2, const std::vector<TextLine>& lines) {
  Box box(p, y1, y2, 250, 612);
  drawLines(p, lines, BOX_TEXT_COLOUR);
  screen::mouseShow(p);
  screen::waitForKeyOrClick(p);
}

// One edit of a text field; false when F10 gave the entry up.
bool edit(platform::Platform& p, int column, int row, std::string& text) {
  int length = static_cast<int>(text.size());
  screen::mouseShow(p);
  const screen::FieldExit exit = screen::editTextField(p, column, row, text, length, FIELD_COLOUR, FIELD_CURSOR);
  hidePointer(p);
  return exit != screen::FieldExit::F10;
}

void drawScreen(platform::Platform& p, const uint8_t* released, const uint8_t* pressed) {
  screen::fillRoundedBox(p, 3, 455, 209, 635, 23, 7);
  screen::frameRoundedBox(p, 6, 459, 211, 639, 23, 4, 6);
  screen::frameRoundedBox(p, 3, 455, 209, 635, 23, 9, 5);
  static constexpr std::string_view title[] = {"\x03Определение  дополнительных передаточных"_cp,
                                               "\x03отношений  коробки передач при изменении"_cp,
                                               "\x03               ведущего звена           "_cp};
  for (int i = 0; i < 3; ++i)
    screen::drawTextAtPixel(p, 32, 0, 0, 16 + 18 * i, title[i], static_cast<int>(title[i].size()), TEXT_COLOUR);

  screen::frameRoundedBox(p, 84, 275, 209, 399, 10, 9, 2);
  screen::drawTextAtPixel(p, 32, 0, 0, 92, "\x03Меню"_cp, 5, HEADING_COLOUR);
  static constexpr int columns[MENU_ITEMS] = {MENU_COLUMN, MENU_COLUMN, MENU_COLUMN,
                                              MENU_COLUMN, MENU_COLUMN, MENU_COLUMN};
  static constexpr int rows[MENU_ITEMS] = {5, 6, 7, 8, 9, 10};  // y 120, 144, ... in 24-row units
  // -1 makes runMenu draw the buttons and return without waiting for a choice.
  int choice = -1;
  screen::runMenu(p, columns, rows, BUTTON_WIDTH, BUTTON_HEIGHT, MENU_ITEMS, released, pressed, choice);
  struct Label {
    std::string_view first, second;
  };
  static constexpr Label labels[MENU_ITEMS] = {
      {"\x05Результаты"_cp, {}},
      {"\x05Число режимов "_cp, "\x05""2-степенной КП"_cp},
      {"\x05Звено, связан-"_cp, "\x05ное муфтой C\" "_cp},
      {"\x05Передат.отнош."_cp, "\x05""2-степенной КП"_cp},
      {"\x05Выход"_cp, {}},
      {"\x05Комментарий"_cp, {}},
  };
  for (int i = 0; i < MENU_ITEMS; ++i) {
    // The same place as the button's row in 24-pixel units: item 1 (counting from 0) has row 6 and
    // top 144. A single label is drawn at top + 2, a pair at 140 and 151, which centres the two
    // lines on the button.
    const int top = 120 + BUTTON_HEIGHT * i;
    const Label& l = labels[i];
    auto draw = [&](std::string_view text, int y) {
      screen::drawTextAtPixel(p, MENU_COLUMN + 4, 0, 0, y, text, static_cast<int>(text.size()), 127);
    };
    if (l.second.empty()) draw(l.first, top + 2);
    else draw(l.first, top - 4), draw(l.second, top + 7);
  }

  screen::frameRoundedBox(p, 84, 255, 404, 635, 10, 9, 2);
  drawText(p, 53, 7, "Исходные данные"_cp, HEADING_COLOUR);
  static constexpr std::string_view panel[] = {"Число режимов "_cp, "2-степенной КП"_cp, "Звено, связан-"_cp,
                                               "ное муфтой  С\""_cp, "Передат.отнош."_cp, "2-степенной КП"_cp};
  static constexpr int panelRows[] = {9, 10, 12, 13, 15, 16};
  for (int i = 0; i < 6; ++i) drawText(p, 53, panelRows[i], panel[i], TEXT_COLOUR);
}

// Entries change work_ only, apart from lastEntry, which is also written to kept_ at once.
// Whenever the menu is waiting the two agree, because each entry ends either in completion()
// keeping work_ or in giveUp() copying kept_ back.
class RatioTool {
 public:
  RatioTool(platform::Platform& p, AdditionalRatioInput& kept, MenuFaces faces, const std::string& resourceFile)
      : p_(p), kept_(kept), faces_(faces), resourceFile_(resourceFile), work_(kept) {}

  void run() {
    std::uint16_t saved = 0;
    hidePointer(p_);
    screen::saveRectToXms(p_, 25, 0, 55, platform::SCREEN_HEIGHT, saved);
    drawScreen(p_, faces_.released, faces_.pressed);
    showPanel();
    for (bool open = true; open;) {
      static constexpr int columns[MENU_ITEMS] = {MENU_COLUMN, MENU_COLUMN, MENU_COLUMN,
                                                  MENU_COLUMN, MENU_COLUMN, MENU_COLUMN};
      static constexpr int rows[MENU_ITEMS] = {5, 6, 7, 8, 9, 10};
      // Set again in each round, so the menu starts from the same pointer position whatever the
      // last item did with the mouse.
      screen::mouseSetXRange(p_, 0, 500);
      screen::mouseSetYRange(p_, 456, 469);
      screen::mouseSetPosition(p_, 280, 460);
      screen::mouseShow(p_);
      // runMenu overwrites the choice, so the preselection is renewed every round.
      int choice = RESULTS;
      screen::runMenu(p_, columns, rows, BUTTON_WIDTH, BUTTON_HEIGHT, MENU_ITEMS, faces_.released,
                      faces_.pressed, choice);
      switch (choice) {
        case RESULTS: results(); break;
        // An entry that returns false has already restored the kept data; completion() must run
        // only on an accepted one.
        case MODE_COUNT: if (modeCountEntry()) completion(); break;
        case CLUTCH_LINK: if (clutchLinkEntry()) completion(); break;
        case RATIOS: if (ratioEntry()) completion(); break;
        // The break leaves just the switch, so the flag is what ends the loop.
        case EXIT: open = false; break;
        case COMMENTARY:
          hidePointer(p_);
          resources::showPages(p_, resourceFile_, resources::RATIO_HELP_PAGES);
          break;
        default: screen::waitForKeyOrClick(p_);  // no mouse: keep polling, so a close comes through
      }
    }
    hidePointer(p_);
    screen::restoreRectFromXms(p_, 25, 0, 55, platform::SCREEN_HEIGHT, saved);
    screen::mouseShow(p_);
  }

 private:
  // Draws work_, so an entry is visible before it is kept.
  void showPanel() {
    hidePointer(p_);
    showAdditionalRatioInput(p_, work_.modeCount, work_.modeRatios, work_.clutchLinkMode);
    screen::mouseShow(p_);
  }

  // F10 somewhere: back to the kept data.
  bool giveUp() {
    work_ = kept_;
    showPanel();
    return false;
  }

  void results() {
    // Evaluates the kept data, which completion() has sorted and checked, and not the working
    // copy.
    const RatioEvaluation e = evaluateAdditionalRatios(kept_);
    if (!e.message.empty()) {
      showMessageBox(p_, 281, 370, e.message);
      return;
    }
    hidePointer(p_);
    drawLines(p_, ratioResultLines(e.results), TEXT_COLOUR);
    screen::drawText8(p_, 36, 55, "( Нажми клавишу или кнопку мыши )"_cp, 33, HEADING_COLOUR);
    screen::mouseShow(p_);
    screen::waitForKeyOrClick(p_);
    hidePointer(p_);
    // Clears the results line by line, since they were drawn straight onto the window without
    // saving what was under them.
    for (int y = 280; y <= 448; ++y) screen::drawHLine(p_, 7, y, 225, 612);
    screen::mouseShow(p_);
  }

  // A one-digit field in the small box, read as I1 until it holds a value in lo..hi.
  std::optional<std::int16_t> digitEntry(std::string_view first, std::string_view second, std::string_view range,
                                         std::int16_t stored, int lo, int hi) {
    // The box closes on return, before the caller redraws the panel or shows a message.
    Box box(p_, 260, 350, 404, 635);
    drawText(p_, 52, 21, first, BOX_TEXT_COLOUR);
    drawText(p_, 52, 22, second, BOX_TEXT_COLOUR);
    if (!range.empty()) drawText(p_, 67, 22, range, BOX_TEXT_COLOUR);
    std::string text = numfmt::formatInt(stored, 1);
    for (;;) {
      if (!edit(p_, 60, 24, text)) return std::nullopt;
      // Unreadable text and a number outside lo..hi are treated alike: no message, the stored
      // digit is put back and the field opens again.
      const std::optional<long long> v = numfmt::readIntField(text);
      if (v && *v >= lo && *v <= hi) return static_cast<std::int16_t>(*v);
      text = numfmt::formatInt(stored, 1);
    }
  }

  // Does not set lastEntry, unlike the other two entries. If completion() then finds the link's
  // ratio unusable, it asks again for whichever of the link or the ratios was entered last.
  bool modeCountEntry() {
    const auto n = digitEntry("Число режимов "_cp, "2-степенной КП"_cp, "(2...8)", work_.modeCount, MIN_MODES,
                              MAX_MODES);
    if (!n) return giveUp();
    work_.modeCount = *n;
    // The link's mode must stay within the modes: with 6 modes and link mode 6, entering 4 moves
    // the link to 4.
    if (work_.clutchLinkMode > *n) work_.clutchLinkMode = *n;
    return true;
  }

  bool clutchLinkEntry() {
    // Written to kept_ as well, because completion() reads it there and it has to survive
    // giveUp(), which copies kept_ over work_.
    kept_.lastEntry = work_.lastEntry = RatioEntry::ClutchLink;
    for (;;) {
      const auto j = digitEntry("Звено, связанное муфтой"_cp, "С\"  с ведущим звеном"_cp, {}, work_.clutchLinkMode, 1,
                                work_.modeCount);
      if (!j) return giveUp();
      work_.clutchLinkMode = *j;
      showPanel();
      // A refused mode stays in work_ and is what the field shows when it is asked again; F10 is
      // the way back to the kept one.
      if (clutchLinkRatioUsable(work_.modeRatios[*j])) return true;
      showMessageBox(p_, 281, 370, undeterminedModeMessage(*j));
    }
  }

  // Both passes; false when given up.
  bool ratioEntry() {
    kept_.lastEntry = work_.lastEntry = RatioEntry::Ratios;
    Box box(p_, 281, 360, 250, 612);
    // Each round goes through the modes in passes of four: 6 modes give 1..4 and 5..6. Setting
    // `again` ends the loops inside and starts over at mode 1.
    for (bool again = true; again;) {
      again = false;
      for (int from = 1; from <= work_.modeCount && !again; from += 4) {
        const int to = std::min<int>(from + 3, work_.modeCount);
        std::string caption{"Передаточные отношения режимов 1 - *"_cp};
        // The text has one byte a character in code page 866, so index 31 is the "1" and the last
        // byte the "*". For modes 5 to 6 the caption ends in "5 - 6". Both numbers must be single
        // digits.
        caption[31] = static_cast<char>('0' + from);
        caption.back() = static_cast<char>('0' + to);
        drawText(p_, 33, 22, caption, BOX_TEXT_COLOUR);
        std::string text;
        for (int k = from; k <= to; ++k) text += numfmt::formatFixed(work_.modeRatios[k], 8, 3);
        // Each ratio fills eight characters, so two ratios make 16 and blanks fill the rest. This
        // keeps the field 32 wide and wipes what a fuller pass showed there.
        text.resize(RATIO_FIELD_LENGTH, ' ');
        // The numbers are collected here first, so work_ is untouched until the whole field can be
        // read.
        std::array<float, 4> values{};
        for (bool read = false; !read;) {
          if (!edit(p_, 33, 24, text)) return giveUp();
          read = true;
          for (int k = from; k <= to && read; ++k) {
            // Ratio k is read from its own eight columns: with from = 5, mode 6 is characters
            // 8..15. If one cannot be read, the field opens again with the text as typed, to be
            // corrected in place.
            const auto v = numfmt::readFixed(std::string_view(text).substr(static_cast<std::size_t>(8 * (k - from)), 8), 3);
            if (v) values[static_cast<std::size_t>(k - from)] = *v;
            read = v.has_value();
          }
        }
        for (int k = from; k <= to && !again; ++k) {
          const float v = values[static_cast<std::size_t>(k - from)];
          // Ratios are taken in order up to the first one too near 1. If the second is refused,
          // the first stays in work_, while the third and fourth are dropped and the restarted
          // pass shows their earlier values.
          if (ratioFarFromOne(v)) {
            work_.modeRatios[k] = v;
            continue;
          }
          showMessageBox(p_, 250, 300, ratioNearOneMessage());
          again = true;  // from the first pass, with what was accepted so far
        }
      }
    }
    return true;
  }

  // After an entry: sorted, shown, and kept when mode j's ratio can be used; otherwise
  // the message and the entry that is asked again.
  void completion() {
    for (;;) {
      // Sorting comes before the check because clutchLinkMode is a position in the list: after
      // sorting, the same number may stand for another ratio.
      sortModeRatios(work_.modeRatios, work_.modeCount);
      showPanel();
      if (clutchLinkRatioUsable(work_.modeRatios[work_.clutchLinkMode])) {
        work_.lastEntry = kept_.lastEntry;
        // The whole structure is copied, so count, ratios and link change together and kept_ never
        // holds a mixture of old and new.
        kept_ = work_;
        return;
      }
      showMessageBox(p_, 281, 370, undeterminedModeMessage(work_.clutchLinkMode));
      const bool entered = kept_.lastEntry == RatioEntry::Ratios ? ratioEntry() : clutchLinkEntry();
      // giveUp() has already restored work_ and the panel, so nothing is left to do and the kept
      // data stand.
      if (!entered) return;
    }
  }

  platform::Platform& p_;
  AdditionalRatioInput& kept_;
  MenuFaces faces_;
  const std::string& resourceFile_;
  AdditionalRatioInput work_;
};

}  // namespace

// Draws the values only: the captions come from drawScreen, and hiding the pointer is left to the
// caller.
void showAdditionalRatioInput(platform::Platform& p, std::int16_t n, const OneBased<float, MAX_MODES>& ratios,
                              std::int16_t j) {
  drawLines(p, ratioInputLines(n, ratios, j), TEXT_COLOUR);
}

// `input` is updated as each entry is accepted, not on leaving, so the exit button discards
// nothing. It and resourceFile are held by reference for the whole run.
void runAdditionalRatios(platform::Platform& p, AdditionalRatioInput& input, MenuFaces faces,
                         const std::string& resourceFile) {
  RatioTool(p, input, faces, resourceFile).run();
}

}  // namespace service
