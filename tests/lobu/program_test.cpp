// The lobu executable driven through standard input with prepared answers, as a user at
// the console would drive it: what it writes, the files it writes, its exit status.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "common/cp866.h"
#include "lobu/console.h"
#include "lobu/dialogue.h"
#include "support/scratch_directory.h"

namespace fs = std::filesystem;

namespace {

struct LobuRun {
  int status = -1;
  std::string out;  // UTF-8, as the terminal gets it
  std::string err;
  fs::path dir;
  std::shared_ptr<test_support::ScratchDirectory> keep;  // removed with the last copy
};

std::string slurp(const fs::path& p) { return test_support::readFile(p); }
void spit(const fs::path& p, const std::string& bytes) { test_support::writeFile(p, bytes); }

// Runs lobu in a fresh directory holding `files`, with `answers` as its standard input.
// `fileSizeKb` limits the size of every file lobu writes, as a nearly full disk would
// (its standard output goes through a pipe, which no such limit touches).
LobuRun runLobu(const std::string& answers, const std::map<std::string, std::string>& files = {},
            const char* locale = "C.UTF-8", int fileSizeKb = 0,
            const std::function<void(const fs::path&)>& prepare = {}) {
  LobuRun r;
  r.keep = std::make_shared<test_support::ScratchDirectory>("lobu_test");
  r.dir = r.keep->path();
  for (const auto& [name, bytes] : files) spit(r.dir / name, bytes);
  if (prepare) prepare(r.dir);
  spit(r.dir / "answers", answers);
  // timeout: a dialogue that loops instead of ending would otherwise hang the suite
  std::string cmd = "cd '" + r.dir.string() + "' && LC_ALL=" + locale + " timeout 60 '" LOBU_EXE
                    "' < answers > stdout 2> stderr";
  if (fileSizeKb > 0)
    cmd = "cd '" + r.dir.string() + "' && { ( trap '' XFSZ; ulimit -f " + std::to_string(fileSizeKb) +
          "; LC_ALL=" + locale + " exec timeout 60 '" LOBU_EXE "' ) < answers 2> stderr; echo $? > status; } | cat > stdout";
  int rc = std::system(cmd.c_str());
  r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  if (fileSizeKb > 0) r.status = std::atoi(slurp(r.dir / "status").c_str());
  r.out = slurp(r.dir / "stdout");
  r.err = slurp(r.dir / "stderr");
  return r;
}

int occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (auto p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

std::string after(const std::string& text, const std::string& marker) {
  auto p = text.find(marker);
  return p == std::string::npos ? std::string() : text.substr(p + marker.size());
}

std::string afterLast(const std::string& text, const std::string& marker) {
  auto p = text.rfind(marker);
  return p == std::string::npos ? std::string() : text.substr(p + marker.size());
}

std::string cp(const std::string& utf8) { return cp866::fromUtf8Lossy(utf8); }

const std::string kControlYes = "1\n";
const std::string kEnd = " Программа LOBU работу закончила.\n       ДО ВСТРЕЧИ !\n";
const std::string kInputMode = " Задайте режим ввода:\n";
const std::string kPause = " Для продолжения вывода нажмите ENTER\n";
const std::string kMenu = "   Режим работы ?\n";

// Keyboard answers from the name to the standard-contour question.
std::string keyboard(const std::string& name, const std::string& k, const std::string& delk,
                     const std::string& df2max = "370", const std::string& akx = "0.6",
                     const std::string& delta = "30") {
  return "1\n" + name + "\n1\n5\n" + k + "\n" + delk + "\n100\n" + df2max + "\n0\n" + akx + "\n" + delta + "\n1\n";
}

// An input file of twelve lines: the control example's values unless `v` says otherwise.
std::string inputFile(const std::string& name, std::map<std::string, std::string> v = {},
                      const std::string& eol = "\n") {
  const std::map<std::string, std::string> defaults = {
      {"NRAD", "1"},     {"M", "5"},      {"K", "-1.93"},   {"DELK", "0.1"},
      {"DF1MIN", "100"}, {"DF2MAX", "370"}, {"DF4MIN", "0"}, {"AKX", "-0.6"},
      {"DELTA", "30"},   {"EMIN", "1.2"}, {"RACK", "20, 1.0 0.25  (ALFA, HA, CF)"}};
  for (const auto& [key, value] : defaults) v.emplace(key, value);
  std::string text = name + eol;
  for (const char* key : {"NRAD", "M", "K", "DELK", "DF1MIN", "DF2MAX", "DF4MIN", "AKX", "DELTA", "EMIN", "RACK"})
    text += v[key] + eol;
  return text;
}

TEST(LobuProgram, ControlExampleEndToEnd) {
  // control example, check, no repeat, mode 1 with a file name; the blank lines where a
  // terminal would stop for ENTER are passed over, as any blank line before a number is
  LobuRun r = runLobu(kControlYes + "1\n\n\n\n0\n1\ncontrol.txt\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.err.empty()) << r.err;
  EXPECT_EQ(r.out.substr(0, 4), "\n\n\n ");
  EXPECT_NE(r.out.find("\n       Программа LOBU предназначена для определения вари-\n"), std::string::npos);
  EXPECT_NE(r.out.find(" I     K      I  -1.930\n"), std::string::npos);
  // standard output is a file here: the report comes whole, with no pause
  EXPECT_EQ(occurrences(r.out, kPause), 0);
  EXPECT_EQ(occurrences(r.out, "   N    Z1      Z4      Z2      DF1      DF4      DF2       K\n"), 1);
  EXPECT_NE(r.out.find("  10    35.     18.     69.    163.705   78.223  369.552  -1.971\n"), std::string::npos);
  EXPECT_EQ(r.out.substr(r.out.size() - kEnd.size()), kEnd);
  // The result file, checked once by hand against the search's arithmetic.
  EXPECT_EQ(slurp(r.dir / "control.txt"), slurp(fs::path(LOBU_FIXTURES) / "control.txt"));
}

const std::string kHeader = "   N    Z1      Z4      Z2      DF1      DF4      DF2       K\n"
                            "        X1      X4      X2      DA1      DA4      DA2       DK\n"
                            "        E14     LAM     E42     ALW14    AW       ALW2      (%)\n\n";

// The dialogue run in this process on a console that is paged or not, as a terminal or a
// file would be.
std::string dialogueOutput(const std::string& answers, bool paged) {
  std::istringstream in(cp(answers));
  std::ostringstream out, err;
  lobu::Console console{in, out, err, lobu::codecForCodeset("UTF-8")};
  console.paged = paged;
  EXPECT_EQ(lobu::runDialogue(console), lobu::EXIT_DONE) << err.str();
  return out.str();
}

TEST(LobuProgram, ScreenReportIsTheFileReport) {
  LobuRun r = runLobu(kControlYes + "1\n0\n2\nres.txt\n");
  EXPECT_EQ(r.status, 3);  // mode 2 asks for the input mode, where the answers end
  std::string file = cp866::toUtf8(slurp(r.dir / "res.txt"));
  EXPECT_EQ(occurrences(file, "ENTER"), 0);
  EXPECT_EQ(occurrences(file, "   N    Z1"), 1);
  std::string lf;
  for (char ch : file)
    if (ch != '\r') lf += ch;
  // standard output is no terminal: the screen shows the file's lines and nothing else
  std::string screen = after(r.out, " 1-да, 0 - на изменение исходных данных\n");
  auto cut = screen.find(" Повторить вывод");
  ASSERT_NE(cut, std::string::npos);
  EXPECT_EQ(screen.substr(0, cut), lf);
  // mode 2 goes on to the input mode, not to the end
  EXPECT_NE(after(r.out, " Введите имя файла для выходных данных\n").find(kInputMode), std::string::npos);
}

// On a terminal the report stops for ENTER after the input data and after every fourth
// variant, and the header comes again after each stop.
TEST(LobuProgram, PagedScreenReport) {
  const std::string answers = kControlYes + "1\n\n\n\n0\n5\n";
  std::string expected = dialogueOutput(answers, false);
  // the pause after the input data stands between the two empty lines around it
  const std::string title = std::string(21, ' ') + "РЕЗУЛЬТАТЫ РАСЧЕТА:";
  expected.insert(expected.find(title) - 1, kPause);
  for (const char* next : {"\n   5    35.", "\n   9    35."})
    expected.insert(expected.find(next) + 1, kPause + kHeader);
  EXPECT_EQ(dialogueOutput(answers, true), expected);
}

TEST(LobuProgram, KeyboardChecks) {
  // K -1.0 twice: one range message, the second value taken; DELK 0.51 refused, 0.5
  // taken; negative AKX and DELTA shown positive.
  LobuRun r = runLobu("0\n" + keyboard("Вариант", "-1.0\n-1.0", "0.51\n0.5", "370", "-0.7", "-25") + "0\n4\n");
  EXPECT_EQ(occurrences(r.out, " Введите параметр K в пределах\n от -1.20 до -6.00\n"), 1);
  EXPECT_EQ(occurrences(r.out, " Очень большое отклонение параметра K\n"), 1);
  EXPECT_EQ(occurrences(r.out, " параметра K: DELK\n"), 2);
  EXPECT_NE(r.out.find(" I     K      I  -1.000\n"), std::string::npos);
  EXPECT_NE(r.out.find(" I   DELK     I  0.500\n"), std::string::npos);
  EXPECT_NE(r.out.find(" I    AKX     I  0.700\n"), std::string::npos);
  EXPECT_NE(r.out.find(" I   DELTA    I   25.000\n"), std::string::npos);
  // 0 at the check: the input-mode question, never the control-example question again
  std::string rest = after(r.out, " 1-да, 0 - на изменение исходных данных\n");
  EXPECT_EQ(rest.substr(0, kInputMode.size()), kInputMode);
  EXPECT_EQ(occurrences(r.out, "Контрольный пример считаем"), 1);
  EXPECT_NE(r.status, 0);  // the answers ran out at the input mode
}

TEST(LobuProgram, StandardContourAndNonStandardRack) {
  // first a non-standard rack, then the same questions with the standard answer
  std::string own = "1\nСвой\n1\n5\n-1.93\n0.1\n100\n370\n0\n0.6\n30\n0\n1.4\n25, 0.8\n 0.3\n";
  LobuRun r = runLobu("0\n" + own + "0\n" + keyboard("Станд", "-1.93", "0.1") + "0\n");
  EXPECT_NE(r.out.find(" I    EMIN    I  1.400\n I ALFA,HA,CF I  25.000   0.800   0.300\n"), std::string::npos);
  EXPECT_NE(r.out.find(" I    EMIN    I  1.200\n I ALFA,HA,CF I  20.000   1.000   0.250\n"), std::string::npos);
}

TEST(LobuProgram, FreeFormAnswers) {
  // values anywhere on the line, text after them, a blank line before an answer, and a
  // wrong number asked again
  std::string a = "1\nИмя\n  1  ряд\n\n   5.0 мм\nK=-1.93\n-1.93,\n0.1\n100\n370\n0\n0.6\n30\n1\n0\n";
  LobuRun r = runLobu("0\n" + a);
  EXPECT_EQ(occurrences(r.out, " Ошибка в записи числа, повторите ввод\n"), 1);
  EXPECT_NE(r.out.find(" I     M      I   5.000\n"), std::string::npos);
  EXPECT_NE(r.out.find(" I     K      I  -1.930\n"), std::string::npos);
}

TEST(LobuProgram, NameAndFileNameAreCut) {
  std::string longName(45, 'x');
  std::string file = inputFile("Из файла", {{"DELTA", "-30"}});
  LobuRun r = runLobu("0\n" + keyboard(longName, "-1.93", "0.1") + "0\n0\ndata12345678_and_more\n0\n",
                  {{"data12345678", file}});
  EXPECT_NE(r.out.find(" I    NAME    I  " + std::string(40, 'x') + "\n"), std::string::npos);
  EXPECT_EQ(r.out.find(std::string(41, 'x')), std::string::npos);
  // the file was found under its first twelve characters; DELTA from a file keeps its
  // sign, AKX is made positive
  EXPECT_NE(r.out.find(" I    NAME    I  Из файла                                \n"), std::string::npos);
  EXPECT_NE(r.out.find(" I   DELTA    I  -30.000\n"), std::string::npos);
  EXPECT_NE(r.out.find(" I    AKX     I  0.600\n"), std::string::npos);
}

TEST(LobuProgram, InputFilesInBothCodePages) {
  std::string cpName = cp("Вариант 866");
  LobuRun r = runLobu("0\n0\na.dat\n0\n0\nb.dat\n0\n",
                  {{"a.dat", inputFile(cpName, {}, "\r\n")},
                   {"b.dat", inputFile("Вариант UTF-8", {{"M", "4"}, {"K", "-2"}, {"DF2MAX", "300"}})}});
  EXPECT_NE(r.out.find(" I    NAME    I  Вариант 866                             \n"), std::string::npos);
  EXPECT_NE(r.out.find(" I    NAME    I  Вариант UTF-8                           \n"), std::string::npos);
  EXPECT_NE(r.out.find(" I     M      I   4.000\n"), std::string::npos);
}

TEST(LobuProgram, BrokenInputFiles) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> files;
    std::string message;
  } cases[] = {
      {"missing", {}, " Не удается открыть файл с исходными данными in.dat\n"},
      {"ends early", {{"in.dat", "Имя\n1\n5\n-1.93\n0.1\n"}},
       " Файл in.dat, строка 6: файл кончился, а нужны еще данные\n"},
      {"no number", {{"in.dat", inputFile("Имя", {{"M", "пять"}})}},
       " Файл in.dat, строка 3: не удается прочитать число\n"},
      {"blank line", {{"in.dat", inputFile("Имя", {{"K", ""}})}},
       " Файл in.dat, строка 4: не удается прочитать число\n"},
      {"two of three", {{"in.dat", "Имя\n1\n5\n-1.93\n0.1\n100\n370\n0\n0.6\n30\n1.2\n20 1\n"}},
       " Файл in.dat, строка 12: не удается прочитать три числа ALFA, HA, CF\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LobuRun r = runLobu("0\n0\nin.dat\n", c.files);
    EXPECT_NE(r.out.find(c.message + kInputMode), std::string::npos) << r.out;
    EXPECT_NE(r.status, 0);
  }
}

TEST(LobuProgram, UndefinedFormulasAreRefused) {
  struct Case {
    const char* what;
    std::string answers;
    std::map<std::string, std::string> files;
    std::string message;
  } cases[] = {
      {"M = 0 from a file", "0\n0\nin.dat\n", {{"in.dat", inputFile("Имя", {{"M", "0"}})}},
       " Модуль зацепления M равен нулю: расчет невозможен.\n"},
      {"K = 0 from the keyboard", "0\n" + keyboard("Имя", "0\n0", "0.1"), {},
       " Параметр планетарного ряда K равен нулю: расчет невозможен.\n"},
      {"ALFA = 0", "0\n1\nИмя\n1\n5\n-1.93\n0.1\n100\n370\n0\n0.6\n30\n0\n1.2\n0 1 0.25\n", {},
       " Угол профиля ALFA должен быть больше 0 и меньше 90 град:\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LobuRun r = runLobu(c.answers, c.files);
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    EXPECT_NE(after(r.out, c.message).find(kInputMode), std::string::npos);
    EXPECT_EQ(r.out.find("Проверьте"), std::string::npos);
  }
}

TEST(LobuProgram, FailedSearchAndTheMenu) {
  // diagnosis 1 with the band in its order, then the menu: modes 1 and 2 write no file
  LobuRun r = runLobu("0\n0\nin.dat\n1\n2\n", {{"in.dat", inputFile("Имя", {{"DF2MAX", "2"}})}});
  EXPECT_NE(r.out.find(" вариантов сочетания чисел зубьев не найдено!!!\n"), std::string::npos);
  EXPECT_NE(r.out.find(" Параметр K должен быть в пределах: -2.03< k < -1.83\n"), std::string::npos);
  EXPECT_EQ(r.out.find("Введите имя файла для выходных"), std::string::npos);
  EXPECT_NE(after(r.out, kMenu).find(kInputMode), std::string::npos);
  // answers outside 1..5 give the menu again
  r = runLobu("0\n0\nin.dat\n1\n9\n5\n", {{"in.dat", inputFile("Имя", {{"DF2MAX", "100"}})}});
  EXPECT_NE(r.out.find(" Число зубьев сателлита больше ZMIN = 9\n"), std::string::npos);
  EXPECT_EQ(occurrences(r.out, kMenu), 2);
  EXPECT_EQ(r.status, 0);
}

TEST(LobuProgram, FourVariantsPauseAfterTheLast) {
  // typed file names stay in the current directory: the test's own is a scratch one
  test_support::ScratchDirectory dir("lobu_four");
  spit(dir.path() / "in.dat", inputFile("Имя", {{"DELK", "0.5"}, {"DF1MIN", "0"}, {"DF2MAX", "180"}}));
  const fs::path before = fs::current_path();
  fs::current_path(dir.path());
  const std::string out = dialogueOutput("0\n0\nin.dat\n1\n\n\n0\n5\n", true);
  fs::current_path(before);
  std::string tail = after(out, "   4 ");
  ASSERT_FALSE(tail.empty()) << out;
  auto pause = tail.find(kPause);
  auto repeat = tail.find(" Повторить вывод на дисплей ? (1-да, 0-нет)\n\n");
  ASSERT_NE(pause, std::string::npos);
  ASSERT_NE(repeat, std::string::npos);
  EXPECT_LT(pause, repeat);
  EXPECT_NE(tail.find("        E14     LAM     E42     ALW14    AW       ALW2      (%)\n\n", pause), std::string::npos);
  EXPECT_EQ(tail.find("   5 "), std::string::npos);
}

TEST(LobuProgram, MenuRepeatsAndChangesSizes) {
  // answer 7 shows the report again with K negative; mode 3 asks only the sizes while
  // the last search stored variants
  LobuRun r = runLobu(kControlYes + "1\n\n\n\n0\n7\n\n\n\n0\n3\n100\n360\n0\n0\n5\n");
  EXPECT_EQ(occurrences(r.out, "   M= 5.000 мм  K=-1.930  DELK=0.100\n"), 2);
  // after the three sizes the check table follows at once
  std::string sizes = afterLast(r.out, kMenu);
  EXPECT_EQ(sizes.find(" Введите минимальный диаметр окружности впадин \n"), 0u);
  EXPECT_LT(sizes.find(" Проверьте исходные данные:"), sizes.find(" Введите отношение коэффициентов"));
  EXPECT_NE(r.out.find(" I   DF2MAX   I   360.000\n"), std::string::npos);
}

TEST(LobuProgram, OutputFileThatCannotBeCreated) {
  LobuRun r = runLobu(kControlYes + "1\n\n\n\n0\n1\nnodir/r.txt\n1\nok.txt\n");
  EXPECT_NE(r.out.find(" Не удается создать файл nodir/r.txt: результаты в файл не записаны\n" +
                       std::string("\n      Выберите дальнейший режим работы :\n")),
            std::string::npos);
  EXPECT_TRUE(fs::exists(r.dir / "ok.txt"));
  EXPECT_EQ(r.status, 0);
}

// A typed file name never leaves the current directory.
TEST(LobuProgram, FileNamesStayInTheCurrentDirectory) {
  const fs::path escaped = fs::temp_directory_path() / "up.txt";  // where ../up.txt would land
  const bool existedBefore = fs::exists(escaped);
  LobuRun r = runLobu(kControlYes + "1\n\n\n\n0\n1\n../up.txt\n1\n.hidden\n1\nok.txt\n");
  EXPECT_NE(r.out.find(" Не удается создать файл ../up.txt: результаты в файл не записаны\n"),
            std::string::npos);
  EXPECT_NE(r.out.find(" Не удается создать файл .hidden: результаты в файл не записаны\n"),
            std::string::npos);
  if (!existedBefore) {
    EXPECT_FALSE(fs::exists(escaped));
  }
  EXPECT_FALSE(fs::exists(r.dir / ".hidden"));
  EXPECT_TRUE(fs::exists(r.dir / "ok.txt"));

  // A character code page 866 lacks would be taken as '?', naming another file.
  LobuRun euro = runLobu(kControlYes + "1\n\n\n\n0\n1\nцена€.txt\n1\nок.txt\n");
  EXPECT_NE(euro.out.find(" Не удается создать файл цена?.txt: результаты в файл не записаны\n"), std::string::npos);
  for (const auto& e : fs::directory_iterator(euro.dir))
    EXPECT_EQ(e.path().filename().string().find("цена"), std::string::npos) << e.path();
  EXPECT_TRUE(fs::exists(euro.dir / "ок.txt"));
}

// A result file is replaced whole or not at all: on a full disk the old file stays as it
// was, nothing is left half-written beside it, and the run says so and ends non-zero.
TEST(LobuProgram, ResultFileThatCannotBeWrittenKeepsTheOldOne) {
  const std::string old = "results of last week\r\n";
  LobuRun r = runLobu(kControlYes + "1\n\n\n\n0\n1\nres.txt\n", {{"res.txt", old}}, "C.UTF-8", 2);
  EXPECT_EQ(r.status, 4) << r.err;
  EXPECT_NE(r.out.find(" Ошибка записи в файл res.txt: результаты не записаны, прежний файл сохранен\n"),
            std::string::npos);
  EXPECT_EQ(r.out.substr(r.out.size() - kEnd.size()), kEnd);
  EXPECT_EQ(slurp(r.dir / "res.txt"), old);
  for (const auto& e : fs::directory_iterator(r.dir))
    EXPECT_EQ(e.path().filename().string().find(".res.txt"), std::string::npos) << e.path();

  // With room enough the file is replaced and keeps its permissions.
  const fs::perms mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  LobuRun again = runLobu(kControlYes + "1\n\n\n\n0\n1\nres.txt\n", {{"res.txt", old}}, "C.UTF-8", 0,
                          [mode](const fs::path& dir) { fs::permissions(dir / "res.txt", mode); });
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(slurp(again.dir / "res.txt"), slurp(fs::path(LOBU_FIXTURES) / "control.txt"));
  EXPECT_EQ(fs::status(again.dir / "res.txt").permissions(), mode);
}

// Only regular files are read or replaced: a directory, a link or a pipe under a typed
// name is refused (a pipe would otherwise wait for a writer for ever).
TEST(LobuProgram, NamesOfOtherKindsOfFileAreRefused) {
  auto others = [](const fs::path& dir) {
    fs::create_directory(dir / "sub");
    fs::create_symlink("/dev/null", dir / "link");
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  };
  const std::string answers = "0\n0\nsub\n0\nlink\n0\npipe\n" + keyboard("Имя", "-1.93", "0.1") +
                              "1\n\n\n\n0\n1\nsub\n1\nlink\n5\n";
  LobuRun r = runLobu(answers, {}, "C.UTF-8", 0, others);
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char* name : {"sub", "link", "pipe"})
    EXPECT_NE(r.out.find(" Файл " + std::string(name) + " не является обычным файлом: данные не прочитаны\n"),
              std::string::npos)
        << name;
  for (const char* name : {"sub", "link"})
    EXPECT_NE(r.out.find(" Файл " + std::string(name) + " не является обычным файлом: результаты в файл не записаны\n"),
              std::string::npos)
        << name;
  EXPECT_TRUE(fs::is_directory(r.dir / "sub"));
  EXPECT_TRUE(fs::is_symlink(r.dir / "link"));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST(LobuProgram, AnswerLinesHaveABound) {
  LobuRun r = runLobu(std::string(5000, '1') + "\n");
  EXPECT_EQ(r.status, 5);
  EXPECT_NE(r.err.find(" Строка ответа длиннее 1024 байт: программа LOBU прервана."), std::string::npos);
  // A name of 40 Cyrillic letters is far inside it.
  std::string name;
  for (int i = 0; i < 40; ++i) name += "Ж";
  LobuRun fine = runLobu("0\n1\n" + name + "\n");
  EXPECT_EQ(fine.status, 3);

  LobuRun file = runLobu("0\n0\nlong.dat\n", {{"long.dat", std::string(3000, 'x') + "\n"}});
  EXPECT_NE(file.out.find(" Файл long.dat, строка 1: строка длиннее 1024 байт\n"), std::string::npos);
}

// A search that runs long says on the console's error stream that it is running, and
// clears that line at the end (here with no delay, so that any search shows it).
TEST(LobuProgram, LongSearchShowsProgress) {
  std::istringstream in(cp("0\n" + keyboard("Имя", "-1.93", "0.1", "370", "0.6", "1000000") + "1\n5\n"));
  std::ostringstream out, err;
  lobu::Console console{in, out, err, lobu::codecForCodeset("UTF-8")};
  console.showProgress = true;
  console.progressDelayMs = 0;
  EXPECT_EQ(lobu::runDialogue(console), lobu::EXIT_DONE);
  const std::string e = err.str();
  // first what makes it long, then the progress line
  EXPECT_EQ(e.find(" Поиск долгий: эпицикл до 71 зубьев (DF2MAX / M), время растет как куб этого числа.\n"
                   "\r Идет поиск вариантов: 0 %  \r"),
            0u)
      << e;
  EXPECT_EQ(e.substr(e.size() - 42), "\r" + std::string(40, ' ') + "\r");
  EXPECT_NE(out.str().find("вариантов сочетания чисел зубьев не найдено"), std::string::npos);
}

TEST(LobuProgram, EndOfInputEndsTheRun) {
  for (const std::string& answers : {std::string(), std::string("1\n"), kControlYes + "1\n\n\n\n0\n",
                                     std::string("0\n1\nИмя\n1\n5\n")}) {
    LobuRun r = runLobu(answers);
    EXPECT_EQ(r.status, 3) << answers;
    EXPECT_NE(r.err.find("программа LOBU прервана"), std::string::npos);
  }
}

TEST(LobuProgram, HelpAndUnknownArguments) {
  test_support::ScratchDirectory dir("lobu_args");
  const std::string exe = std::string("'") + LOBU_EXE + "'";
  const std::string out = (dir.path() / "out").string(), err = (dir.path() / "err").string();
  int rc = std::system((exe + " --help > " + out + " 2> " + err + " < /dev/null").c_str());
  EXPECT_EQ(WEXITSTATUS(rc), 0);
  EXPECT_EQ(slurp(out).rfind("usage: lobu", 0), 0u);
  EXPECT_NE(slurp(out).find("exit status:"), std::string::npos);
  rc = std::system((exe + " --bogus > " + out + " 2> " + err + " < /dev/null").c_str());
  EXPECT_EQ(WEXITSTATUS(rc), 2);
  EXPECT_EQ(slurp(err).rfind("lobu: unknown argument '--bogus'", 0), 0u);
  EXPECT_EQ(slurp(out), "") << "no dialogue starts";
}

TEST(LobuProgram, PlainCLocaleStillSpeaksUtf8) {
  LobuRun r = runLobu("5\n", {}, "C");
  EXPECT_NE(r.out.find(" Контрольный пример считаем ? (1-да, 0-нет)\n"), std::string::npos);
}

}  // namespace
