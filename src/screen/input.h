// The input layer: the mouse driver and the keyboard, the two waits of every message
// window, the picture-button menu, columns of soft buttons, the three one-line edit
// fields, the list chooser and the strip pager.
//
// Each operation runs to completion inside its call, polling the platform (each poll
// hands in at most one input event). Clicks are taken from the driver's press and
// release counts wherever a loop also reads keys, so a quick click is never missed
// between two polls.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/files.h"
#include "platform/platform.h"

namespace screen {

using platform::Platform;

// ---- mouse (thin calls of the driver) ----------------------------------------------
int mouseReset(Platform& p);  // 0 when there is no mouse
void mouseShow(Platform& p);
void mouseHide(Platform& p);
platform::MouseState mouseGetState(Platform& p);
platform::ButtonCount mouseGetPresses(Platform& p, platform::MouseButton button);
platform::ButtonCount mouseGetReleases(Platform& p, platform::MouseButton button);
void mouseSetPosition(Platform& p, int x, int y);
void mouseSetXRange(Platform& p, int minX, int maxX);
void mouseSetYRange(Platform& p, int minY, int maxY);
// Returns when the button mask differs from `buttons`.
void mouseWaitState(Platform& p, int buttons);

// ---- keyboard and clock -------------------------------------------------------------
platform::KeyPress readKey(Platform& p);  // waits

struct KeyEvent {
  enum Kind : int { NONE = 0, CHARACTER = 1, EXTENDED = 2 };
  int kind = NONE;
  std::uint8_t code = 0;  // character code (kind 1) or scan code (kind 2)
};
KeyEvent pollKey(Platform& p);  // does not wait
void flushKeyboard(Platform& p);
void delayTicks(Platform& p, int ticks);

// ---- waits --------------------------------------------------------------------------
// Until a key is pressed (it is consumed) or a mouse button is down; then until no
// button is down.
void waitForKeyOrClick(Platform& p);
// Holds the pointer where it is while the button mask equals `buttons`.
void waitButtonRelease(Platform& p, int buttons);

// ---- menus and buttons ---------------------------------------------------------------
// Picture buttons: item i (1-based) at byte column columns[i-1], pixel row rows[i-1] x
// height, drawn from the released or pressed picture (plane by plane, width x height).
// choice: in, the preselection (-1: only draw); out, the item chosen, -1 without a mouse.
// Mouse only: keys typed while it waits are dropped when it ends.
void runMenu(Platform& p, std::span<const int> columns, std::span<const int> rows, int width,
             int height, int count, const std::uint8_t* released, const std::uint8_t* pressed,
             int& choice);

// A column of `count` soft buttons of `height` pixels from (x, y), `width` pixels wide.
// Returns at once with hit 0 when the pointer is outside the column; while it is inside,
// the button under it is outlined, and a left click (shown as the button sinking one
// row until release) returns its number 1..count.
void pollButtonColumn(Platform& p, int x, int y, int width, int count, int height, int& hit);
// The same from `seen`, the state the caller's loop has just polled, without polling
// first: outside the column it returns without taking an event, and a press the
// caller's poll brought in is this column's to see. A loop of several columns polls
// once a round and hands the state to each (p.mouseStateNow() after a column has run),
// so no press or release is taken by one column's poll and lost to another.
void pollButtonColumn(Platform& p, platform::MouseState seen, int x, int y, int width, int count, int height,
                      int& hit);

// ---- edit fields ----------------------------------------------------------------------
// Edit `text` in place: |length| characters (at most 80 and at most text.size()); length
// comes back as its magnitude. The result is how the field was left; every exit but
// Enter puts the text back as it was on entry. (The values are the key codes the
// callers' tables use.)
enum class FieldExit : int { Enter = -13, F10 = -68, Tab = -9, Up = -72, Down = -80, Right = -77, Left = -75 };
inline constexpr int MAX_FIELD_LENGTH = 80;

// The cursor of a field: the plane permutation (1..24, others as 1) that recolours its
// cell, and whether Tab and the cross-direction arrows end the field.
struct FieldCursor {
  int permutation = 13;
  bool crossExits = false;
  // The signed form of the field modes: the magnitude is the permutation, a negative
  // value lets the cross exits end the field.
  static constexpr FieldCursor fromMode(int mode) { return {mode < 0 ? -mode : mode, mode < 0}; }
};

// FONT13 cells at byte column `column`, 13-pixel text row `row`.
[[nodiscard]] FieldExit editTextField(Platform& p, int column, int row, std::span<char> text, int& length,
                                      int colour, FieldCursor cursor);
// As editTextField; a typed Cyrillic letter with a Latin look-alike is stored as that
// Latin letter (the mapping is latinLookAlike()).
[[nodiscard]] FieldExit editLetterField(Platform& p, int column, int row, std::span<char> text, int& length,
                                        int colour, FieldCursor cursor);
// FONT8_ROTATED cells from the 8-pixel text row `row` upwards (8 pixels a character);
// up and down move the cursor, left and right are the cross-direction exits.
[[nodiscard]] FieldExit editVerticalField(Platform& p, int column, int row, std::span<char> text,
                                          int& length, int colour, FieldCursor cursor);
// The Latin letter a code-page-866 Cyrillic letter is stored as, or the byte itself.
std::uint8_t latinLookAlike(std::uint8_t ch);

// ---- list chooser ---------------------------------------------------------------------
// The lines are on the screen already: `count` lines of `width` characters at byte
// column `column`, 13-pixel text rows firstRow .. firstRow + count - 1. The highlighted
// line (current, 1-based, in and out) is shown with its colours inverted; up and down or
// the pointer move it, Enter or a left click on a line chooses it.
enum class ListEnd { Chosen, F8, F10 };
ListEnd runFileList(Platform& p, int column, int firstRow, int count, int width, int& current);

// ---- strip pager ----------------------------------------------------------------------
// Shows strips (records first..last of `file`, each width - 2 bytes by stripHeight rows,
// plane by plane) in a window at byte column `column` and 8-pixel text row `row`:
// `strips` visible strips in column + 1 .. column + width - 2, and the hint line below
// them in `colour`. Up/down move one strip, PgUp/PgDn a window; Esc or a left click
// ends it. width < 10 and strips < 3 are raised to these; a strip larger than the
// 5000-byte strip buffer stops the program with "pict_xms".
inline constexpr int PAGER_STRIP_BUFFER = 5000;
void showTextPages(Platform& p, int column, int row, int width, int strips, int stripHeight,
                   platform::RecordFile& file, int first, int last, int colour);
// The top record after one key of the pager (for tests and for screens that page alike).
int pagerTopAfterKey(int top, std::uint8_t scan, int strips, int first, int last);

}  // namespace screen
