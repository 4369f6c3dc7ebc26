// The result report, built line by line into its extended-memory block.
//
// Every line is made in one 80-character buffer from its table template and stored at
// once. The numbers, the whole speed and torque solutions, the labels and the
// expression texts come from AnalysisResults and its records, the recommended parking
// mode too.
//
// A mode whose ratio is undefined has no speed or torque solution; its speed and torque
// cells stay blank. A report that would need more lines than the block holds keeps its
// first lines and says, on its last line, that it was cut.
#include "analysis/result_report.h"

#include <array>

#include "common/cp866.h"
#include "common/numfmt.h"
#include "common/printable.h"
#include "common/value_format.h"
#include "platform/platform.h"

using namespace cp866::literals;

namespace analysis {

namespace {

// The box templates hold one byte per character, so a character's position in the literal is its
// report column. In the main table the ratio cell is columns 5 to 12, the step 14 to 20, the
// efficiency 22 to 27, the engaged elements 29 to 39 and the torques 41 to 77. The section
// functions write to these numbers directly, so moving a border here means changing their columns
// too.
constexpr std::string_view MAIN_TOP = "┌──┬────────┬───────┬──────┬───────────┬─────────────────────────────────────┐"_cp;
constexpr std::string_view MAIN_H1 = "│  │Пеpедат.│  Раз- │      │ Включенные│                                     │"_cp;
constexpr std::string_view MAIN_H2 = "│ N│отношен.│ бивка │ К П Д│ тоpмоза и │       Mоменты опоры включенных      │"_cp;
constexpr std::string_view MAIN_H3 = "│  │pежимов │       │      │   муфты   │            тормозов и муфт          │"_cp;
constexpr std::string_view MAIN_SEP = "├──┼────────┼───────┼──────┼───────────┼─────────────────────────────────────┤"_cp;
constexpr std::string_view MAIN_ROW = "│  │        │       │      │           │                                     │"_cp;
constexpr std::string_view MAIN_BOTTOM = "└──┴────────┴───────┴──────┴───────────┴─────────────────────────────────────┘"_cp;
constexpr std::string_view WIDE_TOP = "┌──┬─────────────────────────────────────────────────────────────────────────┐"_cp;
constexpr std::string_view WIDE_H1 = "│  │                 Угловые скорости звеньев и муфт                         │"_cp;
constexpr std::string_view WIDE_H2 = "│ N├─────────────────────────────────────────────────────────────────────────┤"_cp;
constexpr std::string_view WIDE_H3 = "│  │                                                                         │"_cp;
constexpr std::string_view WIDE_SEP = "├──┼─────────────────────────────────────────────────────────────────────────┤"_cp;
constexpr std::string_view WIDE_ROW = "│ 1│                                                                         │"_cp;
constexpr std::string_view WIDE_BOTTOM = "└──┴─────────────────────────────────────────────────────────────────────────┘"_cp;
constexpr std::string_view NARROW_TOP = "┌──┬────────────────────────────────────┐"_cp;
constexpr std::string_view NARROW_H1 = "│  │  Угловые скорости звеньев и муфт   │"_cp;
constexpr std::string_view NARROW_H2 = "│ N├────────────────────────────────────┤"_cp;
constexpr std::string_view NARROW_H3 = "│  │                                    │"_cp;
constexpr std::string_view NARROW_SEP = "├──┼────────────────────────────────────┤"_cp;
// The sample number starts in column 6, where the first speed of a row is written over it. A row
// without speeds has to blank it out, or the sample would be printed.
constexpr std::string_view NARROW_ROW = "│ 1│ ****.***                           │"_cp;
constexpr std::string_view NARROW_BOTTOM = "└──┴────────────────────────────────────┘"_cp;
constexpr std::string_view GEAR_TOP = "┌──┬────────────────────────────────────┬────────────────────────────────────┐"_cp;
constexpr std::string_view GEAR_H1 = "│  │   Момент зубчатого венца с именем  │ Скорость вращения сателлита мех-ма │"_cp;
constexpr std::string_view GEAR_H2 = "│ N├────────────────────────────────────┼────────────────────────────────────┤"_cp;
constexpr std::string_view GEAR_H3 = "│  │                                    │                                    │"_cp;
constexpr std::string_view GEAR_SEP = "├──┼────────────────────────────────────┼────────────────────────────────────┤"_cp;
constexpr std::string_view GEAR_ROW = "│ 1│                                    │                                    │"_cp;
constexpr std::string_view GEAR_BOTTOM = "└──┴────────────────────────────────────┴────────────────────────────────────┘"_cp;
constexpr std::string_view EXPR_TOP = "┌──┬─────────────────────────────────────────────────────────────────────────┐"_cp;
constexpr std::string_view EXPR_H1 = "│ N│ Выражения передаточных отношений режимов работы  параметрами механизмов │"_cp;
constexpr std::string_view EXPR_SEP = "├──┼─────────────────────────────────────────────────────────────────────────┤"_cp;
constexpr std::string_view EXPR_ROW = "│  │                                                                         │"_cp;
constexpr std::string_view EXPR_BOTTOM = "└──┴─────────────────────────────────────────────────────────────────────────┘"_cp;
constexpr std::string_view SCHEME = " Схема: "_cp;
constexpr std::string_view PARAMETERS = "Параметры мех."_cp;
constexpr std::string_view PARAMETER_NAMES = "Имя параметра :"_cp;
constexpr std::string_view EFFICIENCIES = "Внутренний КПД"_cp;
constexpr std::string_view PARKING = "Рекомендуемый режим стоянки:"_cp;
constexpr std::string_view SQUARES = "Сумма квадратов разностей скоростей звеньев по режимам переднего хода:"_cp;
constexpr std::string_view CUT_NOTE =
    " ... Отчёт обрезан: дальнейшие строки не поместились в память отчёта"_cp;

// The five text rows of a planetary mechanism's sketch. Each ends in a blank, which sectionScheme
// overwrites with a member letter in rows 1, 3 and 5.
constexpr std::string_view PLANET_ROWS[5] = {" ─┐  "_cp, " ═╪═ "_cp, "══╪═ "_cp, " ═╪═ "_cp,
                                             "  └─ "_cp};

// One report line: 80 bytes, blank-padded; columns are 1-based.
struct Line {
  // Not zero-terminated: it is stored as exactly REPORT_LINE_LENGTH bytes.
  std::array<char, REPORT_LINE_LENGTH> text{};
  Line() { text.fill(BLANK); }
  explicit Line(std::string_view from) : Line() { put(1, from); }
  // Overwrites the bytes from `column` on, blanks in `s` included, so later calls win over earlier
  // ones. Characters falling outside columns 1 to 80 are dropped one by one: four characters put
  // at column 79 leave only the first two. Overlong text therefore cannot run into memory beyond
  // the line.
  void put(int column, std::string_view s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
      const int c = column + static_cast<int>(i);
      if (c >= 1 && c <= REPORT_LINE_LENGTH) text[static_cast<std::size_t>(c - 1)] = s[i];
    }
  }
  void put(int column, char ch) { put(column, std::string_view(&ch, 1)); }
  // Both ends are included.
  void blank(int first, int last) {
    for (int c = first; c <= last; ++c) put(c, BLANK);
  }
};

// Stores lines one after the other; past the last place the final line becomes CUT_NOTE.
// After a refused store nothing more is stored and `failed` says so.
struct LineSink {
  // The sink owns neither object. The line count and the cut mark live in the report itself, so
  // they outlast the sink.
  platform::ExtendedMemory& xms;
  ResultReportStore& report;
  bool failed = false;
  void add(const Line& line) {
    if (report.cut || failed) return;
    if (report.lineCount < MAX_REPORT_LINES) {
      if (store(line, report.lineCount)) ++report.lineCount;
      return;
    }
    // The note replaces the last line already stored, so lineCount stays at MAX_REPORT_LINES. With
    // the mark set, every later add returns at once and the note remains the last line.
    report.cut = true;
    store(Line(CUT_NOTE), MAX_REPORT_LINES - 1);
  }
  void add(std::string_view text) { add(Line(text)); }
  // Lines lie end to end in the block, so a place turns into a byte offset by multiplication: the
  // third line has place 2 and starts at byte 160.
  bool store(const Line& line, int place) {
    int error = 0;
    xms.store(line.text.data(), report.handle, static_cast<std::uint32_t>(REPORT_LINE_LENGTH * place),
              REPORT_LINE_LENGTH, error);
    failed = error != 0;
    return !failed;
  }
};

std::string i2(int i) { return numfmt::formatInt(i, 2); }

// A k of exactly 1 marks a clutch. The exact comparison works because 1.0f has an exact float
// representation; a k merely close to 1 counts as planetary.
bool isPlanetary(const SchemeTopology& topo, int p) { return topo.mechanismK[p] != 1.0f; }


// An element number outside 1..elementCount gives a blank, which keeps the letter table from being
// read out of range and leaves an empty spot in the sketch.
char memberLetter(const SchemeTopology& topo, int p, int member) {
  const int e = topo.mechanismElements[p][member];
  return e >= 1 && e <= topo.elementCount ? topo.elementLetters[e] : BLANK;
}

void sectionScheme(LineSink& out, const SchemeEntry& entry, const SchemeTopology& topo) {
  // Control codes would act on the terminal that shows the report and end the
  // result-file line early: they are shown as blanks.
  std::string shown(entry.title.data(), TITLE_LENGTH);
  for (char& c : shown)
    if (common::isControlCode(c)) c = BLANK;
  Line title(SCHEME);
  // The heading takes eight columns, so the title follows it directly.
  title.put(9, shown);
  out.add(title);
  for (int row = 1; row <= 5; ++row) {
    Line line;
    for (int p = 1; p <= topo.mechanismCount; ++p) {
      // Each mechanism has a cell eight columns wide, the first starting at column 16. For the
      // third one base is 31, so a letter at base + 6 lands in column 37.
      const int base = 16 + 8 * (p - 1) - 1;  // cell column c is line column base + c
      if (isPlanetary(topo, p)) {
        // The pattern covers base + 2 to base + 6 and the letters go to base + 6, so it must be
        // put first or its trailing blank would erase them.
        line.put(base + 2, PLANET_ROWS[row - 1]);
        if (row == 1) line.put(base + 6, memberLetter(topo, p, 2));
        if (row == 3) line.put(base + 6, memberLetter(topo, p, 3));
        if (row == 5) line.put(base + 6, memberLetter(topo, p, 1));
      } else if (row == 1) {
        line.put(base + 4, "─┬─"_cp);
        line.put(base + 7, memberLetter(topo, p, 2));
      } else if (row == 2) {
        line.put(base + 4, "┴┬┴"_cp);
        line.put(base + 7, memberLetter(topo, p, 1));
      } else if (row == 3) {
        line.put(base + 5, "│"_cp);
      } else if (row == 4) {
        line.put(base + 6, 'C');
        line.put(base + 7, memberLetter(topo, p, 3));
      }
    }
    out.add(line);
  }
  Line params(PARAMETERS), names(PARAMETER_NAMES), efficiencies(EFFICIENCIES);
  // Values are placed by mechanism number p, not by list position j, so they stand under their own
  // sketch. If mechanism 1 is a clutch and 2 is planetary, columns 15 to 22 stay blank and the
  // parameter of mechanism 2 starts at column 23.
  for (int j = 1; j <= topo.planetaryCount; ++j) {
    const int p = topo.planetaryMechanisms[j];
    if (p < 1 || p > topo.mechanismCount) continue;
    params.put(15 + 8 * (p - 1), formatValue8(topo.mechanismK[p]));
    names.put(20 + 8 * (p - 1), mechanismName(topo, p));
    efficiencies.put(15 + 8 * (p - 1), formatValue8(topo.mechanismEfficiency[p]));
  }
  out.add(params);
  out.add(names);
  out.add(efficiencies);
}

void sectionMainTable(LineSink& out, const SchemeTopology& topo, const AnalysisResults& res) {
  const AnalysisRecords& labels = res.records;
  for (auto t : {MAIN_TOP, MAIN_H1, MAIN_H2, MAIN_H3, MAIN_SEP}) out.add(t);
  const int n = topo.engagedPerMode;
  const int count = res.analysedModeCount;
  for (int i = 1; i <= count; ++i) {
    Line row(MAIN_ROW);
    row.put(2, i2(i));
    const float r1 = res.modeRatio[i];
    // A ratio of exactly zero is shown as a stop of X, in a text padded to the eight columns of
    // the cell.
    row.put(5, r1 == 0.0f ? std::string(" Stop X ") : formatValue8(r1));
    // Zero stands for "no step" and leaves the cell blank: this holds for the last mode, for
    // neighbours of opposite sign and for a zero ratio.
    float step = 0.0f;
    // An undefined ratio is a marker, not a ratio: no step leads to it or from it.
    if (i < count && !ratioUndefined(r1) && !ratioUndefined(res.modeRatio[i + 1])) {
      const float r2 = res.modeRatio[i + 1];
      // For two positive ratios the step is this one over the next, so 4.0 followed by 2.5 gives
      // 1.60. For two negative ones the quotient is turned round, so -2.0 followed by -3.0 gives
      // 1.50.
      if (r1 > 0.0f && r2 > 0.0f) step = r1 / r2;
      if (r1 < 0.0f && r2 < 0.0f) step = r2 / r1;
    }
    // Neighbours with equal ratios give a step of exactly 1, which is left out as well.
    if (step != 0.0f && step != 1.0f) row.put(14, numfmt::formatFixed(step, 7, 2));
    const float eff = res.modeEfficiency[i];
    // Zero and negative values get one decimal instead of three, in the same field width of six.
    row.put(22, eff > 0.0f ? numfmt::formatFixed(eff, 6, 3) : numfmt::formatFixed(eff, 6, 1));
    for (int e = 1; e <= n; ++e) {
      // The start column moves left as the number of engaged elements grows, which keeps the
      // labels roughly centred: two labels start at columns 31 and 34, four at 29, 32, 35 and 38.
      row.put(33 - n + 3 * (e - 1), labels.engagedLabel(i, e));
      // Only the torques depend on a solution; the ratio, efficiency and labels of an undefined
      // mode are still printed.
      if (!ratioUndefined(r1)) row.put(42 + 9 * (e - 1), formatValue8(res.supportTorque[i][e]));
    }
    out.add(row);
  }
  out.add(MAIN_BOTTOM);
  out.add(Line());
}

// Writes the speeds of elements first..last, one row per mode. The wide box has room for eight
// value columns and the narrow one for four, so the caller has to choose the range to suit `wide`.
void speedTable(LineSink& out, const AnalysisResults& res, int first, int last, bool wide) {
  const AnalysisRecords& labels = res.records;
  if (wide) {
    for (auto t : {WIDE_TOP, WIDE_H1, WIDE_H2}) out.add(t);
  } else {
    for (auto t : {NARROW_TOP, NARROW_H1, NARROW_H2}) out.add(t);
  }
  Line heads(wide ? WIDE_H3 : NARROW_H3);
  // The label stands three columns right of where its value starts, above the middle of the
  // number. Both use the same index j and the same pitch of nine columns.
  for (int j = first; j <= last; ++j) heads.put(9 + 9 * (j - first), labels.elementLabel(j));
  out.add(heads);
  out.add(wide ? WIDE_SEP : NARROW_SEP);
  for (int i = 1; i <= res.analysedModeCount; ++i) {
    Line row(wide ? WIDE_ROW : NARROW_ROW);
    row.put(2, i2(i));
    if (ratioUndefined(res.modeRatio[i])) {
      // Columns 5 to 77 or 5 to 40 are the inside of the box right of the mode number; the borders
      // are kept.
      row.blank(5, wide ? 77 : 40);
    } else {
      const SolverVector& w = res.records.speeds[i].w;
      for (int j = first; j <= last; ++j) row.put(6 + 9 * (j - first), formatValue8(w[j]));
    }
    out.add(row);
  }
  out.add(wide ? WIDE_BOTTOM : NARROW_BOTTOM);
}

void sectionParking(LineSink& out, const SchemeTopology& topo, const AnalysisResults& res) {
  const AnalysisRecords& records = res.records;
  const ParkingRecommendation& park = records.parking;
  Line parking(PARKING);
  for (int e = 1; e <= topo.engagedPerMode; ++e) {
    const int el = park.elements[e];
    // An entry that is no valid label index leaves its four-column place empty, and the others
    // keep their positions.
    if (el >= 1 && el <= ELEMENT_LABEL_PLACES) parking.put(32 + 4 * e, records.elementLabel(el));
  }
  out.add(parking);
  Line squares(SQUARES);
  // The heading is 70 characters long, so the sum begins right after it.
  squares.put(71, numfmt::formatFixed(park.totalSum, 8, 1));
  out.add(squares);
}

// Prints entries first..last of two parallel lists, at most four per table. The left half has the
// torque of each mechanism under the letter of its member 1, the right half the planet speed under
// the mechanism's name.
void gearTable(LineSink& out, const SchemeTopology& topo, const AnalysisResults& res,
               const OneBased<std::int16_t, MAX_SLOTS>& mechanisms,
               const OneBased<std::int16_t, MAX_SLOTS>& planetIndex, int first, int last) {
  for (auto t : {GEAR_TOP, GEAR_H1, GEAR_H2}) out.add(t);
  Line heads(GEAR_H3);
  for (int c = 1; c <= last - first + 1; ++c) {
    const int p = mechanisms[first + c - 1];
    heads.put(10 + 9 * (c - 1), memberLetter(topo, p, 1));
    heads.put(47 + 9 * (c - 1), mechanismName(topo, p));
  }
  out.add(heads);
  out.add(GEAR_SEP);
  for (int i = 1; i <= res.analysedModeCount; ++i) {
    Line row(GEAR_ROW);
    row.put(2, i2(i));
    if (!ratioUndefined(res.modeRatio[i])) {
      const SolverVector& t = res.records.torques[i];
      for (int c = 1; c <= last - first + 1; ++c) {
        const int p = mechanisms[first + c - 1];
        const int j = planetIndex[first + c - 1];
        // The two results are indexed differently: torques by mechanism number p, planet speeds by
        // the position j in planetaryMechanisms. Swapping them would print another mechanism's
        // value.
        row.put(6 + 9 * (c - 1), formatValue8(t[p]));
        // A zero index means the mechanism was not found in planetaryMechanisms; its torque is
        // shown and the speed cell stays blank.
        if (j >= 1) row.put(43 + 9 * (c - 1), formatValue8(res.planetSpeed[i][j]));
      }
    }
    out.add(row);
  }
  out.add(GEAR_BOTTOM);
}

void sectionGears(LineSink& out, const SchemeTopology& topo, const AnalysisResults& res) {
  // The planetary mechanisms in mechanism order, with the place of each among
  // planetaryMechanisms (where its planet speed is kept).
  OneBased<std::int16_t, MAX_SLOTS> mechanisms{}, planetIndex{};
  int count = 0;
  for (int p = 1; p <= topo.mechanismCount; ++p) {
    const float k = topo.mechanismK[p];
    // Besides clutches this drops a k of 0, although sectionScheme still draws such a mechanism as
    // planetary.
    if (k == 1.0f || k == 0.0f) continue;
    ++count;
    mechanisms[count] = static_cast<std::int16_t>(p);
    for (int j = 1; j <= topo.planetaryCount; ++j)
      if (topo.planetaryMechanisms[j] == p) planetIndex[count] = static_cast<std::int16_t>(j);
  }
  if (count == 0) return;
  // Each half of the box holds four columns, so five mechanisms give one table of four and a
  // second of one.
  gearTable(out, topo, res, mechanisms, planetIndex, 1, count < 4 ? count : 4);
  if (count > 4) gearTable(out, topo, res, mechanisms, planetIndex, 5, count);
}

void sectionExpressions(LineSink& out, const AnalysisResults& res) {
  for (auto t : {EXPR_TOP, EXPR_H1, EXPR_SEP}) out.add(t);
  for (int i = 1; i <= res.analysedModeCount; ++i) {
    const int length = res.expressionLength[i];
    // A mode without a usable formula gets no row at all, so the numbers in this table can have
    // gaps.
    if (length <= 0) continue;
    const auto& text = res.records.expressions[i];
    // Limits the length to the size of the stored text, so the pieces below never read past its
    // end.
    const int usable = length < static_cast<int>(text.size()) ? length : static_cast<int>(text.size());
    // A formula longer than the 72 columns from 6 to 77 continues on further rows: 150 characters
    // give pieces of 72, 72 and 6. Only the first row has the mode number.
    for (int from = 0; from < usable; from += 72) {
      const int piece = usable - from < 72 ? usable - from : 72;
      Line row(EXPR_ROW);
      if (from == 0) row.put(2, i2(i));
      row.put(6, std::string_view(text.data() + from, static_cast<std::size_t>(piece)));
      out.add(row);
    }
  }
  out.add(EXPR_BOTTOM);
}

}  // namespace

// Releases the former report, allocates a new block, writes the sections in print order and then
// frees the analysis block. With writeLines false the report has a block but no lines. After
// StopReportStore the report block is still held, and releaseResultReport has to free it.
ReportOutcome buildResultReport(const SchemeEntry& entry, const SchemeTopology& topo,
                                const AnalysisResults& res, platform::ExtendedMemory& xms,
                                ResultReportStore& report, bool writeLines) {
  // The analysis block goes back whatever happens to the report.
  const auto giveBackAnalysisBlock = [&] {
    // No block counts as success. The handle is cleared even if the free fails, so the same block
    // is not freed twice.
    int error = 0;
    if (report.analysis.handle != 0) xms.free(report.analysis.handle, error);
    report.analysis.handle = 0;
    return error == 0;
  };
  // Done before the allocation so that the old block's memory is available again. A failure here
  // does not stop the build; it is only reported at the end.
  const bool previousFreed = releaseResultReport(xms, report);
  int error = 0;
  xms.allocate(REPORT_BLOCK_KB, report.handle, error);
  if (error != 0 || report.handle == 0) {
    // A zero handle tells reportLine and releaseResultReport that there is no block.
    report.handle = 0;
    giveBackAnalysisBlock();
    return ReportOutcome::StopNoReportBlock;
  }
  report.lineCount = 0;
  report.cut = false;

  LineSink out{xms, report};
  if (writeLines) {
    sectionScheme(out, entry, topo);
    sectionMainTable(out, topo, res);
    const int elements = topo.elementCount;
    // Element 1 has no column. With twelve elements the wide table shows 2 to 9 and the narrow one
    // 10 to 12.
    speedTable(out, res, 2, elements < 9 ? elements : 9, true);
    if (elements > 9) speedTable(out, res, 10, elements, false);
    if (res.analysedModeCount >= 1) sectionParking(out, topo, res);
    sectionGears(out, topo, res);
    sectionExpressions(out, res);
  }

  const bool released = giveBackAnalysisBlock();
  // A refused store takes precedence over a failed release, since it means the report itself is
  // incomplete.
  if (out.failed) return ReportOutcome::StopReportStore;
  if (!released || !previousFreed) return ReportOutcome::StopStoreRelease;
  return ReportOutcome::Done;
}

// May be called repeatedly: with a zero handle it only resets the counters and returns true. The
// report is emptied even when the free fails, which only the result reveals.
bool releaseResultReport(platform::ExtendedMemory& xms, ResultReportStore& report) {
  int error = 0;
  if (report.handle != 0) xms.free(report.handle, error);
  report.handle = 0;
  report.lineCount = 0;
  report.cut = false;
  return error == 0;
}

// Line numbers start at 1. A missing block or a number out of range gives a blank line; nullopt is
// kept for a failed fetch, so callers can tell a read error from an empty line.
std::optional<std::string> reportLine(platform::ExtendedMemory& xms, const ResultReportStore& report, int n) {
  std::string line(REPORT_LINE_LENGTH, BLANK);
  if (report.handle == 0 || n < 1 || n > report.lineCount) return line;
  int error = 0;
  xms.fetch(line.data(), report.handle, static_cast<std::uint32_t>(REPORT_LINE_LENGTH * (n - 1)),
            REPORT_LINE_LENGTH, error);
  if (error != 0) return std::nullopt;
  return line;
}

// All or nothing: one failed fetch discards the lines already read, so a shortened report is not
// taken for a whole one. An empty report gives an empty list. The lines keep their full 80 bytes
// and their code page.
std::optional<std::vector<std::string>> reportLines(platform::ExtendedMemory& xms, const ResultReportStore& report) {
  std::vector<std::string> lines;
  for (int n = 1; n <= report.lineCount; ++n) {
    std::optional<std::string> line = reportLine(xms, report, n);
    if (!line) return std::nullopt;
    lines.push_back(std::move(*line));
  }
  return lines;
}

}  // namespace analysis
