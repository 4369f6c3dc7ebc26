// Whole studies from the study menu on a scheme read from DATA: the report the viewer
// shows is the report vesk --report prints, "В файл" writes the bytes vesk --report
// --out writes, the parameter change refuses what it must and the next report has the
// new ratios, and the menu's other commands.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "common/cp866.h"
#include "platform/files.h"
#include "study_harness.h"
#include "support/command_run.h"

using namespace study;

using namespace scheme;
using namespace analysis;

using namespace study_test;
using namespace modes_test;

namespace {

using test_support::CommandRun;
using test_support::shellQuoted;

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

std::string rightTrimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The lines the large-font viewer drew on its inner rows, in order (UTF-8, trimmed).
std::vector<std::string> viewerLines(const StudyRun& run) {
  std::vector<std::string> out;
  for (const std::string& line : run.trace())
    if (line.rfind("text drawText13 x=1 ", 0) == 0 && line.find(" colour=224 ") != std::string::npos)
      out.push_back(rightTrimmed(tracedText(line)));
  return out;
}

CommandRun report(const std::string& schemePath, const std::string& outPath = "") {
  std::string command = shellQuoted(VESK_EXECUTABLE) + " --report " + shellQuoted(schemePath);
  if (!outPath.empty()) command += " --out " + shellQuoted(outPath);
  return test_support::runCommand(command);
}

int shownRows(const Scheme& scheme) {
  const Study batch = studyOf(scheme);
  return std::min<int>(batch.table.ratioCount, selectionRowsPerPage(scheme.topology.engagedPerMode));
}

Scheme titled(Scheme s, const std::string& title) {
  for (int i = 1; i <= static_cast<int>(title.size()) && i <= TITLE_LENGTH; ++i) s.entry.title[i] = title[static_cast<std::size_t>(i - 1)];
  return s;
}

// The element list as offered, every mode marked, the large font.
std::string showEverything(const Scheme& scheme) {
  const int n = scheme.topology.engagedPerMode, shown = shownRows(scheme);
  return menuItem(1) + key("Enter") + menuItem(3) + selectionButton(SelectionButton::All, n, shown) +
         selectionButton(SelectionButton::Exit, n, shown) + menuToScreen() + choice(1);
}

void expectGolden(const std::vector<std::string>& trace, const std::string& name) {
  std::string text;
  for (const std::string& l : trace) text += l + "\n";
  const std::string golden = std::string(STUDY_SCREENS_GOLDEN_DIR) + "/" + name;
  const auto expected = platform::readWholeFile(golden);
  if (!expected || *expected != text) {
    platform::writeFileAtomic(golden + ".actual", text);
    ADD_FAILURE() << "the trace differs from " << golden << "; see " << golden << ".actual";
  }
}

}  // namespace

// The end-to-end run: list, "Всё", "На экран" in the large font with one PgDn, then
// "В файл" and "Выход"; the same with every click a tap, whose press and release come
// in together: the same screens, the same trace.
TEST(StudyMenu, TheViewerShowsAndTheFileHoldsWhatTheReportCommandPrints) {
  for (const test_support::Clicks clicks : {test_support::Clicks::Paced, test_support::Clicks::Tapped}) {
  SCOPED_TRACE(clicks == test_support::Clicks::Tapped ? "tapped" : "paced");
  const Scheme simpson = titled(simpsonThreeSpeed(), "Simpson, k = -2, -2");
  StudyRun run(simpson, "golden");
  const std::string expectedFile = run.workDir + "expected.txt";
  const CommandRun r = report(run.schemePath, expectedFile);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = splitLines(r.out);
  ASSERT_EQ(lines.size(), 54u);

  const std::string script = showEverything(simpson) + key("PgDn") + key("Esc") + menuToFile() +
                             type("OUT.TXT") + key("Enter") + menuItem(4);
  ASSERT_TRUE(run.run(script, clicks)) << run.traceTail();
  EXPECT_EQ(run.status, -1);

  // Page 1 shows lines 1..35; PgDn goes to the last page, lines 20..54.
  const std::vector<std::string> shown = viewerLines(run);
  ASSERT_EQ(shown.size(), 70u);
  for (std::size_t k = 0; k < 35; ++k) {
    EXPECT_EQ(shown[k], lines[k]) << "page 1, line " << k + 1;
    EXPECT_EQ(shown[35 + k], lines[19 + k]) << "page 2, line " << k + 20;
  }
  // The file is closed as soon as the lines are in: whole on the disk at once.
  EXPECT_FALSE(run.resultsFile.isOpen());
  const auto written = platform::readWholeFile(run.workDir + "RESULTS/OUT.TXT");
  const auto expected = platform::readWholeFile(expectedFile);
  ASSERT_TRUE(written && expected);
  EXPECT_TRUE(*written == *expected);
  EXPECT_EQ(run.resultsFileName, "OUT.TXT     ");
  EXPECT_TRUE(run.screen.traceWith("Сохранить в файл?").empty());  // saved: no question
  EXPECT_EQ(run.screen->xms().blockCount(), 2);  // the report released, the planarity blocks kept
  expectGolden(run.trace(), "simpson_study.trace");
  }
}

// k = 1.005, 0.004 and 123 (read as 0.00123) are refused; -2.5 is taken, the scheme
// picture shows it, and the report that follows has the new ratios.
TEST(StudyMenu, ParameterChangeRefusesAndTheNextReportHasTheNewRatios) {
  const Scheme simpson = simpsonThreeSpeed();
  StudyRun run(simpson, "parameters");
  const int n = simpson.topology.engagedPerMode, shown = shownRows(simpson);
  const std::string script = menuItem(1) + key("Enter") + menuItem(3) +
                             selectionButton(SelectionButton::All, n, shown) +
                             selectionButton(SelectionButton::Exit, n, shown) + menuItem(5) +
                             type("001.00500") + key("Enter") + key("Enter") +
                             type("000.00400") + key("Enter") + key("Enter") +
                             type("000000123") + key("Enter") + key("Enter") +
                             type("-02.50000") + key("Enter") + choice(1) + key("Esc") + menuItem(4) +
                             choice(2);
  ASSERT_TRUE(run.run(script)) << run.traceTail();
  EXPECT_EQ(run.screen.traceWith("\"Параметр  x  отличается  от  \"").size(), 3u);
  EXPECT_EQ(run.screen.traceWith("\"1.0 или 0.0 менее, чем на 0.01\"").size(), 3u);
  EXPECT_EQ(run.entry.parameterK[1], -2.5f);
  EXPECT_EQ(run.entry.parameterK[2], -2.0f);
  EXPECT_EQ(run.topology.mechanismK[1], -2.5f);
  EXPECT_FALSE(run.screen.traceWith("text drawVerticalText x=40 y=26 font=FONT8_ROTATED colour=126 \"  -2.500\"").empty());
  EXPECT_EQ(run.screen.traceWith("Сохранить в файл?").size(), 1u);  // asked; "Нет" left

  Scheme changed = simpson;
  changed.entry.parameterK[1] = -2.5f;  // written to the file as the grid's k
  const std::string path = run.workDir + "changed.dat";
  platform::writeFileAtomic(path, encodeSchemeFile(changed.entry, changed.topology, SchemeFileForm::Current));
  const CommandRun r = report(path);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = splitLines(r.out);
  const std::vector<std::string> drawn = viewerLines(run);
  ASSERT_EQ(drawn.size(), 35u);
  for (std::size_t k = 0; k < 35 && k < lines.size(); ++k) EXPECT_EQ(drawn[k], lines[k]) << k + 1;
}

// New k that part two modes of one ratio: the table is built again as a fresh study
// builds it, so the report equals vesk --report of the changed scheme line for line.
TEST(StudyMenu, NewParametersRegroupTheModesAsAFreshStudy) {
  const Scheme twoSets = schemeOf({"OaX.", "ObX."});
  StudyRun run(twoSets, "regroup");
  const int n = twoSets.topology.engagedPerMode, shown = shownRows(twoSets);
  ASSERT_EQ(studyOf(twoSets).table.ratioCount, 1);  // Ta and Tb share 3.000
  const std::string script = menuItem(1) + key("Enter") + menuItem(3) +
                             selectionButton(SelectionButton::All, n, shown) +
                             selectionButton(SelectionButton::Exit, n, shown) + menuItem(5) +
                             type(" -2.00000 -3.00000") + key("Enter") + choice(1) + key("Esc") + menuItem(4) +
                             choice(2);
  ASSERT_TRUE(run.run(script)) << run.traceTail();
  EXPECT_EQ(run.table.ratioCount, 2);
  EXPECT_EQ(run.selectedModeCount, 2);

  Scheme changed = twoSets;
  changed.entry.parameterK[2] = -3.0f;
  const std::string path = run.workDir + "changed.dat";
  platform::writeFileAtomic(path, encodeSchemeFile(changed.entry, changed.topology, SchemeFileForm::Current));
  const CommandRun r = report(path);
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines = splitLines(r.out);
  for (std::string& l : lines) l = rightTrimmed(l);
  lines.resize(35, "");
  EXPECT_EQ(viewerLines(run), lines);
}

// A k too wide for F9.5 (or for any decimals at all) is shown so that Enter and F10 take
// it back as it is stored; the report that follows finds no mode marked ("Enter" ends
// its message).
TEST(StudyMenu, WideParametersNeverHoldTheUserInTheWindow) {
  struct Case {
    float k;
    const char* leave;
    const char* shown;
  } cases[] = {{-150.0f, "Enter", "-150.0000"}, {2500.5f, "F10", "2500.5000"}, {-123456.7f, "Enter", "-123456.7"},
               {-3.0e12f, "F10", "*********"}};
  for (const Case& c : cases) {
    const Scheme wide = schemeOf({{"OaX.", c.k}, "ObX."});
    EXPECT_EQ(parameterValueLine(wide.entry, wide.topology).substr(0, 9), c.shown) << c.k;
    StudyRun run(wide, "wide_k");
    ASSERT_TRUE(run.run(menuItem(5) + key(c.leave) + key("Enter") + menuItem(4)))
        << c.k << run.traceTail();
    EXPECT_EQ(run.entry.parameterK[1], c.k);
    EXPECT_EQ(run.topology.mechanismK[1], c.k);
  }
}

TEST(StudyMenu, ParameterLinesAndTheirReading) {
  const Scheme simpson = simpsonThreeSpeed();
  const std::string header = parameterHeaderLine(simpson.topology);
  ASSERT_EQ(header.size(), 72u);
  for (int s = 1; s <= 8; ++s) EXPECT_EQ(header[static_cast<std::size_t>(9 * s - 6)], "xyzkmpst"[s - 1]) << s;
  EXPECT_EQ(std::count(header.begin(), header.end(), ' '), 64);
  EXPECT_EQ(parameterValueLine(simpson.entry, simpson.topology).substr(0, 27), " -2.00000 -2.00000         ");
  struct Case {
    std::string column1;
    bool accepted;
    float k;
  } cases[] = {
      {"  1.00500", false, -2.0f}, {"  0.00400", false, -2.0f}, {"      123", false, -2.0f},
      {"     1234", true, 0.01234f}, {"  1.02000", true, 1.02f}, {"     -2.5", true, -2.5f},
      {"   abc   ", false, -2.0f}, {"  0.98000", true, 0.98f},
      // 1.01 is held just below 1.01 in single precision: too close, as the scheme check
      // finds it too.
      {"  1.01000", false, -2.0f},
  };
  for (const Case& c : cases) {
    SchemeEntry entry = simpson.entry;
    std::string line = parameterValueLine(entry, simpson.topology);
    line.replace(0, 9, c.column1);
    const ParameterPass pass = readParameterLine(entry, simpson.topology, line);
    EXPECT_EQ(pass.accepted, c.accepted) << c.column1;
    EXPECT_EQ(entry.parameterK[1], c.k) << c.column1;
    EXPECT_EQ(pass.message.shown(), !c.accepted && c.column1 != "   abc   ") << c.column1;
  }
}

// "Выход" after an unsaved display asks; "Да" saves and stays; the second "Выход" leaves
// without asking. The small font chosen once is kept for the next display.
TEST(StudyMenu, ExitAsksToSaveAndTheFontIsChosenOnce) {
  const Scheme simpson = simpsonThreeSpeed();
  StudyRun run(simpson, "exit_question");
  const int n = simpson.topology.engagedPerMode, shown = shownRows(simpson);
  const std::string script = menuItem(1) + key("Enter") + menuItem(3) +
                             selectionButton(SelectionButton::All, n, shown) +
                             selectionButton(SelectionButton::Exit, n, shown) + menuToScreen() +
                             choice(2) + key("Esc") + menuItem(4) + choice(1) + type("A B.TXT") +
                             key("Enter") + menuToScreen() + key("Esc") + menuItem(4);
  ASSERT_TRUE(run.run(script)) << run.traceTail();
  EXPECT_EQ(run.status, -1);
  EXPECT_EQ(run.screen.traceWith("\"Сохранить в файл?\"").size(), 1u);
  EXPECT_EQ(run.screen.traceWith("\"Крупный шрифт\"").size(), 1u);  // asked once
  EXPECT_EQ(run.resultsFileName, "AB.TXT      ");
  ASSERT_TRUE(run.resultsFile.close());
  EXPECT_TRUE(platform::fileExists(run.workDir + "RESULTS/AB.TXT"));
  // Both displays in the small font: 58 inner lines a page.
  std::size_t small = 0;
  for (const std::string& l : run.trace())
    if (l.rfind("text drawText8 x=1 ", 0) == 0 && l.find(" colour=224 ") != std::string::npos) ++small;
  EXPECT_EQ(small, 2u * 58u);
}

TEST(StudyMenu, NoModeSelectedIsSaidForTheScreenAndTheFile) {
  StudyRun run(simpsonThreeSpeed(), "no_mode");
  ASSERT_TRUE(run.run(menuToScreen() + key("Enter") + menuToFile() + key("Enter") + menuItem(4))) << run.traceTail();
  EXPECT_EQ(run.screen.traceWith("\"Не выбран ни один режим работы\"").size(), 2u);
  EXPECT_TRUE(run.screen.traceWith("Крупный шрифт").empty());
  EXPECT_TRUE(run.screen.traceWith("ИМЯ  ФАЙЛА").empty());
}

// "Выбор" right after opening enumerates every element; after a list only that list's.
TEST(StudyMenu, SelectionWithoutAListEnumeratesEveryElement) {
  const Scheme simpson = simpsonThreeSpeed();
  const int n = simpson.topology.engagedPerMode;
  {
    StudyRun run(simpson, "select_all");
    ASSERT_TRUE(run.run(menuItem(3) + selectionButton(SelectionButton::Exit, n, shownRows(simpson)) +
                        key("Enter") + menuItem(4))) << run.traceTail();
    EXPECT_EQ(run.table.ratioCount, studyOf(simpson).table.ratioCount);
  }
  {
    StudyRun run(simpson, "select_listed");
    const Study listed = studyOf(simpson, "a b C1");
    ASSERT_TRUE(run.run(menuItem(1) + elementListText("a b C1") + menuItem(3) +
                        selectionButton(SelectionButton::Exit, n, listed.table.ratioCount) + key("Enter") +
                        menuItem(4))) << run.traceTail();
    EXPECT_EQ(run.table.ratioCount, listed.table.ratioCount);
    EXPECT_LT(run.table.ratioCount, studyOf(simpson).table.ratioCount);
  }
}

// A new element list drops the recorded modes and the marks with them, so "На экран"
// cannot analyse a variant that is gone.
TEST(StudyMenu, ANewListClearsTheSelection) {
  const Scheme simpson = simpsonThreeSpeed();
  StudyRun run(simpson, "new_list");
  const int n = simpson.topology.engagedPerMode, shown = shownRows(simpson);
  ASSERT_TRUE(run.run(menuItem(1) + key("Enter") + menuItem(3) + selectionButton(SelectionButton::All, n, shown) +
                      selectionButton(SelectionButton::Exit, n, shown) + menuItem(1) + click(476, 405) +
                      elementListText("a b") + menuToScreen() + key("Enter") + menuItem(4))) << run.traceTail();
  EXPECT_EQ(run.selectedModeCount, 0);
  EXPECT_EQ(run.screen.traceWith("\"Не выбран ни один режим работы\"").size(), 1u);
}

// "Планарность" without a list opens the entry first and goes on to the verdict; F10 in
// that entry runs no analysis. "Заголовок" edits the title; "Коммент." shows the pages.
TEST(StudyMenu, PlanarityTitleAndCommentary) {
  const Scheme simpson = simpsonThreeSpeed();
  {
    StudyRun run(simpson, "planarity_cancel");
    ASSERT_TRUE(run.run(menuPlanarity() + key("F10") + menuItem(4))) << run.traceTail();
    EXPECT_TRUE(run.screen.traceWith("Progress").empty());
    EXPECT_EQ(run.screen.traceWith("x=41 y=").size(), 0u);
  }
  {
    StudyRun run(simpson, "planarity");
    ASSERT_TRUE(run.run(menuPlanarity() + key("Enter") + key("Enter") + menuPlanarity() + click(476, 405) + key("F10") +
                        menuItem(4))) << run.traceTail();
    // One verdict; the second "Планарность" found the list used and asked again.
    const CommandRun r = test_support::runCommand(shellQuoted(VESK_EXECUTABLE) + " --planarity " +
                                                  shellQuoted(run.schemePath));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string firstVerdictLine = splitLines(r.out).front();
    EXPECT_EQ(run.screen.traceWith(firstVerdictLine).size(), 1u) << firstVerdictLine;
    EXPECT_EQ(run.screen.traceWith("x=52 y=29 font=FONT13 colour=240 \" s a b C1 C2 \"").size(), 4u);
  }
  {
    StudyRun run(simpson, "title");
    ASSERT_TRUE(run.run(menuTitle() + type("Gearbox-A") + key("Enter") + menuCommentary() + key("Esc") + menuItem(4))) << run.traceTail();
    EXPECT_EQ(cp866::toUtf8(std::string(run.entry.title.data(), 16)), "Gearbox-Aз имени");
    EXPECT_FALSE(run.screen.traceWith("text drawText8 x=29 y=6 font=FONT8_BOLD colour=120 \"Gearbox-A").empty());
    EXPECT_FALSE(run.screen.traceWith("Esc-Exit").empty());
  }
}

// A second "В файл" closes the first file complete; an existing file is covered only
// after "Да", and then holds the new lines alone.
TEST(StudyMenu, ResultsFilesAreClosedCompleteAndCoveredOnlyAfterYes) {
  const Scheme simpson = simpsonThreeSpeed();
  StudyRun run(simpson, "two_files");
  const std::string expectedFile = run.workDir + "expected.txt";
  ASSERT_EQ(report(run.schemePath, expectedFile).status, 0);
  platform::writeFileAtomic(run.workDir + "RESULTS/OLD.TXT", std::string(20000, 'x'));
  platform::writeFileAtomic(run.workDir + "RESULTS/KEEP.TXT", "keep");
  const int n = simpson.topology.engagedPerMode, shown = shownRows(simpson);
  const std::string script = menuItem(1) + key("Enter") + menuItem(3) +
                             selectionButton(SelectionButton::All, n, shown) +
                             selectionButton(SelectionButton::Exit, n, shown) +
                             menuToFile() + type("FIRST.TXT") + key("Enter") +
                             // The field offers the last name: each new one is typed over it.
                             menuToFile() + type("KEEP.TXT") + key("Del") + key("Enter") + coverNo() +
                             menuToFile() + type("OLD.TXT") + key("Del") + key("Enter") + coverYes() +
                             menuItem(4);
  ASSERT_TRUE(run.run(script)) << run.traceTail();
  run.resultsFile.close();
  const auto expected = platform::readWholeFile(expectedFile);
  ASSERT_TRUE(expected);
  EXPECT_TRUE(platform::readWholeFile(run.workDir + "RESULTS/FIRST.TXT") == expected);
  EXPECT_TRUE(platform::readWholeFile(run.workDir + "RESULTS/KEEP.TXT") == std::optional<std::string>("keep"));
  EXPECT_TRUE(platform::readWholeFile(run.workDir + "RESULTS/OLD.TXT") == expected);
  EXPECT_EQ(run.resultsFileName, "OLD.TXT     ");
}

// A file whose lines cannot all be written (here beyond the file size this process may
// write) is reported with the dialog's box, and "Выход" still asks to save.
TEST(StudyMenu, AFailedWriteIsReportedAndTheReportCountsAsUnsaved) {
  const Scheme simpson = simpsonThreeSpeed();
  StudyRun run(simpson, "full_file");
  const int n = simpson.topology.engagedPerMode, shown = shownRows(simpson);
  const std::string script = menuItem(1) + key("Enter") + menuItem(3) +
                             selectionButton(SelectionButton::All, n, shown) +
                             selectionButton(SelectionButton::Exit, n, shown) +
                             menuToFile() + type("FULL.TXT") + key("Enter") + key("Enter") +
                             menuItem(4) + choice(2);
  rlimit unlimited{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &unlimited), 0);
  rlimit small = unlimited;
  small.rlim_cur = 1000;  // a dozen lines; the report has more
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool ran = run.run(script);
  setrlimit(RLIMIT_FSIZE, &unlimited);
  std::signal(SIGXFSZ, oldHandler);
  ASSERT_TRUE(ran) << run.traceTail();
  EXPECT_FALSE(run.resultsFile.isOpen());
  EXPECT_EQ(run.screen.traceWith("x=46 y=8 font=FONT13 colour=152 \"FULL.TXT    \"").size(), 1u);
  EXPECT_EQ(run.screen.traceWith("\"Сохранить в файл?\"").size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(run.workDir + "RESULTS/FULL.TXT"));
}

// A link in RESULTS is refused with the box at once, as the scheme dialogs refuse one in
// DATA: the file it points to is neither covered nor made.
TEST(StudyMenu, ALinkInResultsIsRefusedAndNothingOutsideIsWritten) {
  const Scheme simpson = simpsonThreeSpeed();
  StudyRun run(simpson, "results_links");
  const std::string outside = run.workDir + "outside.txt";
  ASSERT_TRUE(platform::writeFileAtomic(outside, "keep"));
  std::filesystem::create_symlink(outside, run.workDir + "RESULTS/LINK.TXT");
  std::filesystem::create_symlink(run.workDir + "made.txt", run.workDir + "RESULTS/DANGLING.TXT");
  const int n = simpson.topology.engagedPerMode, shown = shownRows(simpson);
  const std::string script = menuItem(1) + key("Enter") + menuItem(3) +
                             selectionButton(SelectionButton::All, n, shown) +
                             selectionButton(SelectionButton::Exit, n, shown) +
                             menuToFile() + type("LINK.TXT") + key("Enter") + key("Enter") +
                             menuToFile() + type("DANGLING.TXT") + key("Enter") + key("Enter") +
                             menuItem(4) + choice(2);
  ASSERT_TRUE(run.run(script)) << run.traceTail();
  EXPECT_EQ(run.screen.traceWith("x=46 y=8 font=FONT13 colour=152 \"LINK.TXT    \"").size(), 1u);
  EXPECT_EQ(run.screen.traceWith("x=46 y=8 font=FONT13 colour=152 \"DANGLING.TXT\"").size(), 1u);
  EXPECT_TRUE(run.screen.traceWith("Поверх").empty());
  EXPECT_TRUE(platform::readWholeFile(outside) == std::optional<std::string>("keep"));
  EXPECT_FALSE(std::filesystem::exists(run.workDir + "made.txt"));
  EXPECT_TRUE(std::filesystem::is_symlink(run.workDir + "RESULTS/LINK.TXT"));
}

// Clicks anywhere, keys and letters in any order: the study never fails or overruns a
// table, and whatever it leaves behind in the mode table stays within its capacities.
TEST(StudyMenu, RandomInputNeverBreaksTheStudy) {
  const char* keys[] = {"Enter", "Esc", "F10", "PgDn", "PgUp", "Up", "Down", "Del", "Home", "Backspace"};
  const Scheme schemes[] = {simpsonThreeSpeed(), lepelletierSixSpeed(), fiveDofChain()};
  for (unsigned seed = 1; seed <= 12; ++seed) {
    const Scheme& scheme = schemes[seed % 3];
    StudyRun run(scheme, "random_" + std::to_string(seed));
    std::uint32_t state = seed * 2654435761u;
    auto next = [&](std::uint32_t n) {
      state = state * 1664525u + 1013904223u;
      return (state >> 8) % n;
    };
    std::string script;
    for (int i = 0; i < 120; ++i) {
      const std::uint32_t kind = next(10);
      if (kind < 6) {
        // Mostly on the study's own panels, where the commands are.
        const int x = static_cast<int>(next(2) ? next(320) : next(640));
        int y = static_cast<int>(next(2) ? 277 + next(190) : next(480));
        if (x >= 30 && x < 289 && y >= 374 && y < 391) y -= 17;  // not the menu's "Выход"
        script += click(x, y);
      } else if (kind < 8) {
        script += key(keys[next(10)]);
      } else {
        script += type(std::string(1, "abcsOXCh123 m"[next(13)]));
      }
    }
    EXPECT_FALSE(run.run(script)) << seed;  // the script runs out inside the study
    // Every line of the script was applied.
    EXPECT_GT(run.screen.traceWith("event ").size(), static_cast<std::size_t>(std::count(script.begin(), script.end(), '\n'))) << seed;
    EXPECT_LE(run.table.ratioCount, MAX_RATIOS) << seed;
    EXPECT_LE(run.selectedModeCount, MAX_RATIOS) << seed;
    for (int r = 1; r <= run.table.ratioCount; ++r) EXPECT_LE(run.table.variantCounts[r], MAX_VARIANTS) << seed;
  }
}

// After new k the recorded ratios are worked out again, the rows sorted anew, and each
// mark stays with the mode it was set on.
TEST(StudyMenu, RefreshedParametersKeepTheMarksOnTheirModes) {
  Scheme simpson = simpsonThreeSpeed();
  Study batch = studyOf(simpson);
  SortedRatios sortedRatios{};
  std::int16_t count = 0;
  ModeSelection selection{sortedRatios, batch.sortedOrder, batch.marks, count};
  prepareSelection(batch.table, selection);
  selection.modeMarks[1][1] = 1;  // the highest ratio
  selection.modeMarks[batch.table.ratioCount][1] = 1;  // the lowest
  const EngagedSet highest = batch.table.variantElements[selection.sortedOrder[1]][1];
  const EngagedSet lowest = batch.table.variantElements[selection.sortedOrder[batch.table.ratioCount]][1];

  simpson.entry.parameterK[1] = -1.2f;
  simpson.entry.parameterK[2] = -4.0f;
  const SortedOrder before = selection.sortedOrder;
  refreshStudyParameters(simpson.entry, simpson.topology, batch.table, selection);
  EXPECT_NE(selection.sortedOrder, before);  // these k change the order of the rows
  EXPECT_EQ(simpson.topology.mechanismK[1], -1.2f);
  EXPECT_EQ(simpson.topology.mechanismK[2], -4.0f);
  const Study fresh = studyOf(simpson);
  std::vector<std::pair<EngagedSet, float>> marked;
  for (int i = 1; i <= batch.table.ratioCount; ++i) {
    if (i > 1) {
      EXPECT_GE(selection.sortedRatios[i - 1], selection.sortedRatios[i]) << i;
    }
    EXPECT_EQ(selection.sortedRatios[i], batch.table.ratios[selection.sortedOrder[i]]);
    if (selection.modeMarks[i][1] != 0)
      marked.push_back({batch.table.variantElements[selection.sortedOrder[i]][1], selection.sortedRatios[i]});
  }
  ASSERT_EQ(marked.size(), 2u);
  EXPECT_TRUE((marked[0].first == highest && marked[1].first == lowest) ||
              (marked[0].first == lowest && marked[1].first == highest));
  // The ratios are those a fresh study with the new k records.
  for (int r = 1; r <= fresh.table.ratioCount; ++r) {
    bool found = false;
    for (int q = 1; q <= batch.table.ratioCount; ++q)
      found = found || std::fabs(batch.table.ratios[q] - fresh.table.ratios[r]) <= RATIO_MATCH_TOLERANCE;
    EXPECT_TRUE(found) << fresh.table.ratios[r];
  }
}
