// The one entry point of the chart-drawing module (vesk-chart.so, beside vesk or in the
// installed library folder). The module carries cairo and what cairo loads; vesk opens
// it only for --chart, so no other command and not the interactive program maps any of
// it. Both sides are built together from this tree: the chart crosses as a C++ object
// that the module only reads.
#pragma once

#include <string>

#include "analysis/speed_chart.h"

namespace batch {

inline constexpr const char* CHART_MODULE_FILE = "vesk-chart.so";
inline constexpr const char* CHART_DRAW_SYMBOL = "veskDrawSpeedChart";

enum ChartFormat : int { CHART_SVG = 1, CHART_PNG = 2 };

// Draws `chart` as the bytes of an SVG or PNG file into *bytes (the caller saves them):
// 0 done, otherwise 1 with a reason (UTF-8) in message[0..messageSize).
using ChartDrawFunction = int (*)(const analysis::SpeedChart* chart, std::string* bytes, int format, char* message,
                                  int messageSize);

}  // namespace batch

extern "C" __attribute__((visibility("default"))) int veskDrawSpeedChart(const analysis::SpeedChart* chart, std::string* bytes,
                                                                         int format, char* message,
                                                                         int messageSize);
