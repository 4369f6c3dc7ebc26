// vesk --chart: the speed chart of a scheme file as SVG or PNG.
//
// scheme file -> check and hand-over -> modes of the element list, all marked ->
// analyseModes -> speedChart (the data) -> the drawing module vesk-chart.so, opened only
// now (beside the executable, else in the installed library folder), so that cairo and
// what it loads stay out of every other command and of the interactive program.
//
// Exit status: 0 written; 1 bad arguments, unreadable scheme, an unwritable FILE or the
// drawing module missing; 2 a fault of the scheme or of the element list; 3 no mode or
// more than 25 modes; 4 the analysis stopped (extended memory).
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "analysis/batch_analysis.h"
#include "analysis/speed_chart.h"
#include "batch/batch_scheme.h"
#include "common/printable.h"
#include "batch/chart/chart_drawing.h"
#include "batch/insight_commands.h"
#include "batch/standard_output.h"
#include "platform/files.h"

using namespace scheme;
using namespace analysis;

namespace batch {

namespace {

constexpr const char* kCommand = "vesk --chart";

constexpr const char* kHelp =
    "usage: vesk --chart SCHEME [--elements LETTERS] [--size WxH] --out FILE.svg|FILE.png\n"
    "\n"
    "Draws the speed chart of the scheme file SCHEME: for every analysed mode, in order of\n"
    "decreasing ratio, the speed of every link and the slip of every clutch relative to the\n"
    "input (one line per element, legend in its letters), the modes labelled by their engaged\n"
    "elements and ratio, and below it the planet speeds relative to their carriers (one line\n"
    "per planetary mechanism). The file's name ending .svg or .png chooses the format.\n"
    "\n"
    "  --elements LETTERS  the brakes and clutches to use, as for --report.\n"
    "  --size WxH          picture size in pixels, 320..4096 each (default 960x720).\n"
    "  --out FILE          the picture file (needed).\n"
    "\n"
    "Exit status: 0 written; 1 bad arguments, unreadable scheme, unwritable FILE or the\n"
    "drawing module vesk-chart.so missing; 2 a fault of the scheme or of\n"
    "LETTERS; 3 no mode or more than 25 modes; 4 the analysis stopped (extended memory).\n";

bool endsWith(std::string s, const char* ending) {
  for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  const std::string e(ending);
  return s.size() > e.size() && s.compare(s.size() - e.size(), e.size(), e) == 0;
}

// "WxH", each in 320..4096; false with the reason.
bool readSize(const std::string& text, int& width, int& height, std::string& reason) {
  const std::size_t x = text.find_first_of("xX");
  if (x == std::string::npos) {
    reason = "'" + text + "' is not WxH";
    return false;
  }
  const auto w = wholeNumberIn(text.substr(0, x), 320, 4096, reason);
  const auto h = w ? wholeNumberIn(text.substr(x + 1), 320, 4096, reason) : std::nullopt;
  if (!h) {
    reason = (w ? "height " : "width ") + reason;
    return false;
  }
  width = static_cast<int>(*w);
  height = static_cast<int>(*h);
  return true;
}

// The module beside the executable (the build tree), else where an installation puts it.
std::string modulePath() {
  const std::string dir = platform::programDirectory("");
  const std::string beside = dir + CHART_MODULE_FILE;
  if (access(beside.c_str(), F_OK) == 0) return beside;
  return dir + VESK_CHART_MODULE_FROM_BIN + "/" + CHART_MODULE_FILE;
}

// Opens the module and draws; 0 or exit status 1 with a message.
int draw(const SpeedChart& chart, const std::string& path, int format) {
  const std::string module = modulePath();
  void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    std::fprintf(stderr, "%s: cannot open the drawing module %s: %s\n", kCommand, module.c_str(), dlerror());
    return 1;
  }
  auto function = reinterpret_cast<ChartDrawFunction>(dlsym(handle, CHART_DRAW_SYMBOL));
  int status = 1;
  char message[512] = "the drawing module has no entry point";
  std::string bytes;
  if (function != nullptr) status = function(&chart, &bytes, format, message, sizeof message);
  // The module stays mapped until the process ends: cairo and fontconfig keep caches in
  // its libraries' static data, which an unmapping would turn into leaks.
  if (status != 0) {
    std::fprintf(stderr, "%s: %s\n", kCommand, message);
    return 1;
  }
  if (const platform::SaveStatus saved = platform::saveFile(path, bytes); !saved.ok()) {
    std::fprintf(stderr, "%s: cannot write '%s': %s\n", kCommand, common::printableText(path).c_str(),
                 saved.reason().c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int runChartCommand(const std::vector<std::string>& args) {
  ArgumentReader reader;
  reader.option("--size");
  BatchArguments arguments;
  UsageError error;
  if (!readBatchArguments(reader, args, true, arguments, error)) return reportUsageError("--chart", error);
  if (arguments.help) {
    writeStandardOutput(kHelp);
    return finishStandardOutput();
  }
  if (!arguments.haveOut) return reportUsageError("--chart", {"--out", "FILE.svg or FILE.png is needed"});
  const bool svg = endsWith(arguments.outPath, ".svg");
  if (!svg && !endsWith(arguments.outPath, ".png"))
    return reportUsageError("--chart", {"--out", "the file name must end in .svg or .png"});
  int width = 960, height = 720;
  std::string reason;
  if (reader.has("--size") && !readSize(reader.value("--size"), width, height, reason))
    return reportUsageError("--chart", {"--size", reason});
  if (platform::isSameFile(arguments.outPath, arguments.schemePath))
    return reportUsageError("--chart", {"--out", "names the scheme file itself"});

  BatchStudy study;
  if (const int status = startBatchStudy(kCommand, arguments, true, study); status != 0) return status;
  BatchAnalysis analysis;
  if (const int status = analyseBatchStudy(kCommand, study, analysis); status != 0) return status;
  SpeedChart chart = speedChart(study.topology, analysis.results,
                                trimmedUtf8(std::string(study.entry.title.begin(), study.entry.title.end())));
  if (chart.modeLabels.empty()) {
    std::fprintf(stderr, "%s: no analysed mode has a defined ratio\n", kCommand);
    return 3;
  }
  chart.width = width;
  chart.height = height;
  return draw(chart, arguments.outPath, svg ? CHART_SVG : CHART_PNG);
}

}  // namespace batch
