// Speed chart data: the analysed modes -> their speed solutions and planet speeds, as
// the analysis keeps them -> one series per element and per planetary mechanism.
#include "analysis/speed_chart.h"

#include "analysis/power_flow.h"
#include "common/cp866.h"

namespace analysis {

SpeedChart speedChart(const SchemeTopology& topology, const AnalysisResults& results, const std::string& title) {
  SpeedChart chart;
  chart.title = title;
  for (int e = 1; e <= topology.elementCount; ++e) {
    const std::string letter = cp866::toUtf8(std::string(1, topology.elementLetters[e]));
    chart.speeds.push_back({e > topology.linkCount ? std::string("C").append(letter) : letter, {}});
  }
  std::vector<ChartSeries> planets;
  for (int j = 1; j <= topology.planetaryCount; ++j)
    planets.push_back({cp866::toUtf8(std::string(1, mechanismName(topology, topology.planetaryMechanisms[j]))), {}});
  std::vector<bool> planetKnown(planets.size(), false);

  for (int i = 1; i <= results.analysedModeCount; ++i) {
    if (ratioUndefined(results.modeRatio[i])) continue;
    const SpeedSolution& speeds = results.records.speeds[i];
    if (speeds.singular) continue;
    const SolverVector& w = speeds.w;
    chart.modeLabels.push_back(engagedLabel(topology, results.modeEngaged[i]));
    chart.ratios.push_back(results.modeRatio[i]);
    for (int e = 1; e <= topology.elementCount; ++e) chart.speeds[static_cast<std::size_t>(e - 1)].values.push_back(w[e]);
    for (std::size_t j = 0; j < planets.size(); ++j) {
      const float v = results.planetSpeed[i][static_cast<long>(j + 1)];
      planets[j].values.push_back(v);
      if (v != NO_PLANET_SPEED) planetKnown[j] = true;
    }
  }
  // A mechanism with |k| = 1 has no planet speed in any mode: it has no line.
  for (std::size_t j = 0; j < planets.size(); ++j)
    if (planetKnown[j]) chart.planets.push_back(std::move(planets[j]));
  return chart;
}

}  // namespace analysis
