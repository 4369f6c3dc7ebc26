// The result report of an analysis: 80-character code-page-866 lines in a 26-kilobyte
// extended-memory block (the ResultReportStore), read by the page viewers and written
// line by line to result files.
//
// buildResultReport reads AnalysisResults and its records (analysis/analysis_records.h),
// writes six sections (title and scheme picture, the main table, the speeds, the
// recommended parking mode with the sum of squares, gear torques and planet speeds, the
// ratio expressions) and gives back the analysis's extended-memory block. A caller that
// wants the figures without the text has the block had and given back all the same,
// and no lines written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/analysis_records.h"
#include "scheme/scheme_model.h"

namespace platform {
class ExtendedMemory;
}

namespace analysis {

inline constexpr int REPORT_LINE_LENGTH = 80;
inline constexpr int REPORT_BLOCK_KB = 26;
inline constexpr int MAX_REPORT_LINES = REPORT_BLOCK_KB * 1024 / REPORT_LINE_LENGTH;  // 332

// The shared record of the viewers and the file writer.
struct ResultReportStore {
  AnalysisStore analysis{};  // the analysis's block; handle 0 once it is given back
  std::uint16_t handle = 0;  // the report block; 0 = no report
  std::int16_t lineCount = 0;
  bool cut = false;  // the report needed more than MAX_REPORT_LINES lines; the last says so
};

enum class ReportOutcome : std::int16_t {
  Done,
  StopNoReportBlock,  // " w5_1"
  StopReportStore,    // a line could not be stored: " w5_1"
  StopStoreRelease,   // "w5."
};

// Builds the report of the analysis in `results`; frees the previous report block first
// and the analysis block (report.analysis) at the end, also when a line store failed.
ReportOutcome buildResultReport(const SchemeEntry& entry, const SchemeTopology& topology,
                                const AnalysisResults& results, platform::ExtendedMemory& xms,
                                ResultReportStore& report, bool writeLines = true);

// Frees the report block (the study menu does this when it is left); false when the
// block refused to be freed (the store is emptied all the same).
bool releaseResultReport(platform::ExtendedMemory& xms, ResultReportStore& report);

// Line n (1-based) of the report: 80 bytes, code page 866; blanks for a line the report
// does not have; nothing when the block refuses the fetch.
std::optional<std::string> reportLine(platform::ExtendedMemory& xms, const ResultReportStore& report, int n);
// All lines in order; nothing when a fetch is refused.
std::optional<std::vector<std::string>> reportLines(platform::ExtendedMemory& xms, const ResultReportStore& report);

}  // namespace analysis
