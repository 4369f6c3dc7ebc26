// A study as the program runs it, headless: the scheme is written to DATA/vesk.dat of a
// working directory of its own, read back and checked the way a scheme comes from a
// file, and the study menu runs on it with the script's input. The places of the
// screens' buttons are named here so that the scripts read as what a person does.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/mode_table.h"
#include "study/mode_selection.h"
#include "study/study_menu.h"
#include "scheme/scheme_files.h"
#include "scheme/scheme_model.h"
#include "study_fixture.h"
#include "support/screen_reader.h"

namespace modes_test {

// A click as a person makes it: the button stays down while the program polls.
std::string click(int x, int y);
std::string key(const std::string& name);
std::string type(const std::string& utf8Text);

// The study menu.
std::string menuItem(int item);  // 1..5 from the top
std::string menuToScreen();
std::string menuToFile();
std::string menuTitle();
std::string menuCommentary();
std::string menuPlanarity();
// The two-choice questions (font, "Сохранить в файл?"): 1 upper, 2 lower.
std::string choice(int which);
// The selection screen's buttons for a page showing `shown` rows of N lines.
enum class SelectionButton { Back, Next, All, None, Exit };
std::string selectionButton(SelectionButton b, int engagedPerMode, int shown);
std::string selectionCell(int engagedPerMode, int pageRow, int variant);
// The mode-definition screen.
std::string modeCell(int engagedPerMode, int cell);
std::string modeEnter();
std::string modeExit();
// The results-file dialog's "Да" and "Нет".
std::string coverYes();
std::string coverNo();

// Replaces the element-list editor's text with `utf8Text` and ends it with Enter.
std::string elementListText(const std::string& utf8Text);

class StudyRun {
 public:
  // The scheme as a current-scheme file in DATA of a fresh working directory.
  explicit StudyRun(const study_test::Scheme& scheme, const std::string& name);
  ~StudyRun();

  // Runs the study menu on the script; true when the menu was left by "Выход" (false
  // when the script ran out first).
  bool run(const std::string& script, test_support::Clicks clicks = test_support::Clicks::Paced);

  scheme::SchemeEntry entry = scheme::initialSchemeEntry();
  scheme::SchemeTopology topology = scheme::initialSchemeTopology();
  analysis::ModeTable table{};
  study::SortedRatios sortedRatios{};
  analysis::SortedOrder sortedOrder{};
  analysis::ModeMarks marks{};
  std::int16_t selectedModeCount = 0;
  scheme::ResultFile resultsFile;
  std::string resultsFileName = std::string(scheme::FILE_NAME_LENGTH, ' ');
  std::string workDir;  // ends in '/'
  std::string schemePath;
  int status = 0;
  test_support::TestScreen screen;

  const std::vector<std::string>& trace() const { return *screen.trace; }
  // The last lines of the trace, for the message of a run that went astray.
  std::string traceTail(std::size_t lines = 25) const;

 private:
  std::string resourceFile_ = VESK_RESOURCE_FILE;
  std::array<std::uint8_t, 288> released_{}, pressed_{};
};

// The texts a trace line quotes, unescaped (UTF-8); empty when the line is no text line.
std::string tracedText(const std::string& line);
// The texts of the text lines whose beginning is `prefix` (e.g. "text drawText13 x=1 ").
std::vector<std::string> tracedTexts(const std::vector<std::string>& trace, const std::string& prefix);

}  // namespace modes_test
