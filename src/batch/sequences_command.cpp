// vesk --sequences: the best clutch-to-clutch forward gear sequences of a scheme file.
//
// scheme file -> check and hand-over -> modes of the element list (the whole table, up
// to 25 ratios of 10 variants; nothing is analysed) -> findShiftSequences -> the best K
// longest chains as text or JSON on standard output.
//
// Exit status: 0 done; 1 bad arguments or an unreadable scheme; 2 a fault of the scheme
// or of the element list; 3 no mode, or no mode with a positive ratio.
#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "analysis/batch_analysis.h"
#include "batch/batch_scheme.h"
#include "batch/insight_commands.h"
#include "analysis/power_flow.h"
#include "analysis/shift_sequences.h"
#include "batch/standard_output.h"
#include "common/numfmt.h"

using namespace scheme;

namespace batch {

using namespace analysis;

namespace {

// Keys in the order written, as --report --format json writes them.
using Json = nlohmann::ordered_json;

constexpr const char* kCommand = "vesk --sequences";

constexpr const char* kHelp =
    "usage: vesk --sequences SCHEME [--elements LETTERS] [--top K] [--format text|json]\n"
    "\n"
    "Finds the forward gear sequences of the scheme file SCHEME that can be shifted clutch\n"
    "to clutch: chains of modes with positive, strictly decreasing ratios in which each mode\n"
    "differs from the next in exactly one engaged element. Only the longest chains are\n"
    "listed, by spread (first ratio / last ratio, larger first), then by evenness: the root\n"
    "mean square of ln(step / geometric step), 0 for a geometric progression. Each chain\n"
    "shows its gears with elements, ratio and step, then the reverse modes that are\n"
    "neighbours of its first gear.\n"
    "\n"
    "  --elements LETTERS  the brakes and clutches to use, as for --report.\n"
    "  --top K             how many chains to show, 1..100 (default 5).\n"
    "  --format text|json  plain text (default) or one JSON document.\n"
    "\n"
    "Exit status: 0 done; 1 bad arguments, unreadable scheme or standard output not\n"
    "written; 2 a fault of the scheme or of LETTERS; 3 no mode, or no mode with a\n"
    "positive ratio.\n";

std::string number(const char* pattern, double v) {
  char b[48];
  std::snprintf(b, sizeof b, pattern, v);
  return b;
}

// A real as --report --format json writes it: the shortest form that reads back to the
// same single-precision value.
Json real(double x) { return numfmt::shortestRealAsDouble(static_cast<float>(x)); }

// The count of chains, a whole number as long as a double holds it exactly.
Json chainCount(double count) {
  constexpr double kExact = 9007199254740992.0;  // 2^53
  return count <= kExact ? Json(static_cast<std::uint64_t>(count)) : Json(count);
}

// A gear under the names --report --format json gives a mode: its engaged elements one
// by one ("Tb", "C1") and its ratio.
Json gearJson(const SchemeTopology& topology, const ShiftGear& g) {
  Json engaged = Json::array();
  for (int e = 1; e <= topology.engagedPerMode; ++e) engaged.push_back(engagedElementLabel(topology, g.engaged[e]));
  return {{"engaged", engaged}, {"ratio", real(g.ratio)}};
}

void printJson(const BatchStudy& study, const SequenceSearch& search) {
  const SchemeTopology& topology = study.topology;
  Json sequences = Json::array();
  for (const ShiftSequence& s : search.sequences) {
    Json gears = Json::array();
    for (std::size_t j = 0; j < s.gears.size(); ++j) {
      Json g = gearJson(topology, s.gears[j]);
      // The step to the next gear, worked out as the report's main table works it out.
      if (j + 1 < s.gears.size()) {
        g["ratioStep"] = real(s.gears[j].ratio / s.gears[j + 1].ratio);
      } else {
        g["ratioStep"] = nullptr;
        g["ratioStepReason"] = "last-mode";
      }
      gears.push_back(g);
    }
    Json reverses = Json::array();
    for (const ShiftGear& r : s.reverses) reverses.push_back(gearJson(topology, r));
    sequences.push_back(
        {{"gears", gears}, {"spread", real(s.spread)}, {"evenness", real(s.evenness)}, {"reverse", reverses}});
  }
  const Json doc = {{"title", trimmedUtf8(std::string(study.entry.title.begin(), study.entry.title.end()))},
                              {"modes", search.modeCount},
                              {"forwardModes", search.forwardCount},
                              {"longest", search.longest},
                              {"chains", chainCount(search.chainCount)},
                              {"sequences", sequences}};
  std::printf("%s\n", doc.dump(2).c_str());
}

void printText(const BatchStudy& study, const SequenceSearch& search) {
  const SchemeTopology& topology = study.topology;
  std::printf("%s\n", trimmedUtf8(std::string(study.entry.title.begin(), study.entry.title.end())).c_str());
  std::printf("Режимов %d, переднего хода %d; передач в наибольшей последовательности %d, таких "
              "последовательностей %s\n",
              search.modeCount, search.forwardCount, search.longest, number("%.6g", search.chainCount).c_str());
  int rank = 0;
  for (const ShiftSequence& s : search.sequences) {
    std::printf("\nПоследовательность %d: диапазон %s, неравномерность %s\n", ++rank,
                number("%.4f", s.spread).c_str(), number("%.4f", s.evenness).c_str());
    std::printf("  передача  элементы        i         шаг\n");
    for (std::size_t j = 0; j < s.gears.size(); ++j) {
      std::string label = engagedLabel(topology, s.gears[j].engaged);
      label.resize(std::max<std::size_t>(label.size(), 10), ' ');
      std::string line = std::string("  ").append(number("%6.0f", static_cast<double>(j + 1)));
      line.append("    ").append(label).append(number("%10.4f", s.gears[j].ratio));
      if (j > 0) line += number("%12.4f", static_cast<double>(s.gears[j - 1].ratio) / s.gears[j].ratio);
      std::printf("%s\n", line.c_str());
    }
    std::string reverse = "  задний ход из 1-й передачи:";
    if (s.reverses.empty()) reverse += " нет";
    for (const ShiftGear& r : s.reverses)
      reverse.append(" ").append(engagedLabel(topology, r.engaged)).append(" (").append(number("%.4f", r.ratio)).append(")");
    std::printf("%s\n", reverse.c_str());
  }
}

}  // namespace

int runSequencesCommand(const std::vector<std::string>& args) {
  ArgumentReader reader;
  reader.option("--top");
  reader.option("--format");
  BatchArguments arguments;
  UsageError error;
  if (!readBatchArguments(reader, args, false, arguments, error)) return reportUsageError("--sequences", error);
  if (arguments.help) {
    writeStandardOutput(kHelp);
    return finishStandardOutput();
  }
  int top = 5;
  if (reader.has("--top")) {
    std::string reason;
    const auto k = wholeNumberIn(reader.value("--top"), 1, MAX_SEQUENCE_TOP, reason);
    if (!k) return reportUsageError("--sequences", {"--top", reason});
    top = static_cast<int>(*k);
  }
  const std::string format = reader.has("--format") ? reader.value("--format") : "text";
  if (format != "text" && format != "json")
    return reportUsageError("--sequences", {"--format", "'" + format + "' is neither text nor json"});

  BatchStudy study;
  if (const int status = startBatchStudy(kCommand, arguments, true, study); status != 0) return status;
  ModeTable table{};
  enumerateBatchModes(study, table);
  const SequenceSearch search = findShiftSequences(table, study.topology.engagedPerMode, top);
  if (search.modeCount == 0 || search.forwardCount == 0) {
    std::fprintf(stderr, "%s: %s\n", kCommand,
                 search.modeCount == 0 ? "the elements give no mode" : "no mode has a positive ratio");
    return 3;
  }
  if (format == "json") printJson(study, search);
  else printText(study, search);
  return finishStandardOutput();
}

}  // namespace batch
