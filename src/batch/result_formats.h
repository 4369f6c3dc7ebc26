// The results of a study in forms that programs read: one JSON document, or CSV with a
// header row and one row per analysed mode. Both are written from the analysis values
// themselves (AnalysisResults with its records, the parking
// recommendation), never from the text of the report, with every real in the shortest
// form that reads back to the same single-precision value.
//
// What is written is one table of fields (result_formats.cpp, kFields): each field is a
// value per mode or per study, made of one datum or of one datum per element, per
// mechanism, per planetary mechanism or per engaged place. A number that the text
// report prints as a special text (undefined ratio, " Stop X ", no planet speed, or a
// value the analysis did not compute) is null in JSON with the reason beside it in
// "<field>Reason", and an empty cell in CSV. The power flow of each mode
// (analysis/power_flow.h) is written beside the analysis values; a mode that transmits
// nothing has its power figures null with the reason "no-power".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "analysis/mode_analysis.h"
#include "analysis/result_report.h"
#include "scheme/scheme_model.h"

namespace batch {

enum class ResultFormat { Text, Json, Csv };

// "text", "json" or "csv".
std::optional<ResultFormat> resultFormatNamed(std::string_view name);

// A study just analysed, with its report built (the report holds the parking figures).
struct StudyResults {
  const scheme::SchemeEntry& entry;
  const scheme::SchemeTopology& topology;
  const analysis::AnalysisResults& results;
  const analysis::ResultReportStore& report;
};

// How CSV cells are parted and reals written, for the spreadsheet that reads them: the
// comma and the decimal point by default; a spreadsheet whose locale writes 1,5 wants the
// decimal comma and a semicolon (or a tab) between cells.
struct CsvStyle {
  char separator = ',';       // ',', ';' or '\t'
  bool decimalComma = false;  // 1,5 instead of 1.5; never with the separator ','
};

// UTF-8, ended by a newline.
std::string studyResultsJson(const StudyResults& study);
std::string studyResultsCsv(const StudyResults& study, CsvStyle style = {});

}  // namespace batch
