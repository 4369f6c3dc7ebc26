// The dialogue of lobu, one state after another: input mode, entry, check, search,
// report, work-mode menu. Answers are read line by line; numbers are free-form (the
// first values on the line, blanks or commas between them, anything after them ignored).
// When the answers run out the run stops with a short message instead of asking again.
#include "lobu/dialogue.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <span>
#include <sstream>
#include <vector>

#include "common/cp866.h"
#include "common/numfmt.h"
#include "lobu/report.h"
#include "lobu/result_file.h"

namespace lobu {

using namespace cp866::literals;

namespace {

std::string s(std::string_view v) { return std::string(v); }

void say(Console& c, std::string_view line) { writeLine(c, line); }

void sayAll(Console& c, const Lines& lines) {
  for (const auto& l : lines) say(c, l);
}

void sayBadNumber(Console& c) { say(c, " Ошибка в записи числа, повторите ввод"_cp); }

// Free-form reals into the slots; a line that runs out before the slots do is followed
// by the next line, as list-directed input always did. False at the end of the input.
bool askReals(Console& c, std::span<float> slots) {
  const std::vector<float> saved(slots.begin(), slots.end());
  std::size_t filled = 0;
  for (;;) {
    auto line = readLine(c);
    if (!line) return false;
    numfmt::FreeScan r = numfmt::scanFreeReals(*line, slots, filled);
    if (r.bad) {
      std::copy(saved.begin(), saved.end(), slots.begin());
      filled = 0;
      sayBadNumber(c);
      continue;
    }
    filled = r.filled;
    if (r.slash || filled == slots.size()) return true;
  }
}

std::optional<float> askReal(Console& c, float current) {
  float v = current;
  if (!askReals(c, std::span<float>(&v, 1))) return std::nullopt;
  return v;
}

// A whole number within [lo, hi]; an empty place (",") keeps `current`. A line with
// nothing on it is passed over: the answer is on the next one.
std::optional<long long> askInt(Console& c, long long current, long long lo, long long hi) {
  for (;;) {
    auto line = readLine(c);
    if (!line) return std::nullopt;
    long long v = current;
    numfmt::FreeScan r = numfmt::scanFreeInts(*line, std::span<long long>(&v, 1));
    if (r.filled == 0 && !r.bad && !r.slash) continue;
    if (r.bad || v < lo || v > hi) {
      sayBadNumber(c);
      continue;
    }
    return v;
  }
}

// Yes/no and menu answers take any integer.
std::optional<long long> askAnyInt(Console& c) {
  return askInt(c, 0, std::numeric_limits<long long>::min(), std::numeric_limits<long long>::max());
}

// The first `width` characters of the answer, blank-padded.
std::optional<std::string> askText(Console& c, int width) {
  auto line = readLine(c);
  if (!line) return std::nullopt;
  return fixedWidth(*line, width);
}

// A typed file name without the blanks around it (a DOS name never held any).
std::string trimmed(const std::string& name12) {
  std::string n = name12;
  while (!n.empty() && n.back() == ' ') n.pop_back();
  std::size_t lead = n.find_first_not_of(' ');
  return lead == std::string::npos ? std::string() : n.substr(lead);
}

// The 12 typed characters as a file name of this system, in the file system's UTF-8; empty
// when they are no plain name. A typed name stays in the current directory: no path
// separators, and nothing starting with '.', so ".." and hidden files are out of reach.
// The wildcards '?' and '*' were never part of a file name; a '?' also stands for a typed
// character that code page 866 lacks, and taking it would name another file. Control
// characters are no part of a name either.
std::string pathOf(const std::string& name12) {
  const std::string name = trimmed(name12);
  if (name.empty() || name[0] == '.' || name.find_first_of("/\\?*") != std::string::npos) return {};
  for (char ch : name)
    if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) return {};
  return cp866::toUtf8(name);
}

bool pauseForEnter(Console& c) {
  say(c, " Для продолжения вывода нажмите ENTER"_cp);
  return askText(c, 2).has_value();
}

enum class Step { InputMode, KeyboardFromSizes, Check, Search, Results, Menu, Finish, InputEnded };

// ---- file input ----

enum class FileRead { Ok, Failed };

// The NAME line of an input file: code page 866 as written by the program's own tools,
// or UTF-8 as an editor of this system writes it.
std::string nameFromFileLine(const std::string& line) {
  bool high = false;
  for (char ch : line)
    if (static_cast<unsigned char>(ch) >= 0x80) high = true;
  if (high)
    if (auto converted = cp866::fromUtf8(line)) return fixedWidth(*converted, NAME_WIDTH);
  return fixedWidth(line, NAME_WIDTH);
}

// The bytes of a typed input file, of which lobu needs twelve lines at most; nullopt and
// the reason when the name is no regular file of the current directory. The file is
// opened without following a link and without waiting on a pipe.
struct InputFileBytes {
  std::optional<std::string> bytes;
  bool notRegular = false;
};

InputFileBytes readInputFile(const std::string& path) {
  InputFileBytes r;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    r.notRegular = errno == ELOOP;
    return r;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    r.notRegular = true;
    ::close(fd);
    return r;
  }
  constexpr std::size_t enough = 12 * (MAX_ANSWER_BYTES + 2);
  std::string bytes(enough, '\0');
  std::size_t got = 0;
  while (got < enough) {
    const ssize_t n = ::read(fd, bytes.data() + got, enough - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return r;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  bytes.resize(got);
  r.bytes = std::move(bytes);
  return r;
}

FileRead readDataFile(Console& c, LobuState& st, const std::string& name12) {
  const std::string shown = trimmed(name12);
  const std::string path = pathOf(name12);
  InputFileBytes file;
  if (!path.empty()) file = readInputFile(path);
  if (file.notRegular) {
    say(c, s(" Файл "_cp) + shown + s(" не является обычным файлом: данные не прочитаны"_cp));
    return FileRead::Failed;
  }
  if (!file.bytes) {
    say(c, s(" Не удается открыть файл с исходными данными "_cp) + shown);
    return FileRead::Failed;
  }
  std::istringstream f(*file.bytes);
  std::vector<std::string> lines;
  bool tooLong = false;
  while (lines.size() < 12) {
    auto line = readBoundedLine(f, MAX_ANSWER_BYTES, tooLong);
    if (!line) break;
    lines.push_back(*line);
  }

  DesignData d = st.data;
  auto fail = [&](int lineNo, std::string_view what) {
    say(c, s(" Файл "_cp) + shown + s(", строка "_cp) + std::to_string(lineNo) + ": " + s(what));
    return FileRead::Failed;
  };
  if (tooLong) return fail(static_cast<int>(lines.size()) + 1, "строка длиннее 1024 байт"_cp);
  if (lines.size() < 12) {
    return fail(static_cast<int>(lines.size()) + 1, "файл кончился, а нужны еще данные"_cp);
  }
  d.NAME = nameFromFileLine(lines[0]);
  {
    long long v = d.NRAD;
    numfmt::FreeScan r = numfmt::scanFreeInts(lines[1], std::span<long long>(&v, 1));
    if (r.bad || !(r.slash || r.filled == 1) || v < -32768 || v > 32767)
      return fail(2, "не удается прочитать целое число"_cp);
    d.NRAD = static_cast<std::int16_t>(v);
  }
  float* reals[] = {&d.M, &d.K, &d.DELK, &d.DF1MIN, &d.DF2MAX, &d.DF4MIN, &d.AKX, &d.DELTA, &d.EMIN};
  for (int i = 0; i < 9; ++i) {
    numfmt::FreeScan r = numfmt::scanFreeReals(lines[static_cast<std::size_t>(i) + 2], std::span<float>(reals[i], 1));
    if (r.bad || !(r.slash || r.filled == 1)) return fail(i + 3, "не удается прочитать число"_cp);
  }
  {
    std::array<float, 3> rack{d.ALFA, d.HA, d.CF};
    numfmt::FreeScan r = numfmt::scanFreeReals(lines[11], rack);
    if (r.bad || !(r.slash || r.filled == 3)) return fail(12, "не удается прочитать три числа ALFA, HA, CF"_cp);
    d.ALFA = rack[0];
    d.HA = rack[1];
    d.CF = rack[2];
  }
  d.AKX = std::fabs(d.AKX);
  st.data = d;
  st.sizesChangeFlag = false;
  return FileRead::Ok;
}

// ---- keyboard input ----

// False when the input ended.
bool readDataFromKeyboard(Console& c, LobuState& st, bool fromSizes) {
  DesignData& d = st.data;
  if (!fromSizes) {
    say(c, " Введите название варианта расчета"_cp);
    auto name = askText(c, NAME_WIDTH);
    if (!name) return false;
    d.NAME = *name;

    say(c, " Введите номер ряда:"_cp);
    auto nrad = askInt(c, d.NRAD, -32768, 32767);
    if (!nrad) return false;
    d.NRAD = static_cast<std::int16_t>(*nrad);
    st.sizesChangeFlag = false;

    say(c, " Введите модуль зацепления  M"_cp);
    auto m = askReal(c, d.M);
    if (!m) return false;
    d.M = *m;

    say(c, " Введите параметр планетарного ряда  K"_cp);
    auto k = askReal(c, d.K);
    if (!k) return false;
    d.K = *k;
    if (d.K > -K_ABS_MIN || d.K < -K_ABS_MAX) {
      say(c, " Введите параметр K в пределах"_cp);
      say(c, s(" от -"_cp) + numfmt::formatFixed(K_ABS_MIN, 4, 2) + s(" до -"_cp) + numfmt::formatFixed(K_ABS_MAX, 4, 2));
      k = askReal(c, d.K);
      if (!k) return false;
      d.K = *k;
    }

    for (;;) {
      say(c, " Введите допустимое абсалютное отклонение "_cp);
      say(c, " параметра K: DELK"_cp);
      auto delk = askReal(c, d.DELK);
      if (!delk) return false;
      d.DELK = *delk;
      if (!(d.DELK > DELK_MAX)) break;
      say(c, " Очень большое отклонение параметра K"_cp);
    }
  }

  say(c, " Введите минимальный диаметр окружности впадин "_cp);
  say(c, " зубьев солнечной шестерни (в мм)  DF1MIN"_cp);
  auto v = askReal(c, d.DF1MIN);
  if (!v) return false;
  d.DF1MIN = *v;

  say(c, " Введите максимальный радиальный габарит (в мм)  DF2MAX"_cp);
  v = askReal(c, d.DF2MAX);
  if (!v) return false;
  d.DF2MAX = *v;

  say(c, " Введите минимальный диаметр окружности впадин "_cp);
  say(c, " зубьев сателлита (в мм)  DF4MIN"_cp);
  v = askReal(c, d.DF4MIN);
  if (!v) return false;
  d.DF4MIN = *v;
  if (st.sizesChangeFlag) return true;

  say(c, " Введите отношение коэффициентов смещения "_cp);
  say(c, " исходного контура сателлита и солнечной шестерни AKX"_cp);
  v = askReal(c, d.AKX);
  if (!v) return false;
  d.AKX = std::fabs(*v);

  say(c, " Введите минимальное расстояние между "_cp);
  say(c, " венцами зубьев сателлмтов (в мм)  DELTA"_cp);
  v = askReal(c, d.DELTA);
  if (!v) return false;
  d.DELTA = std::fabs(*v);

  d.EMIN = 1.2f;
  d.ALFA = 20.0f;
  d.HA = 1.0f;
  d.CF = 0.25f;
  say(c, " Если исходный контур стандартный и "_cp);
  say(c, " минимально допустимый к-т перекрытия EMIN=1.2,"_cp);
  say(c, " то введите 1, если нет, то - 0"_cp);
  auto standard = askAnyInt(c);
  if (!standard) return false;
  if (*standard == 1) return true;

  say(c, " Введите минимальное значение коэффициента "_cp);
  say(c, " перекрытия для зубчатых колес внешнего зацепления  "_cp);
  say(c, " EMIN"_cp);
  v = askReal(c, d.EMIN);
  if (!v) return false;
  d.EMIN = *v;

  say(c, " ВВЕДИТЕ :"_cp);
  say(c, " угол профиля исходного контура  ALFA (в град);"_cp);
  say(c, " коэффициент высоты зуба  НА"_cp);
  say(c, " радиального зазора  CF"_cp);
  say(c, "   (в одну строку)"_cp);
  std::array<float, 3> rack{d.ALFA, d.HA, d.CF};
  if (!askReals(c, rack)) return false;
  d.ALFA = rack[0];
  d.HA = rack[1];
  d.CF = rack[2];
  return true;
}

// After an entry: a data set the search cannot take goes back to the input mode.
Step afterEntry(Console& c, const LobuState& st) {
  Lines obstacles = searchObstacles(st.data);
  if (obstacles.empty()) return Step::Check;
  say(c, "");
  sayAll(c, obstacles);
  say(c, " Исправьте исходные данные."_cp);
  return Step::InputMode;
}

Step chooseInputMode(Console& c, LobuState& st) {
  say(c, " Задайте режим ввода:"_cp);
  say(c, " 1 - ввод с дисплея"_cp);
  say(c, " 0 - ввод из файла"_cp);
  say(c, "");
  say(c, "");
  auto mode = askAnyInt(c);
  if (!mode) return Step::InputEnded;
  if (*mode == 0) {
    say(c, " Введите имя файла с исходными данными"_cp);
    auto name = askText(c, FILE_NAME_WIDTH);
    if (!name) return Step::InputEnded;
    if (readDataFile(c, st, *name) != FileRead::Ok) return Step::InputMode;
    return afterEntry(c, st);
  }
  if (!readDataFromKeyboard(c, st, false)) return Step::InputEnded;
  return afterEntry(c, st);
}

// ---- check, report, menu ----

std::optional<bool> confirmData(Console& c, const DesignData& d) {
  sayAll(c, checkTable(d));
  auto a = askAnyInt(c);
  if (!a) return std::nullopt;
  return *a != 0;
}

// The report on the screen, with a pause after the input data and after every fourth
// variant when the screen is paged. False when the input ended at a pause.
bool writeReportToScreen(Console& c, const LobuState& st) {
  sayAll(c, reportDataPart(st.data));
  if (c.paged && !pauseForEnter(c)) return false;
  sayAll(c, reportResultsTitle());
  sayAll(c, reportTableHeader());
  const VariantTable& t = st.last.table;
  for (int i = 1; i <= t.count; ++i) {
    sayAll(c, reportVariant(t.variants[i]));
    if (c.paged && i % 4 == 0) {
      if (!pauseForEnter(c)) return false;
      sayAll(c, reportTableHeader());
    }
  }
  return true;
}

enum class FileWrite { Written, Refused, Failed };

// The report into the named file, code page 866 with CR LF line ends, through a temporary
// beside it (saveResultFile). A name that is no plain name, or that names anything but a
// regular file, is refused (Refused: the menu comes again); a failed write keeps the old
// file (Failed).
FileWrite writeReportToFile(Console& c, const LobuState& st, const std::string& name12) {
  const std::string shown = trimmed(name12);
  const std::string path = pathOf(name12);
  struct stat old {};
  const bool exists = !path.empty() && ::lstat(path.c_str(), &old) == 0;
  const SaveOutcome saved =
      path.empty() ? SaveOutcome::CannotCreate : saveResultFile(path, resultFileBytes(reportForFile(st.data, st.last.table)));
  switch (saved) {
    case SaveOutcome::Written:
      return FileWrite::Written;
    case SaveOutcome::NotRegular:
      say(c, s(" Файл "_cp) + shown + s(" не является обычным файлом: результаты в файл не записаны"_cp));
      return FileWrite::Refused;
    case SaveOutcome::CannotCreate:
      say(c, s(" Не удается создать файл "_cp) + shown + s(": результаты в файл не записаны"_cp));
      return FileWrite::Refused;
    case SaveOutcome::Failed:
      break;
  }
  say(c, s(" Ошибка записи в файл "_cp) + shown +
             s(exists ? ": результаты не записаны, прежний файл сохранен"_cp : ": результаты не записаны"_cp));
  return FileWrite::Failed;
}

Step showResults(Console& c, const LobuState& st) {
  for (;;) {
    if (!writeReportToScreen(c, st)) return Step::InputEnded;
    say(c, " Повторить вывод на дисплей ? (1-да, 0-нет)"_cp);
    say(c, "");
    auto a = askAnyInt(c);
    if (!a) return Step::InputEnded;
    if (*a != 1) return Step::Menu;
  }
}

Step chooseWorkMode(Console& c, LobuState& st) {
  say(c, "");
  say(c, "      Выберите дальнейший режим работы :"_cp);
  say(c, " 1 - вывод в файл результатов расчета и окончание работы"_cp);
  say(c, " 2 - вывод в файл результатов расчета и переход "_cp);
  say(c, "     к вводу данных"_cp);
  say(c, " 3 - изменение размеров конструкции"_cp);
  say(c, " 4 - ввод новых данных"_cp);
  say(c, " 5 - окончание работы"_cp);
  say(c, "   Режим работы ?"_cp);
  auto mode = askAnyInt(c);
  if (!mode) return Step::InputEnded;
  const bool stored = st.last.table.stored;
  switch (*mode) {
    case 1:
    case 2: {
      if (stored) {
        say(c, " Введите имя файла для выходных данных"_cp);
        auto name = askText(c, FILE_NAME_WIDTH);
        if (!name) return Step::InputEnded;
        switch (writeReportToFile(c, st, *name)) {
          case FileWrite::Written:
            break;
          case FileWrite::Refused:  // nothing is lost: the menu comes again, another name can be given
            return Step::Menu;
          case FileWrite::Failed:  // the work goes on as the mode says, and the run ends non-zero
            st.resultFileFailed = true;
            break;
        }
      }
      return *mode == 1 ? Step::Finish : Step::InputMode;
    }
    case 3:
      return Step::KeyboardFromSizes;
    case 4:
      return Step::InputMode;
    case 5:
      return Step::Finish;
    default:
      return stored ? Step::Results : Step::Menu;
  }
}

}  // namespace

SearchOutcome searchWithProgress(Console& c, DesignData& data, bool& sizesChangeFlag) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  Clock::time_point next = start + std::chrono::milliseconds(c.progressDelayMs);
  bool shown = false;
  SearchOptions options;
  if (c.showProgress)
    options.progress = [&](int done, int total) {
      const Clock::time_point now = Clock::now();
      if (now < next || total <= 0) return;
      next = now + std::chrono::milliseconds(250);
      if (!shown) writeError(c, longSearchNote(data));
      shown = true;
      writeProgress(c, s(" Идет поиск вариантов: "_cp) + std::to_string(100 * done / total) + " %");
    };
  SearchOutcome out = searchToothNumbers(data, sizesChangeFlag, options);
  if (shown) writeProgress(c, "");
  return out;
}

namespace {

constexpr std::string_view kOutputLost = " Не удается писать на стандартный вывод: программа LOBU прервана."_cp;

constexpr std::string_view kHelp[] = {
    "      Программа LOBU предназначена для определения вари-"_cp,
    " антов сочетания чисел зубьев колес,  составляющих  про-"_cp,
    " стой трехзвенный планетарный механизм, при заданных га-"_cp,
    " баритных и конструктивных ограничениях."_cp,
    "      Ввод данных осуществляется с клавиатуры в диалого-"_cp,
    " вом режиме или из заранее созданного файла. Подготовка "_cp,
    " исходных данных  описана в файле  opislobu и методичес-"_cp,
    " ких указаниях."_cp,
    "      Вывод данных производится на дисплей и по  желанию"_cp,
    " в файл."_cp,
    "      Работу  программы  и  структуру  файла с выходными"_cp,
    " данными можно посмотреть при расчете  контрольного при-"_cp,
    " мера."_cp,
};

}  // namespace

int runDialogue(Console& c) {
  LobuState st;
  say(c, "");
  say(c, "");
  say(c, "");
  // The first help line has one more blank in front of its stored text.
  std::string text(1, ' ');
  for (std::string_view line : kHelp) {
    text.append(line);
    say(c, text);
    text.clear();
  }
  st.data = controlExample();

  say(c, "");
  say(c, "");
  say(c, "");
  say(c, " Контрольный пример считаем ? (1-да, 0-нет)"_cp);
  Step step = Step::InputMode;
  if (auto a = askAnyInt(c); !a) {
    step = Step::InputEnded;
  } else if (*a != 0) {
    st.data.NAME = fixedWidth(s("   Контрольный пример"_cp), NAME_WIDTH);
    st.sizesChangeFlag = false;
    step = Step::Check;
  }

  for (;;) {
    if (!outputWritten(c)) {
      writeError(c, kOutputLost);
      return EXIT_OUTPUT_FAILED;
    }
    switch (step) {
      case Step::InputMode:
        step = chooseInputMode(c, st);
        break;
      case Step::KeyboardFromSizes:
        step = readDataFromKeyboard(c, st, true) ? afterEntry(c, st) : Step::InputEnded;
        break;
      case Step::Check: {
        auto ok = confirmData(c, st.data);
        step = !ok ? Step::InputEnded : *ok ? Step::Search : Step::InputMode;
        break;
      }
      case Step::Search:
        st.last = searchWithProgress(c, st.data, st.sizesChangeFlag);
        if (st.last.table.stored) {
          step = Step::Results;
        } else {
          sayAll(c, reportNoVariants(st.last.diagnosis, st.data, st.last.bounds));
          step = Step::Menu;
        }
        break;
      case Step::Results:
        step = showResults(c, st);
        break;
      case Step::Menu:
        step = chooseWorkMode(c, st);
        break;
      case Step::Finish:
        say(c, " Программа LOBU работу закончила."_cp);
        say(c, "       ДО ВСТРЕЧИ !"_cp);
        if (!outputWritten(c)) {
          writeError(c, kOutputLost);
          return EXIT_OUTPUT_FAILED;
        }
        return st.resultFileFailed ? EXIT_RESULT_FILE_FAILED : EXIT_DONE;
      case Step::InputEnded:
        if (c.lineTooLong) {
          writeError(c, " Строка ответа длиннее 1024 байт: программа LOBU прервана."_cp);
          return EXIT_LINE_TOO_LONG;
        }
        writeError(c, " Ввод закончился раньше, чем работа была завершена: программа LOBU прервана."_cp);
        return EXIT_INPUT_ENDED;
    }
  }
}

}  // namespace lobu
