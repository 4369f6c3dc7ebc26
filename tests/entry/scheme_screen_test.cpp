// The scheme screen on the headless machine: scripted clicks and typing in, the grid as
// the screen shows it, the records, the windows and the scheme files out. The Simpson
// entry is kept as a golden log: the windows opened and closed, and at each snapshot the
// grid read back off the screen when no window covers it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "common/cp866.h"
#include "scheme/check_scheme.h"
#include "scheme/grid_values.h"
#include "scheme/scheme_files.h"
#include "entry/check_window.h"
#include "entry/scheme_screen.h"
#include "formats/scheme_json.h"
#include "screen/draw.h"
#include "screen/resources.h"
#include "support/scratch_directory.h"
#include "support/screen_reader.h"

using namespace entry;

using namespace scheme;

namespace fs = std::filesystem;
using namespace cp866::literals;

namespace {

// ---- the screen places a script clicks ---------------------------------------------------

const std::string kGrid = "click 250 370\n";    // "Схема коробки передач"
const std::string kStudy = "click 250 418\n";   // "Ввод"
const std::string kLeave = "click 410 418\n";   // "Выход"
const std::string kHelp = "click 554 418\n";    // "Помощь"
const std::string kRead = "click 530 370\n";    // "Считать данные"
const std::string kSave = "click 410 370\n";    // "Сохранить данные"
const std::string kGridExit = "click 570 318\n";
const std::string kEmpty = "click 330 318\n";   // "Пусто"
const std::string kEntryMode = "click 450 318\n";

enum Band { II = 1, CLUTCH = 2, CARRIER = 3, I = 4, K = 5, EFF = 6 };

std::string clickCell(int slot, int band) {
  static constexpr int kBandY[] = {0, 85, 97, 113, 134, 187, 249};
  return "click " + std::to_string(284 + 40 * slot) + " " + std::to_string(kBandY[band]) + "\n";
}
// A letter typed into a cell of bands 1 to 4 (UTF-8; Cyrillic as code page 866).
std::string letter(int slot, int band, const std::string& typed) {
  return clickCell(slot, band) + "type " + typed + "\nkey Enter\n";
}
// A number typed into band 5 or 6, the old text behind it cleared with Del.
std::string number(int slot, int band, const std::string& typed) {
  const int width = band == K ? 8 : 4;
  std::string s = clickCell(slot, band) + "type " + typed + "\n";
  for (int i = static_cast<int>(typed.size()); i < width; ++i) s += "key Del\n";
  return s + "key Enter\n";
}
// A planetary mechanism: I link, II link, carrier, k and efficiency as typed.
std::string planetary(int slot, const std::string& first, const std::string& second,
                      const std::string& carrier, const std::string& k = "-2.", const std::string& e = ".97") {
  return letter(slot, II, second) + letter(slot, CARRIER, carrier) + letter(slot, I, first) +
         number(slot, K, k) + number(slot, EFF, e);
}
// A clutch mechanism: I link (carrier row), II link, clutch letter.
std::string clutch(int slot, const std::string& first, const std::string& second, const std::string& name) {
  return letter(slot, II, second) + letter(slot, CLUTCH, name) + letter(slot, CARRIER, first);
}

// ---- reading the grid off the screen -------------------------------------------------------

std::string readVertical(const platform::Platform& p, int column, int row, int length) {
  std::string out;
  for (int i = 0; i < length; ++i) out += test_support::readCells(p, screen::FONT8_ROTATED, column, (row - i) * 8, 1);
  return out;
}

std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string cellField(const std::string& s) { return std::string(s.size() < 8 ? 8 - s.size() : 0, ' ') + s; }

// The title and the grid as shown: one line a band, eight-character cells.
std::string gridDump(const platform::Platform& p) {
  auto column = [](int s) { return 5 * s + 35; };
  std::string title = test_support::readText8(p, 29, 6, 48, -1, screen::FONT8_BOLD) +
                      test_support::readText8(p, 29, 8, 8, -1, screen::FONT8_BOLD);
  std::string out = "  title   " + trimmed(title) + "\n";
  auto row = [&](const std::string& label, auto read) {
    std::string line = "  " + label;
    line.resize(10, ' ');
    for (int s = 1; s <= 8; ++s) line += cellField(read(s));
    out += trimmed(line) + "\n";
  };
  row("name", [&](int s) { return readVertical(p, column(s), 28, 1); });
  row("II", [&](int s) { return test_support::readText13(p, column(s), 6, 1); });
  row("clutch", [&](int s) { return test_support::readText13(p, column(s) - 1, 7, 2); });
  row("carrier", [&](int s) { return test_support::readText13(p, column(s), 8, 1); });
  row("I", [&](int s) { return test_support::readText13(p, column(s), 10, 1); });
  row("k or Z", [&](int s) { return readVertical(p, column(s), 26, 8); });
  row("eff", [&](int s) { return readVertical(p, column(s), 33, 4); });
  return out;
}

// ---- runs ------------------------------------------------------------------------------------

class SchemeScreenRun : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(dir_ / "DATA");
    ASSERT_TRUE(resources::loadMenuPictures(VESK_RESOURCE_FILE, pictures_));
  }

  // Runs the screen on `script` (which must leave it); the trace is kept in trace_, and
  // the golden log in log_: the windows, the texts drawn inside them, each study handed
  // over, and the snapshots, each with the grid read off the screen when no window is open.
  void run(const std::string& script, test_support::Clicks clicks = test_support::Clicks::Paced) {
    trace_.clear();
    log_.clear();
    platform::Platform* machine = nullptr;
    int windows = 0;
    test_support::Tapper tapper(script);
    const bool tapped = clicks == test_support::Clicks::Tapped;
    auto sink = [&](std::string_view line) {
      trace_.emplace_back(line);
      tapper.onTrace(line);
      if (line.starts_with("window ")) {
        windows += line.starts_with("window open") ? 1 : -1;
        log_ += std::string(line) + "\n";
      } else if (windows > 0 && line.starts_with("text ")) {
        log_ += "  " + std::string(line) + "\n";
      } else if (line.starts_with("snap ")) {
        log_ += std::string(line) + "\n";
        if (machine != nullptr && windows == 0) log_ += gridDump(*machine);
      }
    };
    std::string error;
    auto p = platform::createHeadless(tapped ? tapper.script() : script, error, dir_.string(), sink);
    ASSERT_TRUE(p) << error;
    if (tapped) tapper.attach(*p);
    p->setCloseHandler([] { throw test_support::ScriptEnded(); });
    screen::setVideoMode(*p, platform::VIDEO_MODE_GRAPHICS);
    screen::setProgramColours(*p);
    machine = p.get();
    SchemeScreenContext context{
        entry_, topology_, dir_.string() + "/", VESK_RESOURCE_FILE,
        {pictures_.data() + resources::SCHEME_RELEASED_AT, pictures_.data() + resources::SCHEME_PRESSED_AT},
        fileName_, [&] {
          ++studies_;
          studied_ = topology_;
          log_ += "study of " + std::to_string(topology_.mechanismCount) + " mechanisms, elements " +
                  std::string(&topology_.elementLetters[1], static_cast<std::size_t>(topology_.elementCount)) +
                  ", dof " + std::to_string(topology_.dof) + "\n";
          return -1;
        }};
    EXPECT_NO_THROW(runSchemeScreen(*p, context)) << "the script did not leave the screen";
    EXPECT_EQ(p->xms().blockCount(), 0);
    screen_ = std::move(p);
  }
  std::size_t traced(std::string_view part) const {
    std::size_t n = 0;
    for (const auto& l : trace_) n += l.find(part) != std::string::npos;
    return n;
  }

  test_support::ScratchDirectory scratch_{"vesk_scheme_screen"};
  fs::path dir_ = scratch_.path();
  std::array<std::uint8_t, resources::MENU_PICTURES_BYTES> pictures_{};
  SchemeEntry entry_ = initialSchemeEntry();
  SchemeTopology topology_ = initialSchemeTopology();
  SchemeTopology studied_{};
  std::string fileName_ = std::string(12, ' ');
  int studies_ = 0;
  std::vector<std::string> trace_;
  std::string log_;
  std::unique_ptr<platform::Platform> screen_;
};

using test_support::readFile;

// The scheme the Simpson script enters, as the grid holds it after the check.
void simpsonGrid(SchemeEntry& e) {
  const char* cells[] = {"saX.", "sXb.", ".aOA", ".sOB"};  // I link, II link, carrier, clutch
  for (int s = 1; s <= 4; ++s) {
    e.gridFirstLink[s] = cells[s - 1][0] == '.' ? BLANK : cells[s - 1][0];
    e.gridSecondLink[s] = cells[s - 1][1];
    e.gridCarrier[s] = cells[s - 1][2];
    e.gridClutch[s] = cells[s - 1][3] == '.' ? BLANK : cells[s - 1][3];
  }
  e.parameterK[1] = e.parameterK[2] = -2.086f;
  e.efficiency[1] = e.efficiency[2] = 0.97f;
}

// The golden session, with clicks as a person makes them or as taps whose press and
// release come in together: the same screens, the same log.
class GoldenSchemeRun : public SchemeScreenRun, public ::testing::WithParamInterface<test_support::Clicks> {};
INSTANTIATE_TEST_SUITE_P(Clicks, GoldenSchemeRun,
                         ::testing::Values(test_support::Clicks::Paced, test_support::Clicks::Tapped),
                         [](const auto& info) {
                           return std::string(info.param == test_support::Clicks::Tapped ? "Tapped" : "Paced");
                         });

TEST_P(GoldenSchemeRun, SimpsonEntrySaveEmptyAndReload) {
  const std::string goldenDir = std::string(SCHEME_GOLDEN_DIR) + "/";
  run(readFile(goldenDir + "simpson_entry.script"), GetParam());

  // The grid entered is the one that came back from the file.
  SchemeEntry expected = initialSchemeEntry();
  SchemeTopology expectedTopology = initialSchemeTopology();
  simpsonGrid(expected);
  ASSERT_EQ(evaluateScheme(expected, expectedTopology).faultCode, SCHEME_OK);
  handOverToStudy(expected, expectedTopology);
  EXPECT_EQ(entry_.gridFirstLink, expected.gridFirstLink);
  EXPECT_EQ(entry_.gridSecondLink, expected.gridSecondLink);
  EXPECT_EQ(entry_.gridCarrier, expected.gridCarrier);
  EXPECT_EQ(entry_.gridClutch, expected.gridClutch);
  // k as loaded: the clutch slots get their 1.0 back at the next check
  EXPECT_EQ(entry_.parameterK[1], -2.086f);
  EXPECT_EQ(entry_.parameterK[2], -2.086f);
  EXPECT_EQ(entry_.parameterK[3], 0.0f);
  EXPECT_EQ(entry_.efficiency, expected.efficiency);
  EXPECT_EQ(fileName_, "SIMPSON.DAT ");

  // The study was handed the checked scheme once: 7 elements, 4 mechanisms, dof 3.
  EXPECT_EQ(studies_, 1);
  EXPECT_EQ(studied_.elementCount, 7);
  EXPECT_EQ(studied_.dof, 3);
  EXPECT_EQ(studied_.mechanismK[1], -2.086f);

  // The saved file is byte for byte what the scheme-file writer makes of the scheme.
  EXPECT_EQ(readFile(dir_ / "DATA" / "SIMPSON.DAT"),
            encodeSchemeFile(expected, expectedTopology, SchemeFileForm::User));

  // The grid on the screen after the reload is the grid entered.
  const auto entered = log_.find("snap scheme_simpson_entered\n");
  const auto reloaded = log_.find("snap scheme_simpson_reloaded\n");
  ASSERT_NE(entered, std::string::npos);
  ASSERT_NE(reloaded, std::string::npos);
  const auto dumpAt = [&](std::size_t at) {  // the grid lines that follow the snapshot line
    std::string dump;
    for (auto line = log_.find('\n', at) + 1; line < log_.size() && log_.compare(line, 2, "  ") == 0 &&
                                               log_.compare(line, 6, "  text") != 0;
         line = log_.find('\n', line) + 1)
      dump += log_.substr(line, log_.find('\n', line) - line + 1);
    return dump;
  };
  EXPECT_NE(dumpAt(entered).find("-2.086"), std::string::npos);
  EXPECT_EQ(dumpAt(entered), dumpAt(reloaded));

  for (const char* snap : {"scheme_empty", "scheme_simpson_entered", "scheme_save_dialog", "scheme_emptied",
                           "scheme_file_list", "scheme_simpson_reloaded"})
    EXPECT_TRUE(fs::exists(dir_ / (std::string(snap) + ".png"))) << snap;

  const std::string expectedPath = goldenDir + "simpson_entry.log";
  if (log_ != readFile(expectedPath)) {
    std::ofstream(expectedPath + ".actual", std::ios::binary) << log_;
    ADD_FAILURE() << "the log differs from " << expectedPath << "; the new one is in " << expectedPath << ".actual";
  }
}

}  // namespace

namespace {

// Entered, "Exit", "Ввод", the window answered with a key, "Выход".
std::string checked(const std::string& cells) { return kGrid + cells + kGridExit + kStudy + "key Enter\n" + kLeave; }

std::string faultLine(int row, int column, std::string_view utf8) {
  return "text drawText13 x=" + std::to_string(column) + " y=" + std::to_string(row) +
         " font=FONT13 colour=240 \"" + std::string(utf8) + "\"";
}

// Every fault of the scheme check, reached from the screen: the window's two lines, and
// the study not opened.
TEST_F(SchemeScreenRun, EveryFaultWindowOfTheCheck) {
  struct Case {
    const char* what;
    std::string cells;
    std::int16_t code;
    const char* line1;
    const char* line2;  // nullptr: no second line
    int column2 = 36;
  } cases[] = {
      {"two letters", letter(1, I, "O") + letter(1, CARRIER, "O") + letter(1, II, "X"), 1,
       " Число звеньев механизма x   ", " равно 2, а не трём.         "},
      {"one letter (Д stays Д)", planetary(1, "O", "X", "a") + letter(2, I, "Д"), 1,
       " Число звеньев механизма y   ", " равно 1, а не трём.         "},
      {"clutch without carrier", letter(1, I, "a") + letter(1, CLUTCH, "1") + letter(1, II, "b"), 2,
       "Неверно введены звенья муфты ", "как механизма с именем x.    "},
      {"equal mechanisms", planetary(1, "O", "X", "a") + planetary(2, "X", "a", "O"), 3,
       "Введены одинаковые звенья в  ", "механизмах x и y.            "},
      {"clutches on the same links", clutch(1, "a", "b", "1") + clutch(2, "b", "a", "2"), 4,
       "Механизмы муфт с именами x и ", "y блокируют одинаковые звенья"},
      {"clutch letter twice", clutch(1, "a", "b", "1") + clutch(2, "a", "c", "1"), 5,
       "Муфта C1 блокирует звенья    ", "механизмов с именем x и y.   "},
      {"clutch letter is a link", planetary(1, "O", "X", "a") + clutch(2, "O", "b", "a"), 6,
       "Имя муфты Ca повторяется как ", "имя звена планетарного механизма", 35},
      {"no O and no X after Пусто", planetary(1, "O", "X", "a") + kEmpty, 7,
       "Отсутствует ведущее звено O. ", "Отсутствует ведомое звено X. "},
      {"no X", planetary(1, "O", "b", "a"), 7, "", "Отсутствует ведомое звено X. "},
      {"six degrees of freedom",
       planetary(1, "O", "a", "b") + planetary(2, "c", "d", "e") + planetary(3, "X", "f", "g"), 8,
       "Число степеней свободы   6   ", "больше максимального числа 5."},
      {"one degree of freedom",
       planetary(1, "O", "X", "a") + planetary(2, "O", "X", "b") + planetary(3, "O", "a", "b"), 8,
       "Число степеней свободы   1   ", "меньше минимального числа 2. "},
      {"k typed as -2 is -0.002", planetary(1, "O", "X", "a", "-2"), 9,
       "Параметр  x  отличается  от  ", "1.0 или 0.0 менее, чем на 0.01"},
  };
  for (const auto& c : cases) {
    entry_ = initialSchemeEntry();
    studies_ = 0;
    run(checked(c.cells));
    EXPECT_EQ(studies_, 0) << c.what;
    EXPECT_EQ(traced("window open col=30 row=200 w=42 h=200"), 1u) << c.what;
    EXPECT_EQ(traced(faultLine(20, 36, c.line1)), std::string(c.line1).empty() ? 0u : 1u) << c.what;
    EXPECT_EQ(traced(faultLine(21, c.column2, c.line2)), 1u) << c.what;
    SchemeTopology t = initialSchemeTopology();
    EXPECT_EQ(evaluateScheme(entry_, t).faultCode, c.code) << c.what;  // the grid is as the window said
  }
  EXPECT_EQ(entry_.parameterK[1], -0.002f);
}

// An efficiency out of range is replaced, shown in its window and in the grid, and the
// study goes ahead; k typed as "-2." is -2.0.
TEST_F(SchemeScreenRun, ReplacedEfficiencyIsShownAndTheStudyGoesOn) {
  run(checked(planetary(1, "O", "X", "a", "-2.", "0")));
  EXPECT_EQ(traced("window open col=30 row=300 w=42 h=180"), 1u);
  EXPECT_EQ(traced(faultLine(25, 37, "Внутренний КПД механизма  x  ")), 1u);
  EXPECT_EQ(traced(faultLine(26, 39, "больше 1 или меньше 0.01")), 1u);
  EXPECT_EQ(entry_.parameterK[1], -2.0f);
  EXPECT_EQ(entry_.efficiency[1], 0.98f);
  EXPECT_EQ(readVertical(*screen_, 40, 33, 4), ".980");
  EXPECT_EQ(studies_, 1);
}

// Cyrillic О, Х and а typed into the grid are the Latin letters: O is the input link.
TEST_F(SchemeScreenRun, CyrillicLookAlikesAreStoredAsLatin) {
  run(kGrid + planetary(1, "а", "О", "Х", "-2.") + kGridExit + kStudy + kLeave);
  EXPECT_EQ(entry_.gridFirstLink[1], 'a');
  EXPECT_EQ(entry_.gridSecondLink[1], 'O');
  EXPECT_EQ(entry_.gridCarrier[1], 'X');
  EXPECT_EQ(studies_, 1);
  EXPECT_EQ(studied_.elementLetters[1], 'O');
  EXPECT_EQ(studied_.elementLetters[2], 'X');
  // the help line named each band the pointer went over, and was cleared at "Exit"
  EXPECT_GE(traced("x=29 y=42 font=FONT8_THIN colour=120 \"II звенья планет. механизмов и механизмов муфт"), 1u);
  EXPECT_GE(traced("x=29 y=42 font=FONT8_THIN colour=120 \"Внутренний КПД планетарных механизмов"), 1u);
  std::string lastHelp;
  for (const auto& line : trace_)
    if (line.find("x=29 y=42") != std::string::npos) lastHelp = line;
  EXPECT_EQ(lastHelp, "text drawText8 x=29 y=42 font=FONT8_THIN colour=120 \"" + std::string(47, ' ') + "\"");
}

// Teeth entry: Z1 = 0 is refused while the slot has an I link; Z1 = 30 and Z2 = -70 are
// shown right-aligned in four places each and give k = -70/30, shown as -2.333 once the
// entry mode is switched back.
TEST_F(SchemeScreenRun, TeethEntry) {
  std::string clear;
  for (int i = 0; i < 8; ++i) clear += "key Del\n";
  const std::string teeth = clickCell(1, K) + clear + "type 0\nkey Enter\n" + clear +
                            "type 30\nkey Up\nkey Up\ntype -70\nkey Enter\n";
  run(kGrid + kEntryMode + letter(1, II, "X") + letter(1, CARRIER, "a") + letter(1, I, "O") + teeth +
      "move 600 300\nsnap teeth\n" + kEntryMode + "move 600 300\nsnap parameter\n" + kGridExit + kLeave);
  EXPECT_EQ(entry_.teethZ1[1], 30);
  EXPECT_EQ(entry_.teethZ2[1], -70);
  EXPECT_EQ(entry_.parameterK[1], -70.0f / 30.0f);
  EXPECT_EQ(entry_.entryByTeeth, 0);
  const auto teethAt = log_.find("snap teeth\n"), parameterAt = log_.find("snap parameter\n");
  ASSERT_NE(teethAt, std::string::npos);
  ASSERT_NE(parameterAt, std::string::npos);
  const std::string teethDump = log_.substr(teethAt, parameterAt - teethAt);
  EXPECT_NE(teethDump.find("  k or Z    30 -70\n"), std::string::npos) << teethDump;
  EXPECT_NE(log_.find("  k or Z    -2.333\n", parameterAt), std::string::npos) << log_;
  EXPECT_EQ(traced("\"Вводим зубья    \""), 1u);
  EXPECT_EQ(traced("x=36 y=26 font=FONT8_ROTATED colour=120 \"Z1  Z2  \""), 1u);
  EXPECT_EQ(traced("x=37 y=26 font=FONT8_ROTATED colour=120 \"<  ><  >\""), 1u);
}

TEST_F(SchemeScreenRun, HelpPagesOpenOverTheScreenAndClose) {
  run(kHelp + "key PgDn\nkey Esc\n" + kLeave);
  EXPECT_EQ(traced("window open col=25 row=0 w=55 h=480"), 1u);
  EXPECT_EQ(traced("window close col=25 row=0 w=55 h=480"), 1u);
  EXPECT_EQ(studies_, 0);
}

// A checked scheme saved under names that would leave DATA, or through a link in it: the
// "недоступен" box each time, and nothing outside DATA is written.
TEST_F(SchemeScreenRun, SavingNeverLeavesData) {
  const fs::path outside = dir_ / "OUTSIDE.DAT";
  std::ofstream(outside, std::ios::binary) << "keep";
  fs::create_symlink(outside, dir_ / "DATA" / "LINK.DAT");
  fs::create_directory(dir_ / "DATA" / "SUB");
  std::string tries;
  // after each box the field starts again from the blank name
  for (const char* name : {"../OUTSIDE", "LINK.DAT", "SUB", ".hidden"})
    tries += std::string("type ") + name + "\nkey Enter\nkey Enter\n";
  run(kGrid + planetary(1, "O", "X", "a") + kGridExit + kSave + tries + "key F10\n" + kLeave);
  EXPECT_EQ(traced("\" недоступен\""), 4u);
  EXPECT_EQ(readFile(outside), "keep");
  EXPECT_TRUE(fs::is_symlink(dir_ / "DATA" / "LINK.DAT"));
  EXPECT_TRUE(fs::is_directory(dir_ / "DATA" / "SUB"));
  std::vector<std::string> inData;
  for (const auto& e : fs::directory_iterator(dir_ / "DATA")) inData.push_back(e.path().filename().string());
  std::sort(inData.begin(), inData.end());
  EXPECT_EQ(inData, (std::vector<std::string>{"LINK.DAT", "SUB"}));
}

// The title window: the typed title is kept and shown in the heading; the screen under
// the window comes back.
TEST_F(SchemeScreenRun, TitleWindow) {
  auto s = test_support::headless("type Симпсон \nkey Enter\n");
  const auto before = test_support::capture(*s, 0, 300, 640, 110);
  editTitle(*s, entry_);
  EXPECT_EQ(std::string(&entry_.title[1], 17), "Симпсон Без имени"_cp);
  EXPECT_EQ(test_support::difference(before, test_support::capture(*s, 0, 300, 640, 110)), "");
  EXPECT_EQ(s.traceWith("x=27 y=25 font=FONT13 colour=120 \"Имя (Заголовок) расчёта \"").size(), 1u);
  EXPECT_EQ(s.traceWith("x=29 y=6 font=FONT8_BOLD colour=120 \"Симпсон Без имени").size(), 1u);
  EXPECT_EQ(s->xms().blockCount(), 0);
}

}  // namespace

namespace {

// A JSON scheme in DATA beside its binary form (what --convert makes of it), the newer
// first, and a broken JSON scheme, oldest: reading the JSON one shows the grid that
// reading the binary one shows; the broken one gives the window with the parser's place
// and leaves the scheme as it was; saving after the JSON one writes the binary form
// under the name without ".json", and a typed .json name is refused.
TEST_F(SchemeScreenRun, JsonSchemesOfDataReadAsTheirBinaryFormAndSaveAsIt) {
  const std::string json = readFile(std::string(EXAMPLES_DIR) + "/simpson3.json");
  std::string error;
  const auto binary = formats::schemeFileFromJson(json, error);
  ASSERT_TRUE(binary) << error;
  const auto now = fs::file_time_type::clock::now();
  const struct {
    const char* name;
    std::string bytes;
  } files[] = {{"SIMPSON.JSON", json}, {"SIMPSON.DAT", *binary}, {"BAD.JSON", "{\n  \"title\": 3,\n"}};
  for (std::size_t i = 0; i < std::size(files); ++i) {
    ASSERT_TRUE(test_support::writeFile(dir_ / "DATA" / files[i].name, files[i].bytes));
    fs::last_write_time(dir_ / "DATA" / files[i].name, now - std::chrono::minutes(1 + i));
  }
  const std::string asJson = kRead + "key Enter\nsnap json\n";
  const std::string asBinary = kRead + "key Down\nkey Enter\nsnap binary\n";
  const std::string broken = kRead + "key Down\nkey Down\nkey Enter\nkey Enter\nsnap broken\n";
  run(asBinary + broken + asJson + kSave + "key Enter\n" + kSave + "key Del\nkey Del\nkey Del\nkey Del\n" +
      "key Del\nkey Del\nkey Del\ntype X.JSON\nkey Enter\nkey Enter\nkey F10\n" + kLeave);

  const auto dumpAfter = [&](const std::string& snap) {
    const auto at = log_.find("snap " + snap + "\n");
    EXPECT_NE(at, std::string::npos) << snap;
    std::string dump;
    for (auto line = log_.find('\n', at) + 1; line < log_.size() && log_.compare(line, 2, "  ") == 0;
         line = log_.find('\n', line) + 1)
      dump += log_.substr(line, log_.find('\n', line) - line + 1);
    return dump;
  };
  EXPECT_NE(dumpAfter("binary").find("-2.000"), std::string::npos) << dumpAfter("binary");
  EXPECT_EQ(dumpAfter("json"), dumpAfter("binary"));
  EXPECT_EQ(dumpAfter("broken"), dumpAfter("binary"));  // the window gone, the scheme as it was
  EXPECT_EQ(traced("font=FONT13 colour=240 \"Схема не считана:\""), 1u);
  EXPECT_EQ(traced("colour=240 \"BAD.JSON: slots: missing\""), 0u);
  EXPECT_EQ(traced("x=33 y=21 font=FONT13 colour=240 \"BAD.JSON: parse error at line 3,\""), 1u);

  EXPECT_EQ(fileName_, "SIMPSON     ");
  EXPECT_EQ(readFile(dir_ / "DATA" / "SIMPSON"), encodeSchemeFile(entry_, topology_, SchemeFileForm::User));
  EXPECT_EQ(fs::file_size(dir_ / "DATA" / "SIMPSON"), 560u);
  EXPECT_EQ(readFile(dir_ / "DATA" / "SIMPSON.JSON"), json);
  EXPECT_EQ(traced("\" недоступен\""), 1u);
  EXPECT_FALSE(fs::exists(dir_ / "DATA" / "X.JSON"));
}

TEST(WrapMessage, BreaksAtBlanksCutsLongWordsAndEndsWithDots) {
  const struct {
    std::string text;
    int width, lines;
    std::vector<std::string> expected;
  } cases[] = {
      {"a.json: parse error at line 3, column 16: x", 16, 8,
       {"a.json: parse", "error at line 3,", "column 16: x"}},
      {"  one  ", 10, 2, {"one"}},
      {"abcdefghijklmnop qr", 6, 8, {"abcdef", "ghijkl", "mnop", "qr"}},
      {"aa bb cc dd ee ff", 5, 2, {"aa bb", "cc..."}},
      {"", 5, 2, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(wrapMessage(c.text, c.width, c.lines), c.expected) << c.text;
}

}  // namespace
