// The real program in a real window, used as a person uses it. Each golden session is
// first run headless with a snapshot before every input step; then the same vesk runs
// in an SDL window on an Xvfb of the test's own, the input is injected through XTEST
// (the pointer gliding there in small steps, or jumping there and stopping before the
// click; keys typed one at a time), and before every step the window must come to show,
// scaled back to 640 x 480 and with the program's pointer masked, exactly the picture
// the headless run showed at that point. So a key drawn late, an Enter acted on only at
// the next input, a click judged in the wrong place or a drawn pointer that is not
// where the system pointer is all show as a picture that never comes. At the end both
// runs must have written the same files.
//
// Nothing here sleeps to let the program catch up: every wait is for a picture or for
// the process to end, with a generous time-out, so a loaded machine only makes it slower.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "scheme/scheme_files.h"
#include "support/command_run.h"
#include "support/picture_file.h"
#include "support/scheme_fixture.h"
#include "support/scratch_directory.h"
#include "support/x_session.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr auto kFrameTimeout = 30s;
constexpr int kPointerWidth = 11, kPointerHeight = 16;

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// One input of a script, as a person gives it.
struct Step {
  enum Kind { Move, Click, Button, Key, Character, Wait } kind = Move;
  int x = 0, y = 0;
  int button = 1;      // 1 left, 3 right
  bool down = false;   // Button
  std::string key;     // Key: the script name
  char32_t character = 0;
  int ticks = 0;
  std::string scriptLine;  // the step alone, for the headless run
};

char32_t nextCodePoint(const std::string& s, std::size_t& i) {
  const auto b = static_cast<unsigned char>(s[i++]);
  if (b < 0x80) return b;
  const int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
  char32_t c = b & (0x3F >> extra);
  for (int k = 0; k < extra && i < s.size(); ++k) c = (c << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
  return c;
}

// The steps of a script; its snap lines are left out, as every step gets a snapshot.
std::vector<Step> stepsOf(const std::string& script) {
  std::vector<Step> steps;
  std::istringstream in(script);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::string command;
    if (!(words >> command) || command[0] == '#' || command == "snap") continue;
    Step s;
    s.scriptLine = line;
    if (command == "move" || command == "click" || command == "rclick") {
      words >> s.x >> s.y;
      s.kind = command == "move" ? Step::Move : Step::Click;
      s.button = command == "rclick" ? 3 : 1;
    } else if (command == "down" || command == "up") {
      std::string which;
      words >> which;
      s.kind = Step::Button;
      s.down = command == "down";
      s.button = which == "right" ? 3 : 1;
    } else if (command == "key") {
      s.kind = Step::Key;
      words >> s.key;
    } else if (command == "wait") {
      s.kind = Step::Wait;
      words >> s.ticks;
    } else if (command == "type") {
      const std::string text = line.substr(line.find("type") + 5);
      for (std::size_t i = 0; i < text.size();) {
        const std::size_t start = i;
        Step c;
        c.kind = Step::Character;
        c.character = nextCodePoint(text, i);
        c.scriptLine = "type " + text.substr(start, i - start);
        steps.push_back(c);
      }
      continue;
    } else {
      ADD_FAILURE() << "a script line the replay does not know: " << line;
      continue;
    }
    steps.push_back(s);
  }
  return steps;
}

std::string snapName(std::size_t i) {
  char name[32];
  std::snprintf(name, sizeof name, "step%03zu", i);
  return name;
}

enum class Moving { Gliding, Jumping };

// The files a session starts with, made alike in each of the two working directories.
using StartingFiles = void (*)(const fs::path& work);

void noFiles(const fs::path&) {}

void writeScheme(const fs::path& file, const test_support::Scheme& s, fs::file_time_type when) {
  ASSERT_TRUE(scheme::writeSchemeFile(file.string(), scheme::SchemeFileForm::Current, s.entry, s.topology));
  fs::last_write_time(file, when);
}

test_support::Scheme simpson() { return test_support::schemeOf({"saX.", "sXb.", ".aO1", ".sO2"}); }

void simpsonOfTheLastRun(const fs::path& work) {
  fs::create_directories(work / "DATA");
  writeScheme(work / "DATA" / "vesk.dat", simpson(), fs::file_time_type::clock::now() - 1h);
}

// Three scheme files of distinct ages beside the current one.
void threeSchemeFiles(const fs::path& work) {
  simpsonOfTheLastRun(work);
  const auto now = fs::file_time_type::clock::now();
  writeScheme(work / "DATA" / "A.DAT", simpson(), now - 3h);
  writeScheme(work / "DATA" / "GEAR2.DAT", test_support::schemeOf({"saX.", "sXb."}), now - 2h);
  writeScheme(work / "DATA" / "SIMPSON.DAT", simpson(), now - 90min);
}

// Every regular file under DATA and RESULTS, by path, with its bytes.
std::vector<std::pair<std::string, std::string>> writtenFiles(const fs::path& work) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const char* dir : {"DATA", "RESULTS"}) {
    if (!fs::is_directory(work / dir)) continue;
    for (const auto& e : fs::recursive_directory_iterator(work / dir))
      if (e.is_regular_file()) files.emplace_back(fs::relative(e.path(), work).string(), readText(e.path()));
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Where the picture differs from the expected one outside the pointer's rectangle; ""
// when nowhere.
std::string difference(const test_support::WindowPicture& shown, const test_support::Picture& expected) {
  int count = 0, firstX = -1, firstY = -1;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const bool underPointer = x >= shown.pointerX && x < shown.pointerX + kPointerWidth && y >= shown.pointerY &&
                                y < shown.pointerY + kPointerHeight;
      if (underPointer || shown.rgb[static_cast<std::size_t>(y * 640 + x)] == expected.at(x, y)) continue;
      if (count++ == 0) firstX = x, firstY = y;
    }
  if (count == 0) return "";
  return std::to_string(count) + " pixels differ, the first at (" + std::to_string(firstX) + ", " +
         std::to_string(firstY) + "), the system pointer at (" + std::to_string(shown.pointerX) + ", " +
         std::to_string(shown.pointerY) + ")";
}

void writePpm(const fs::path& path, const std::vector<std::uint32_t>& rgb) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n640 480\n255\n";
  for (std::uint32_t v : rgb) out.put(static_cast<char>(v >> 16)).put(static_cast<char>(v >> 8)).put(static_cast<char>(v));
}

class RealWindow : public ::testing::Test {
 protected:
  // The script run headless and then in the window, `moving` the pointer one way.
  void replay(const std::string& name, const std::string& script, Moving moving, StartingFiles setup = noFiles) {
    const std::vector<Step> steps = stepsOf(script);
    ASSERT_FALSE(steps.empty());
    const fs::path headless = scratch_.path() / "headless", windowed = scratch_.path() / "window";
    fs::create_directories(headless / "snaps");
    fs::create_directories(windowed);
    setup(headless);
    setup(windowed);
    std::string augmented;
    for (std::size_t i = 0; i < steps.size(); ++i) augmented += "snap " + snapName(i) + "\n" + steps[i].scriptLine + "\n";
    augmented += "snap " + snapName(steps.size()) + "\n";
    ASSERT_TRUE(test_support::writeFile(headless / "session.script", augmented));
    const auto run = test_support::runCommand(
        "cd " + test_support::shellQuoted(headless.string()) + " && ASAN_OPTIONS=detect_leaks=0 " +
        test_support::shellQuoted(VESK_EXECUTABLE) + " --script session.script --snap-dir snaps --trace headless.trace");
    ASSERT_EQ(run.status, 0) << run.err;

    test_support::XServer server;
    if (!server.ok()) GTEST_SKIP() << server.error();
    // VESK_WINDOW_TRACES=1 keeps the traces of both runs beside the pictures of a failure.
    const bool traces = std::getenv("VESK_WINDOW_TRACES") != nullptr;
    test_support::VeskInWindow vesk(server, windowed, VESK_EXECUTABLE,
                                    traces ? std::vector<std::string>{"--trace", "window.trace"} : std::vector<std::string>{});
    struct KeepTraces {
      bool keep;
      fs::path headless, windowed;
      std::string name;
      ~KeepTraces() {
        if (!keep) return;
        fs::create_directories(VESK_WINDOW_TEST_OUTPUT);
        fs::copy_file(windowed / "window.trace", fs::path(VESK_WINDOW_TEST_OUTPUT) / (name + ".window.trace"),
                      fs::copy_options::overwrite_existing);
        fs::copy_file(headless / "headless.trace", fs::path(VESK_WINDOW_TEST_OUTPUT) / (name + ".headless.trace"),
                      fs::copy_options::overwrite_existing);
      }
    } keepTraces{traces, headless, windowed, name};
    ASSERT_TRUE(vesk.waitForWindow(kFrameTimeout)) << vesk.error() << "\n" << readText(windowed / "vesk.log");
    for (std::size_t i = 0; i <= steps.size(); ++i) {
      const auto expected = test_support::readPicture((headless / "snaps" / (snapName(i) + ".png")).string());
      if (!expected) {
        // The headless run ended here: the session's last input closed the program.
        ASSERT_EQ(i, steps.size()) << "the headless run stopped before step " << i;
        break;
      }
      const std::string where = name + ", before step " + std::to_string(i) +
                                (i < steps.size() ? " (" + steps[i].scriptLine + ")" : " (the end)");
      ASSERT_TRUE(waitForPicture(vesk, *expected, name + "_" + snapName(i)))
          << where << ": " << lastDifference_ << "\n" << readText(windowed / "vesk.log");
      if (i < steps.size()) perform(vesk, steps[i], moving);
    }
    EXPECT_EQ(vesk.waitForExit(kFrameTimeout), 0) << name << ": vesk did not end after its last input\n"
                                                  << readText(windowed / "vesk.log");
    const auto written = writtenFiles(windowed), expectedFiles = writtenFiles(headless);
    EXPECT_EQ(written.size(), expectedFiles.size());
    for (std::size_t i = 0; i < std::min(written.size(), expectedFiles.size()); ++i) {
      EXPECT_EQ(written[i].first, expectedFiles[i].first);
      EXPECT_TRUE(written[i].second == expectedFiles[i].second) << written[i].first << " differs";
    }
  }

  bool waitForPicture(test_support::VeskInWindow& vesk, const test_support::Picture& expected, const std::string& label) {
    const auto end = test_support::Clock::now() + kFrameTimeout;
    test_support::WindowPicture shown;
    do {
      if (vesk.grab(shown) && (lastDifference_ = difference(shown, expected)).empty()) return true;
      std::this_thread::sleep_for(5ms);
    } while (test_support::Clock::now() < end);
    const fs::path kept = fs::path(VESK_WINDOW_TEST_OUTPUT) / (label + ".shown.ppm");
    fs::create_directories(kept.parent_path());
    writePpm(kept, shown.rgb);
    writePpm(fs::path(VESK_WINDOW_TEST_OUTPUT) / (label + ".expected.ppm"), expected.rgb);
    lastDifference_ += "; the window as shown is in " + kept.string();
    return false;
  }

  static void travel(test_support::VeskInWindow& vesk, int x, int y, Moving moving) {
    int fromX = 0, fromY = 0;
    if (moving == Moving::Gliding && vesk.pointer(fromX, fromY)) {
      const int distance = std::max(std::abs(x - fromX), std::abs(y - fromY));
      for (int k = 1; k < distance / 3; ++k) {
        vesk.moveTo(fromX + (x - fromX) * 3 * k / distance, fromY + (y - fromY) * 3 * k / distance);
        std::this_thread::sleep_for(2ms);
      }
    }
    vesk.moveTo(x, y);
    // The hand comes to rest on the target before it clicks.
    std::this_thread::sleep_for(moving == Moving::Jumping ? 60ms : 10ms);
  }

  static void perform(test_support::VeskInWindow& vesk, const Step& s, Moving moving) {
    switch (s.kind) {
      case Step::Move: travel(vesk, s.x, s.y, moving); break;
      case Step::Click:
        travel(vesk, s.x, s.y, moving);
        vesk.button(s.button, true);
        std::this_thread::sleep_for(40ms);
        vesk.button(s.button, false);
        break;
      case Step::Button: vesk.button(s.button, s.down); break;
      case Step::Key: {
        const unsigned long keysym = test_support::keysymOf(s.key);
        ASSERT_NE(keysym, 0u) << s.key;
        vesk.key(keysym, true);
        std::this_thread::sleep_for(20ms);
        vesk.key(keysym, false);
        break;
      }
      case Step::Character: ASSERT_TRUE(vesk.typeCharacter(s.character)) << s.scriptLine; break;
      case Step::Wait: std::this_thread::sleep_for(std::chrono::milliseconds(s.ticks * 1000 * 10 / 182)); break;
    }
  }

  test_support::ScratchDirectory scratch_{"vesk_window"};
  std::string lastDifference_;
};

std::string scriptFile(const std::string& name) {
  return readText(fs::path(VESK_WINDOW_SCRIPTS) / name);
}

// The scheme entry of the scheme screen's golden session, reached from the main menu;
// its hand-over to the study opens the real study menu, which is left at once.
std::string schemeEntrySession() {
  const std::string entry = readText(VESK_SCHEME_ENTRY_SCRIPT);
  EXPECT_FALSE(entry.empty());
  std::string script = "click 320 240\nclick 50 175\n";
  std::istringstream in(entry);
  for (std::string line; std::getline(in, line);) {
    script += line + "\n";
    if (line == "click 250 418") script += "click 100 382\n";
  }
  return script + "click 50 80\n";
}

struct Session {
  const char* name;
  std::string (*script)();
  StartingFiles setup;
};

const Session kSessions[] = {
    {"scheme_entry", schemeEntrySession, noFiles},
    {"study", [] { return scriptFile("study.script"); }, simpsonOfTheLastRun},
    {"block_tool", [] { return scriptFile("block.script"); }, noFiles},
    {"ratio_tool", [] { return scriptFile("ratios.script"); }, noFiles},
    {"file_dialogs", [] { return scriptFile("file_dialogs.script"); }, threeSchemeFiles},
};

class GoldenSession : public RealWindow, public ::testing::WithParamInterface<std::tuple<int, Moving>> {};

TEST_P(GoldenSession, TheWindowShowsWhatTheHeadlessRunShowed) {
  const Session& s = kSessions[std::get<0>(GetParam())];
  replay(s.name, s.script(), std::get<1>(GetParam()), s.setup);
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, GoldenSession,
    ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(kSessions))),
                       ::testing::Values(Moving::Gliding, Moving::Jumping)),
    [](const auto& info) {
      return std::string(kSessions[std::get<0>(info.param)].name) +
             (std::get<1>(info.param) == Moving::Gliding ? "_gliding" : "_jumping");
    });

// The pointer jumps to "Ввод и изменение схемы" and stops, clicks, then jumps to the
// scheme menu's "Ввод": the study menu opens, not the grid editor.
TEST_F(RealWindow, JumpingFromTheMainMenuToTheSchemeMenusEntryOpensTheStudyMenu) {
  replay("menu_to_study", scriptFile("menu_to_study.script"), Moving::Jumping, simpsonOfTheLastRun);
}

}  // namespace
