// Whole runs of the program shell on the headless machine: the start-up and its stops,
// the directories and the current-scheme file across runs, the menus, and the exit
// sequence on every way out. One run is kept as a golden trace.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/cp866.h"
#include "platform/files.h"
#include "scheme/scheme_files.h"
#include "shell/program.h"
#include "shell/state.h"
#include "support/screen_reader.h"
#include "support/command_run.h"
#include "support/scheme_fixture.h"
#include "support/scratch_directory.h"

using namespace shell;

using namespace scheme;

namespace fs = std::filesystem;
using namespace cp866::literals;

namespace {

// The program as installed: its directory holds vesk.res.
const std::string kArgv0 = fs::path(VESK_RESOURCE_FILE).parent_path().string() + "/vesk";

// A click as a person makes it: the button stays down while the program polls.
std::string clickAt(int x, int y) {
  return "move " + std::to_string(x) + " " + std::to_string(y) + "\ndown left\nup left\n";
}

// Screen places of the main menu and the service submenu.
const std::string kClickTitle = clickAt(320, 240);
const std::string kMenuExit = clickAt(50, 80);
const std::string kMenuAbout = clickAt(50, 110);
const std::string kMenuService = clickAt(50, 140);
const std::string kMenuScheme = clickAt(50, 175);
const std::string kSchemeExit = clickAt(410, 418);  // "Выход" of the scheme menu
const std::string kServiceExit = clickAt(50, 270);
const std::string kServiceBlock = clickAt(50, 300);
const std::string kServiceRatios = clickAt(50, 335);
// The scheme menu's "Ввод" (the check and the study); the study menu's "Выход".
const std::string kSchemeStudy = clickAt(250, 420);
const std::string kStudyExit = clickAt(100, 382);

// Each test runs in a fresh working directory of its own.
class ShellRun : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = fs::current_path();
    fs::create_directories(dir_ / "nested" / "work");
    fs::current_path(dir_ / "nested" / "work");
    unsetenv("VESK_XMS_KB");
  }
  void TearDown() override {
    fs::current_path(old_);
    unsetenv("VESK_XMS_KB");
  }

  // Runs the shell on `script`; the trace lines are kept.
  int run(const std::string& script, const std::string& argv0 = kArgv0) {
    screen_ = test_support::headless(script);
    state_ = std::make_unique<VeskState>();
    return runShell(*screen_, argv0, *state_);
  }
  fs::path work() const { return dir_ / "nested" / "work"; }

  test_support::ScratchDirectory scratch_{"vesk_shell"};
  fs::path old_, dir_ = scratch_.path();
  test_support::TestScreen screen_;
  std::unique_ptr<VeskState> state_;
};

TEST_F(ShellRun, FirstRunMakesTheDirectoriesAndSavesTheSchemeAtExit) {
  EXPECT_EQ(run(kClickTitle + kMenuExit), 0);
  EXPECT_EQ(state_->workingDirectory, work().string() + "/");
  EXPECT_EQ(state_->programDirectory, fs::path(VESK_RESOURCE_FILE).parent_path().string() + "/");
  EXPECT_TRUE(fs::is_directory(work() / "DATA"));
  EXPECT_TRUE(fs::is_directory(work() / "RESULTS"));
  ASSERT_TRUE(fs::exists(work() / "DATA" / "vesk.dat"));
  EXPECT_EQ(fs::file_size(work() / "DATA" / "vesk.dat"), 560u);
  EXPECT_EQ(screen_->videoMode(), platform::VIDEO_MODE_TEXT);
  EXPECT_EQ(screen_->xms().blockCount(), 0);
  EXPECT_EQ(state_->languageFlag, 1);
}

TEST_F(ShellRun, TheSchemeComesBackAtTheNextRun) {
  fs::create_directories(work() / "DATA");
  SchemeEntry e = initialSchemeEntry();
  SchemeTopology t = initialSchemeTopology();
  e.title[1] = 'Q';
  e.mechanismNames[3] = 'w';
  e.parameterK[1] = -2.0f;
  t.planetaryCount = 1;
  t.planetaryMechanisms[1] = 1;
  t.mechanismSlots[1] = 1;
  t.mechanismCount = 1;
  const std::string bytes = encodeSchemeFile(e, t, SchemeFileForm::Current);
  { std::ofstream(work() / "DATA" / "vesk.dat", std::ios::binary) << bytes; }
  EXPECT_EQ(run(kClickTitle + kMenuExit), 0);
  EXPECT_EQ(state_->entry.title[1], 'Q');
  EXPECT_EQ(state_->entry.mechanismNames[3], 'w');
  EXPECT_EQ(state_->entry.parameterK[1], -2.0f);
  std::ifstream in(work() / "DATA" / "vesk.dat", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);
}

// The script ends while the title waits: the close runs the exit sequence too.
TEST_F(ShellRun, ClosingTheWindowSavesTheScheme) {
  EXPECT_EQ(run(""), 0);
  EXPECT_EQ(fs::file_size(work() / "DATA" / "vesk.dat"), 560u);
  EXPECT_EQ(screen_->videoMode(), platform::VIDEO_MODE_TEXT);
  EXPECT_EQ(screen_->xms().blockCount(), 0);
}

// What a killed run left half-saved is cleared at the next start; a save that another
// running program has under way is not touched.
TEST_F(ShellRun, TheStartRemovesStaleTemporaries) {
  constexpr long kDeadProcess = 99999998;  // above every pid_max
  fs::create_directories(work() / "DATA");
  fs::create_directories(work() / "RESULTS");
  const fs::path staleData = work() / "DATA" / platform::temporaryNameFor("vesk.dat", kDeadProcess);
  const fs::path staleResult = work() / "RESULTS" / platform::temporaryNameFor("R.TXT", kDeadProcess);
  const fs::path running = work() / "DATA" / platform::temporaryNameFor("S.DAT", ::getppid());
  for (const fs::path& p : {staleData, staleResult, running}) std::ofstream(p) << "half";
  EXPECT_EQ(run(""), 0);
  EXPECT_FALSE(fs::exists(staleData));
  EXPECT_FALSE(fs::exists(staleResult));
  EXPECT_TRUE(fs::exists(running));
  EXPECT_EQ(fs::file_size(work() / "DATA" / "vesk.dat"), 560u);
}

// The program itself in a window of SDL's dummy video driver, ended by SIGTERM while the
// title waits: it goes out through the exit sequence with status 0 and the scheme saved.
TEST_F(ShellRun, SigtermSavesTheScheme) {
  const fs::path dat = work() / "DATA" / "vesk.dat";
  std::string program = kArgv0;
  char* argv[] = {program.data(), nullptr};
  std::vector<std::string> env = {"SDL_VIDEODRIVER=dummy"};
  for (char** e = environ; *e != nullptr; ++e)
    if (std::string_view(*e).rfind("SDL_VIDEODRIVER=", 0) != 0) env.emplace_back(*e);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()), 0);

  // DATA/vesk.dat is made (empty) when the last scheme is read, just before the title.
  int status = 0;
  bool ended = false;
  for (int i = 0; i < 200 && !fs::exists(dat); ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) {
      ended = true;
      break;
    }
    usleep(50000);
  }
  if (ended) {
    if (WIFEXITED(status) && WEXITSTATUS(status) == 1) GTEST_SKIP() << "no window to be had";
    FAIL() << "vesk ended before the title, status " << status;
  }
  ASSERT_TRUE(fs::exists(dat));
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  for (int i = 0; i < 200 && !ended; ++i) {
    ended = waitpid(pid, &status, WNOHANG) == pid;
    if (!ended) usleep(50000);
  }
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    FAIL() << "vesk did not end on SIGTERM";
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(fs::file_size(dat), 560u);
}

TEST_F(ShellRun, ExtendedMemoryFailuresHaveTheirOwnBoxes) {
  struct Case {
    const char* setting;
    std::string middle;
  } cases[] = {
      {"none", "    │    Что-то с XMS-памятью     │"},
      {"60", "    │    Что-то с  XMS-памятью    │"},
      {"80", "    │    Что-то с   XMS-памятью   │"},
  };
  for (const auto& c : cases) {
    setenv("VESK_XMS_KB", c.setting, 1);
    ::testing::internal::CaptureStdout();
    const int status = run(kClickTitle);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 1) << c.setting;
    EXPECT_EQ(out, "    ┌─────────────────────────────┐\n" + c.middle +
                       "\n    └─────────────────────────────┘\nStop - Program terminated.\n")
        << c.setting;
    EXPECT_EQ(screen_->xms().blockCount(), 0);
    EXPECT_FALSE(fs::exists(work() / "DATA" / "vesk.dat"));  // nothing read, nothing written
  }
  EXPECT_NE(xmsFailureLine(XmsFailure::NoDriver), xmsFailureLine(XmsFailure::BlockA));
  EXPECT_NE(xmsFailureLine(XmsFailure::BlockA), xmsFailureLine(XmsFailure::BlockB));
}

TEST_F(ShellRun, WithoutTheResourceFileTheStartStopsWithItsName) {
  fs::create_directories(work() / "bin");
  const std::string argv0 = (work() / "bin" / "vesk").string();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(run(kClickTitle, argv0), 1);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find((work() / "bin" / "vesk.res").string()), std::string::npos) << err;

  { std::ofstream(work() / "bin" / "vesk.res", std::ios::binary) << std::string(1274400, '\0'); }
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(run(kClickTitle, argv0), 1);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("shorter"), std::string::npos);
}

TEST_F(ShellRun, TitleThenOneHundredAndTwentyTilesThenTheMenu) {
  EXPECT_EQ(run(kClickTitle + kMenuExit), 0);
  const auto& trace = *screen_.trace;
  std::size_t title = trace.size(), click = trace.size(), tiles = 0, firstLabel = trace.size();
  for (std::size_t i = 0; i < trace.size(); ++i) {
    if (title == trace.size() && trace[i] == "window close col=0 row=0 w=80 h=480") title = i;
    if (click == trace.size() && trace[i] == "event down left") click = i;
    if (trace[i].find("w=4 h=86") != std::string::npos) {
      EXPECT_GT(i, click);
      ++tiles;
    }
    if (firstLabel == trace.size() && trace[i].find("Выход") != std::string::npos) firstLabel = i;
  }
  EXPECT_LT(title, click);
  EXPECT_EQ(tiles, 120u);
  EXPECT_GT(firstLabel, click);
  EXPECT_EQ(screen_.traceWith("font=FONT16_LOW colour=15").size(), 5u);  // the five labels
}

// The service submenu and the scheme screen open their areas, come back and close them;
// the submenu's own labels are drawn. Each synthesis tool and the scheme screen are left
// by their "Выход".
TEST_F(ShellRun, ServiceAndSchemeItemsComeBackToTheMenu) {
  const std::string blockExit = clickAt(300, 280), ratiosExit = clickAt(228, 228);
  EXPECT_EQ(run(kClickTitle + kMenuService + kServiceBlock + blockExit + kServiceRatios + ratiosExit +
                kServiceExit + kMenuScheme + kSchemeExit + kMenuScheme + kSchemeExit + kMenuExit),
            0);
  EXPECT_EQ(screen_.traceWith("window open col=0 row=219 w=40 h=200").size(), 1u);
  EXPECT_EQ(screen_.traceWith("window close col=0 row=219 w=40 h=200").size(), 1u);
  EXPECT_EQ(screen_.traceWith("window open col=25 row=0 w=55 h=480").size(), 4u);
  EXPECT_EQ(screen_.traceWith("window close col=25 row=0 w=55 h=480").size(), 4u);
  EXPECT_EQ(screen_.traceWith("\" Схема коробки передач \"").size(), 2u);
  EXPECT_EQ(screen_.traceWith("\"2-степенной\"").size(), 1u);
  EXPECT_EQ(screen_.traceWith("\"дат.отношений\"").size(), 1u);
  EXPECT_EQ(fs::file_size(work() / "DATA" / "vesk.dat"), 560u);
}

// From the main menu: the Simpson gearbox entered, saved and read back on the scheme
// screen; the exit keeps it in DATA/vesk.dat, and the next run shows it on the grid.
TEST_F(ShellRun, SchemeEnteredFromTheMainMenuSurvivesTheExit) {
  std::ifstream in(std::string(SCHEME_GOLDEN_DIR) + "/simpson_entry.script");
  const std::string entry(std::istreambuf_iterator<char>(in), {});
  ASSERT_FALSE(entry.empty());
  std::string script;
  for (std::size_t at = 0; at < entry.size();) {  // the entry without its snapshots
    const std::size_t end = entry.find('\n', at);
    const std::string line = entry.substr(at, end - at + 1);
    if (!line.starts_with("snap ")) script += line;
    // The scheme's own tests hand it to a study that comes back at once; here the real
    // study menu opens and is left by its "Выход".
    if (line == "click 250 418\n") script += kStudyExit;
    at = end == std::string::npos ? entry.size() : end + 1;
  }
  EXPECT_EQ(run(kClickTitle + kMenuScheme + script + kMenuExit), 0);
  EXPECT_EQ(fs::file_size(work() / "DATA" / "SIMPSON.DAT"), 560u);
  EXPECT_EQ(screen_.traceWith("window open col=25 row=0 w=55 h=480").size(), 1u);
  EXPECT_EQ(screen_.traceWith("window close col=25 row=0 w=55 h=480").size(), 1u);

  EXPECT_EQ(run(kClickTitle + kMenuScheme + kSchemeExit + kMenuExit), 0);
  EXPECT_EQ(state_->entry.gridCarrier[2], 'b');
  EXPECT_EQ(state_->entry.parameterK[1], -2.086f);
  EXPECT_EQ(screen_.traceWith("font=FONT8_ROTATED colour=126 \"  -2.086\"").size(), 2u);
  EXPECT_EQ(screen_.traceWith("x=49 y=7 font=FONT13 colour=112 \"CA\"").size(), 1u);
}

// The scheme item twice, once with the grid edited: each time the screen comes back
// under it, pixel for pixel, as it was before the item was chosen.
TEST_F(ShellRun, TheSchemeScreenLeavesTheMenuScreenAsItWas) {
  const std::string edit = clickAt(250, 370) + clickAt(324, 85) + "type O\nkey Enter\n" + clickAt(570, 318);
  const std::string script = kClickTitle + kMenuScheme + edit + kSchemeExit + kMenuScheme + kSchemeExit + kMenuExit;
  platform::Platform* machine = nullptr;
  test_support::PixelBlock under;
  bool toCompare = false;
  std::vector<bool> restored;
  auto sink = [&](std::string_view line) {
    if (machine == nullptr) return;
    if (line == "window open col=25 row=0 w=55 h=480") under = test_support::capture(*machine, 0, 0, 640, 480);
    if (line == "window close col=25 row=0 w=55 h=480") toCompare = true;
    if (toCompare && line.starts_with("event ")) {
      restored.push_back(test_support::capture(*machine, 0, 0, 640, 480) == under);
      toCompare = false;
    }
  };
  std::string error;
  auto p = platform::createHeadless(script, error, ".", sink);
  ASSERT_TRUE(p) << error;
  machine = p.get();
  state_ = std::make_unique<VeskState>();
  EXPECT_EQ(runShell(*p, kArgv0, *state_), 0);
  EXPECT_EQ(restored, (std::vector<bool>{true, true}));
  // The screen opens on the stored member names: an edit no check has taken into them
  // is not kept.
  EXPECT_EQ(state_->entry.gridSecondLink[1], ' ');
}

TEST(ShellPaths, DataAndResultsUnderTheWorkingDirectory) {
  struct Case {
    const char* wd;
    const char* scheme;
    const char* results;
  } cases[] = {
      {"/", "/DATA/vesk.dat", "/RESULTS/"},
      {"/work/", "/work/DATA/vesk.dat", "/work/RESULTS/"},
      {"/home/u/gears/", "/home/u/gears/DATA/vesk.dat", "/home/u/gears/RESULTS/"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(currentSchemePath(c.wd), c.scheme);
    EXPECT_EQ(resultsDirectory(c.wd), c.results);
  }
}

// Which strips the about pager shows: records top..top+37 from pixel (224, 8) down, as
// the resource file holds them; 0 when the window shows no such run.
int pagerTop(const platform::Platform& p, const std::string& res) {
  constexpr int STRIPS = 38, ROWS = 12, WIDTH = 50, X0 = 224, Y0 = 8;
  auto stripPixel = [&](int record, int x, int y) {
    int c = 0;
    for (int plane = 0; plane < 4; ++plane) {
      const auto at = static_cast<std::size_t>(2400 * (record - 1) + (plane * ROWS + y) * WIDTH + x / 8);
      if (static_cast<unsigned char>(res[at]) & (0x80 >> (x % 8))) c |= 1 << plane;
    }
    return c;
  };
  auto stripShown = [&](int record, int place) {
    for (int y = 0; y < ROWS; ++y)
      for (int x = 0; x < 8 * WIDTH; ++x)
        if (p.pixel(X0 + x, Y0 + place * ROWS + y) != stripPixel(record, x, y)) return false;
    return true;
  };
  for (int top = 121; top + STRIPS - 1 <= 171; ++top) {
    if (!stripShown(top, 0)) continue;
    bool all = true;
    for (int place = 1; place < STRIPS && all; ++place) all = stripShown(top + place, place);
    if (all) return top;
  }
  return 0;
}

// Title, main menu, the about pages paged to the end and back, exit: the trace of the
// run against the checked-in one. Before each input while the pager is open the trace
// records which strips it shows, and after it closes whether the screen under it came
// back. A difference leaves the new trace beside the checked-in one.
TEST_F(ShellRun, GoldenTraceOfTheAboutPages) {
  const std::string script = kClickTitle + "wait 2\n" + kMenuAbout +
                             "key PgDn\nkey PgDn\nkey PgDn\nkey Down\nkey PgUp\nkey PgUp\nkey Up\n"
                             "key Esc\n" + kMenuExit;
  std::ifstream resIn(VESK_RESOURCE_FILE, std::ios::binary);
  const std::string res(std::istreambuf_iterator<char>(resIn), {});
  std::vector<std::string> trace;
  platform::Platform* machine = nullptr;
  bool pagerOpen = false, restoreToCheck = false;
  test_support::PixelBlock under;
  auto sink = [&](std::string_view line) {
    if (machine != nullptr && line.starts_with("event ")) {
      if (pagerOpen) {
        const int top = pagerTop(*machine, res);
        trace.push_back(top == 0 ? "pager shows no run of about strips"
                                 : "pager shows strips " + std::to_string(top) + "-" + std::to_string(top + 37));
      }
      if (restoreToCheck) {
        const bool same = test_support::capture(*machine, 200, 0, 440, 480) == under;
        trace.push_back(same ? "screen under the about box restored" : "screen under the about box NOT restored");
        restoreToCheck = false;
      }
    }
    if (machine != nullptr && line == "window open col=25 row=0 w=55 h=480") {
      under = test_support::capture(*machine, 200, 0, 440, 480);
      pagerOpen = true;
    }
    if (line == "window close col=25 row=0 w=55 h=480") {
      pagerOpen = false;
      restoreToCheck = true;
    }
    trace.emplace_back(line);
  };
  std::string error;
  auto p = platform::createHeadless(script, error, ".", sink);
  ASSERT_TRUE(p) << error;
  machine = p.get();
  state_ = std::make_unique<VeskState>();
  EXPECT_EQ(runShell(*p, kArgv0, *state_), 0);
  machine = nullptr;

  std::string actual;
  for (const auto& line : trace) actual += line + "\n";
  const std::string expectedPath = std::string(VESK_SHELL_TEST_DIR) + "/golden/about_run.trace";
  std::ifstream in(expectedPath, std::ios::binary);
  const std::string expected(std::istreambuf_iterator<char>(in), {});
  if (actual != expected) {
    std::ofstream(expectedPath + ".actual", std::ios::binary) << actual;
    ADD_FAILURE() << "the trace differs from " << expectedPath << "; the new one is in " << expectedPath
                  << ".actual";
  }
}

}  // namespace

// The whole way from the main menu to the report: the scheme of the last run (Simpson,
// in DATA/vesk.dat) is handed to the study by the scheme menu's "Ввод"; the element list
// as offered, "Всё", "На экран" in the large font with one PgDn, "В файл" as OUT.TXT,
// and out through the three menus. The viewer's lines are the lines vesk --report
// prints, the file holds the bytes vesk --report --out writes, and the run is kept as a
// golden trace.
TEST_F(ShellRun, FromTheMainMenuToTheReportOnScreenAndInAFile) {
  fs::create_directories(work() / "DATA");
  test_support::Scheme simpson = test_support::schemeOf({"saX.", "sXb.", ".aO1", ".sO2"});
  const std::string dat = (work() / "DATA" / "vesk.dat").string();
  ASSERT_TRUE(writeSchemeFile(dat, SchemeFileForm::Current, simpson.entry, simpson.topology));
  const std::string expectedFile = (work() / "expected.txt").string();
  const test_support::CommandRun report = test_support::runCommand(
      test_support::shellQuoted(VESK_EXECUTABLE) + " --report " + test_support::shellQuoted(dat) +
      " --out " + test_support::shellQuoted(expectedFile));
  ASSERT_EQ(report.status, 0) << report.err;
  std::vector<std::string> lines;
  std::istringstream printed(report.out);
  for (std::string l; std::getline(printed, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 54u);

  const std::string study = clickAt(100, 331) + "key Enter\n" +  // the element list as offered
                            clickAt(100, 365) + clickAt(452, 168) + clickAt(596, 168) +  // "Всё", out
                            clickAt(60, 416) + clickAt(50, 370) +  // "На экран", the large font
                            "key PgDn\nkey Esc\n" + clickAt(250, 416) + "type OUT.TXT\nkey Enter\n";
  ASSERT_EQ(run(kClickTitle + kMenuScheme + kSchemeStudy + study + kStudyExit + kSchemeExit + kMenuExit), 0);

  std::vector<std::string> shown;
  for (const std::string& line : *screen_.trace) {
    if (line.rfind("text drawText13 x=1 ", 0) != 0 || line.find(" colour=224 ") == std::string::npos) continue;
    std::string text = line.substr(line.find('"') + 1);
    text.pop_back();
    std::string unquoted;
    for (std::size_t i = 0; i < text.size(); ++i) unquoted += text[i] == '\\' ? text[++i] : text[i];
    while (!unquoted.empty() && unquoted.back() == ' ') unquoted.pop_back();
    shown.push_back(unquoted);
  }
  ASSERT_EQ(shown.size(), 70u);  // page 1 is lines 1..35, the last page lines 20..54
  for (std::size_t k = 0; k < 35; ++k) {
    EXPECT_EQ(shown[k], lines[k]) << "page 1, line " << k + 1;
    EXPECT_EQ(shown[35 + k], lines[19 + k]) << "last page, line " << k + 20;
  }
  const auto written = platform::readWholeFile((work() / "RESULTS" / "OUT.TXT").string());
  const auto expected = platform::readWholeFile(expectedFile);
  ASSERT_TRUE(written && expected);
  EXPECT_TRUE(*written == *expected);  // closed at the exit, complete
  EXPECT_EQ(state_->resultsFileName, "OUT.TXT     ");

  std::string trace;
  for (const std::string& l : *screen_.trace) trace += l + "\n";
  const std::string golden = std::string(VESK_SHELL_TEST_DIR) + "/golden/study_run.trace";
  const auto kept = platform::readWholeFile(golden);
  if (!kept || *kept != trace) {
    platform::writeFileAtomic(golden + ".actual", trace);
    ADD_FAILURE() << "the trace differs from " << golden << "; see " << golden << ".actual";
  }
}

// vesk SCHEME, the real program headless: the Simpson example goes from the command line
// to the study without a menu step to load it, "В файл" writes what vesk --report
// writes for it, the exit leaves it in DATA/vesk.dat, and the example is not written.
TEST_F(ShellRun, TheSchemeNamedOnTheLineIsTheOneStudied) {
  const auto example = platform::readWholeFile(std::string(VESK_SOURCE_DIR) + "/examples/simpson3.json");
  ASSERT_TRUE(example);
  ASSERT_TRUE(test_support::writeFile(work() / "simpson3.json", *example));
  const auto written = fs::last_write_time(work() / "simpson3.json");
  const std::string vesk = test_support::shellQuoted(VESK_EXECUTABLE);
  const test_support::CommandRun report = test_support::runCommand(vesk + " --report simpson3.json --out expected.txt");
  ASSERT_EQ(report.status, 0) << report.err;

  const std::string study = clickAt(100, 331) + "key Enter\n" +  // the element list as offered
                            clickAt(100, 365) + clickAt(452, 168) + clickAt(596, 168) +  // "Всё", out
                            clickAt(250, 416) + "type OUT.TXT\nkey Enter\n";               // "В файл"
  ASSERT_TRUE(test_support::writeFile(work() / "study.script",
                                      kClickTitle + kMenuScheme + kSchemeStudy + study + kStudyExit +
                                          kSchemeExit + kMenuExit));
  const test_support::CommandRun run = test_support::runCommand(vesk + " --script study.script simpson3.json");
  ASSERT_EQ(run.status, 0) << run.err;

  EXPECT_EQ(test_support::readFile(work() / "RESULTS" / "OUT.TXT"), test_support::readFile(work() / "expected.txt"));
  const test_support::CommandRun kept = test_support::runCommand(vesk + " --report DATA/vesk.dat");
  EXPECT_EQ(kept.status, 0) << kept.err;
  EXPECT_EQ(kept.out, report.out);
  EXPECT_EQ(test_support::readFile(work() / "simpson3.json"), *example);
  EXPECT_EQ(fs::last_write_time(work() / "simpson3.json"), written);
}

// A scheme on the line that does not read stops the start before anything is made or
// opened: its reason (a JSON fault with its place) and status 1, no DATA folder.
TEST_F(ShellRun, ASchemeOnTheLineThatDoesNotReadStopsTheStart) {
  ASSERT_TRUE(test_support::writeFile(work() / "broken.json", "{\n  \"title\": \"x\",\n  \"slots\": [\n"));
  ASSERT_TRUE(test_support::writeFile(work() / "slot.json", "{\"slots\": [{\"slot\": 9}]}"));
  ASSERT_TRUE(test_support::writeFile(work() / "short.dat", std::string(100, '\0')));
  ASSERT_TRUE(test_support::writeFile(work() / "empty.script", ""));
  const struct {
    std::string file, message;
  } cases[] = {
      {"broken.json", "vesk: broken.json: parse error at line 4, column 1: "},
      {"slot.json", "vesk: slot.json: slots[0]"},
      {"short.dat", "vesk: 'short.dat' is not a scheme file: 100 bytes"},
      {"missing.json", "vesk: cannot read the scheme file 'missing.json': "},
  };
  const std::string vesk = test_support::shellQuoted(VESK_EXECUTABLE);
  for (const auto& c : cases) {
    for (const std::string& options : {std::string(""), std::string("--script empty.script ")}) {
      SCOPED_TRACE(options + c.file);
      const test_support::CommandRun r = test_support::runCommand(vesk + " " + options + c.file);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
      EXPECT_FALSE(fs::exists(work() / "DATA"));
    }
  }
}
