// vesk --report: the whole study of a scheme file without a screen.
//
// scheme file -> check and hand-over (batch_scheme) -> modes of the element list
// (enumerateModes) -> every variant of every ratio marked in display order ->
// analyseModes -> the report lines on standard output (UTF-8, trailing blanks trimmed)
// and, with --out, as a result file (80-character code-page-866 lines, CR LF); or, with
// --format json or csv, the study's values in that form (result_formats) on standard
// output and in the --out file.
//
// Exit status: 0 done; 1 unusable arguments, unreadable scheme file or unwritable
// output (the --out file or standard output); 2 a fault of the scheme or of the element list; 3 no mode or more than 25
// modes to analyse; 4 a stop of the analysis (extended memory).
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/batch_analysis.h"
#include "batch/batch_scheme.h"
#include "common/printable.h"
#include "analysis/mode_analysis.h"
#include "analysis/mode_table.h"
#include "analysis/power_flow.h"
#include "analysis/ratio_expression.h"
#include "batch/report_command.h"
#include "batch/result_formats.h"
#include "batch/standard_output.h"
#include "analysis/result_report.h"
#include "common/cp866.h"
#include "platform/files.h"
#include "platform/platform.h"

using namespace scheme;
using namespace analysis;

namespace batch {

namespace {

// Settles every question about the options before the study starts, then lets startBatchStudy and
// analyseBatchStudyKeepingReport work in turn, a nonzero status from either ending the run. The
// outcome is built in two strings, one for standard output and one for the --out file, which
// differ only for the text report. Nothing is written until both are complete and the report's
// memory is released. The file is saved before anything is printed, so a failed save leaves
// standard output empty.
constexpr const char* kHelp =
    "usage: vesk --report SCHEME [--elements LETTERS] [--out FILE] [--power]\n"
    "                    [--format text|json|csv] [--csv-separator ,|;|tab]\n"
    "                    [--decimal-comma]\n"
    "\n"
    "Studies the scheme file SCHEME (a 560-byte scheme file of DATA, user or current-scheme\n"
    "form, or a JSON scheme file whose name ends in .json) without a screen: checks it,\n"
    "enumerates the operating modes of the listed brakes and clutches, analyses every\n"
    "variant of every ratio (at most 25) and prints the result report, one line per report\n"
    "line, in UTF-8.\n"
    "\n"
    "  --elements LETTERS  the brakes and clutches to use, as in the element-list entry:\n"
    "                      link letters for brakes, C and the letter for clutches, blanks\n"
    "                      optional (\"a b C1\" or \"abC1\"); a lone C is the link C.\n"
    "                      Default: every element except O and X.\n"
    "  --out FILE          also write the report as a result file: 80-character\n"
    "                      code-page-866 lines ended by CR LF (with --format json or\n"
    "                      csv: that document, in UTF-8). A regular FILE is replaced\n"
    "                      whole once the report is complete (a link is followed); a\n"
    "                      device or pipe is written in place. FILE may not be the\n"
    "                      scheme file.\n"
    "  --power             after the report, the power flow of every mode on standard\n"
    "                      output: member powers (input power 1), meshing power of each\n"
    "                      planetary mechanism, the largest member power with a flag for\n"
    "                      circulating power, and the first-order efficiency estimate.\n"
    "  --format FORMAT     text (the default): the report; json: one JSON document with\n"
    "                      the values of every mode; csv: a header row and one row per\n"
    "                      mode. Values the report prints as texts (undefined ratio,\n"
    "                      Stop X, no planet speed) are null with a reason in JSON and\n"
    "                      empty cells in CSV. Both hold the power figures of every\n"
    "                      mode; --power, the text table, goes with the text report only.\n"
    "  --csv-separator SEP with --format csv: the character between cells, , (the\n"
    "                      default), ; or tab.\n"
    "  --decimal-comma     with --format csv: reals as 1,5 for a spreadsheet whose locale\n"
    "                      writes them so; needs --csv-separator ; or tab.\n"
    "\n"
    "Exit status: 0 done; 1 bad arguments, unreadable scheme, or FILE or standard output\n"
    "not written (the reason on standard error); 2 a fault of the scheme or of LETTERS (the program's\n"
    "message on standard error); 3 no mode or more than 25 modes to analyse; 4 the\n"
    "analysis stopped (extended memory).\n";

// --csv-separator and --decimal-comma, which only CSV has; false with the fault.
bool readCsvStyle(const ArgumentReader& reader, ResultFormat format, CsvStyle& style, UsageError& error) {
  // One option takes a value and the other is a flag, so has() and flagged() are both asked and
  // one loop serves the two. Without --format the format is Text, and both options are refused
  // then as well.
  for (const char* option : {"--csv-separator", "--decimal-comma"})
    if ((reader.has(option) || reader.flagged(option)) && format != ResultFormat::Csv) {
      error = {option, "goes with --format csv"};
      return false;
    }
  if (reader.has("--csv-separator")) {
    const std::string separator = reader.value("--csv-separator");
    // A tab may be given as the word or as the character itself. Anything else is refused, the
    // empty value included.
    if (separator != "," && separator != ";" && separator != "tab" && separator != "\t") {
      error = {"--csv-separator", "'" + separator + "' is none of , ; tab"};
      return false;
    }
    // After the check above, the last branch can only be a tab in one of its two spellings.
    style.separator = separator == "," ? ',' : separator == ";" ? ';' : '\t';
  }
  // Without --csv-separator the style keeps its default comma, so --decimal-comma alone fails the
  // next check, while with --csv-separator ";" it passes and 1.5 is written as 1,5. The check
  // needs both members set, so it has to come last.
  style.decimalComma = reader.flagged("--decimal-comma");
  // 1,5 between commas would read as two cells.
  if (style.decimalComma && style.separator == ',') {
    error = {"--decimal-comma", "needs --csv-separator ; or tab, as the comma would part the cells"};
    return false;
  }
  return true;
}

}  // namespace

// The first fault met decides the exit status, and each return before the output step leaves the
// --out file untouched.
int runReportCommand(const std::vector<std::string>& args) {
  constexpr const char* kCommand = "vesk --report";
  // This command's own options are declared before readBatchArguments, which does the reading with
  // the same reader; the reader is asked for their values afterwards.
  ArgumentReader reader;
  reader.flag("--power");
  reader.option("--format");
  reader.option("--csv-separator");
  reader.flag("--decimal-comma");
  BatchArguments arguments;
  UsageError error;
  if (!readBatchArguments(reader, args, true, arguments, error)) return reportUsageError("--report", error);
  // Comes before the checks on option values, so --help together with "--format xml" still prints
  // the help.
  if (arguments.help) {
    writeStandardOutput(kHelp);
    return finishStandardOutput();
  }
  ResultFormat format = ResultFormat::Text;
  if (reader.has("--format")) {
    // The names are matched exactly, in lower case: "JSON" is refused.
    const auto named = resultFormatNamed(reader.value("--format"));
    if (!named)
      return reportUsageError("--report", {"--format", "'" + reader.value("--format") + "' is none of text, json, csv"});
    format = *named;
  }
  CsvStyle csv;
  if (!readCsvStyle(reader, format, csv, error)) return reportUsageError("--report", error);
  const bool power = reader.flagged("--power");
  // JSON and CSV carry the power fields for every mode already, so the table has a place only
  // after the text report.
  if (power && format != ResultFormat::Text)
    return reportUsageError("--report", {"--power", "goes with the text report, not with --format json or csv"});
  // Written over, the scheme would be lost before anyone saw the report.
  if (arguments.haveOut && platform::isSameFile(arguments.outPath, arguments.schemePath))
    return reportUsageError("--report", {"--out", "names the scheme file itself"});
  BatchStudy study;
  // The true asks for the check on the number of listed elements too, which the planarity command
  // turns off with false.
  if (const int status = startBatchStudy(kCommand, arguments, true, study); status != 0)
    return status;
  BatchAnalysis analysis;
  // Has to be set before the analysis runs. Only the text format reads report lines back; JSON and
  // CSV are made from the result values.
  analysis.reportLines = format == ResultFormat::Text;
  // The report store is still held when this succeeds, so the paths below have to reach
  // releaseResultReport once they have read it.
  if (const int status = analyseBatchStudyKeepingReport(kCommand, study, analysis); status != 0) return status;
  // These are references into study and analysis, which must outlive every use below; nothing is
  // copied.
  const SchemeTopology& topology = study.topology;
  platform::ExtendedMemory& xms = analysis.xms;
  const AnalysisResults& results = analysis.results;
  ResultReportStore& report = analysis.report;

  std::string printed, file;
  if (format == ResultFormat::Text) {
    // The lines lie in extended memory and reading them can fail, which counts as a stop of the
    // analysis, status 4.
    const auto lines = reportLines(xms, report);
    if (!lines) {
      std::fprintf(stderr, "%s: the report could not be read back from its memory block\n", kCommand);
      return 4;
    }
    for (const auto& l : *lines) {
      // The two outputs part here: the printed line loses its trailing blanks and becomes UTF-8,
      // while the file keeps the line byte for byte and ends it with CR LF.
      printed += trimmedUtf8(l) + "\n";
      file += l + "\r\n";
    }
  } else {
    const StudyResults values{study.entry, topology, results, report};
    // Both strings get the same document, so the --out file equals what is printed. The CSV style
    // plays no part in JSON.
    printed = file = format == ResultFormat::Json ? studyResultsJson(values) : studyResultsCsv(values, csv);
  }
  // Added to printed alone: the --out file holds the report without the power table.
  if (power && format == ResultFormat::Text) {
    printed += "\n";
    for (const auto& l : powerTableLines(topology, results)) printed += l + "\n";
  }
  // Comes after the last read of the report and before any output, so a failed release ends with
  // status 4 and neither a file nor printed text, even though the strings are ready.
  if (!releaseResultReport(xms, report)) {
    std::fprintf(stderr, "%s\n", std::string(analysisStopMessage(AnalysisOutcome::StopStoreRelease)).c_str());
    return 4;
  }
  // When the save fails, status 1 is returned and the report is not printed either.
  if (arguments.haveOut) {
    if (const platform::SaveStatus saved = platform::saveFile(arguments.outPath, file); !saved.ok()) {
      std::fprintf(stderr, "vesk --report: cannot write '%s': %s\n",
                   common::printableText(arguments.outPath).c_str(), saved.reason().c_str());
      return 1;
    }
  }
  // The --out file is already in place here and stays there if standard output then fails; the
  // exit status tells of that failure.
  writeStandardOutput(printed);
  return finishStandardOutput();
}

}  // namespace batch
