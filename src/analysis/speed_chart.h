// The speed chart of a study as data: for the analysed modes in ratio order, the speed
// of every link and the slip of every clutch relative to the input, and the planet
// speeds relative to their carriers. The drawing (batch/chart/) turns it into SVG or
// PNG; the data is made here, without any drawing library, so tests read it directly.
#pragma once

#include <string>
#include <vector>

#include "analysis/mode_analysis.h"
#include "scheme/scheme_model.h"

using namespace scheme;

namespace analysis {

struct ChartSeries {
  std::string label;           // legend text: link letter, "C" and the clutch letter, or the mechanism name
  std::vector<double> values;  // one per mode
};

struct SpeedChart {
  int width = 960;
  int height = 720;
  std::string title;                     // UTF-8
  std::vector<std::string> modeLabels;   // engaged elements, "TbC1"
  std::vector<double> ratios;            // one per mode, for the axis
  std::vector<ChartSeries> speeds;       // one per element, in element order
  std::vector<ChartSeries> planets;      // one per planetary mechanism with a planet speed
};

// The chart of every analysed mode whose ratio is defined (those without speeds are
// left out), in analysis order: decreasing ratio.
SpeedChart speedChart(const SchemeTopology& topology, const AnalysisResults& results, const std::string& title);

}  // namespace analysis
