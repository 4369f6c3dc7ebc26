// Drawing of the speed chart with cairo: SpeedChart in, the bytes of an SVG or PNG file out.
//
// Two panels share the mode axis (modes in ratio order, labelled by their engaged
// elements and ratio): link speeds and clutch slips relative to the input above, planet
// speeds relative to their carriers below. Everything is measured before anything is
// drawn: the layout first sizes the title, the legends (outside the plots, in as many
// columns as the panel's height needs), the tick and mode labels and the axis titles at
// the chart's scale, and gives the plots what is left, so no text ever lands on a plot
// or on another text, at any --size. The forward gears are joined by lines; the reverse
// gears stand apart, past a gap on the mode axis, joined only among themselves.
#include "batch/chart/chart_drawing.h"

#include <cairo-svg.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using namespace scheme;
using namespace analysis;

namespace batch {

namespace {

constexpr const char* kFont = "DejaVu Sans";
constexpr const char* kModeAxisTitle = "Передача";
constexpr const char* kSpeedAxisTitle = "Частота вращения / частота входа";
constexpr const char* kUpperCaption = "Скорости звеньев и скольжение муфт (вход O = 1)";
constexpr const char* kLowerCaption = "Скорости сателлитов относительно водила";

struct Colour {
  double r, g, b;
};
// Distinct colours, one per element (at most 13) and then per planetary mechanism.
constexpr Colour kPalette[] = {
    {0.12, 0.47, 0.71}, {0.84, 0.15, 0.16}, {0.17, 0.63, 0.17}, {1.00, 0.50, 0.05}, {0.58, 0.40, 0.74},
    {0.55, 0.34, 0.29}, {0.89, 0.47, 0.76}, {0.50, 0.50, 0.50}, {0.74, 0.74, 0.13}, {0.09, 0.75, 0.81},
    {0.00, 0.00, 0.55}, {0.60, 0.00, 0.30}, {0.30, 0.30, 0.00}, {0.00, 0.40, 0.40}, {0.95, 0.30, 0.50},
    {0.40, 0.20, 0.00}, {0.20, 0.60, 0.90}, {0.60, 0.80, 0.20}, {0.85, 0.65, 0.00}, {0.35, 0.10, 0.60},
    {0.10, 0.10, 0.10}};
constexpr int kPaletteSize = sizeof kPalette / sizeof kPalette[0];

struct Box {
  double x0, y0, x1, y1;
};

struct Range {
  double low, high, step;
};

// Sizes at the chart's scale: 1 at the default 960 x 720, in proportion to the smaller
// of the two ratios otherwise (never so small that the text cannot be read).
struct Metrics {
  double scale;
  double title, caption, tick, legend, mode, axisTitle;  // font sizes
  double line, marker, pad;
  double swatchW, swatchH, legendRow;
};

Metrics metricsFor(int width, int height) {
  const double s = std::max(0.62, std::min(width / 960.0, height / 720.0));
  return {s, 15 * s, 13 * s, 11 * s, 12 * s, 11 * s, 12 * s, 2 * s, 2.5 * s, 8 * s, 18 * s, 8 * s, 18 * s};
}

// Axis limits on round steps (1, 2 or 5 times a power of ten), zero always inside.
Range niceRange(const std::vector<ChartSeries>& series) {
  double low = 0.0, high = 0.0;
  for (const ChartSeries& s : series)
    for (double v : s.values)
      if (std::isfinite(v)) low = std::min(low, v), high = std::max(high, v);
  if (high - low < 1e-9) high = low + 1.0;
  const double raw = (high - low) / 6.0;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  double step = power;
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (m * power >= raw) {
      step = m * power;
      break;
    }
  return {std::floor(low / step) * step, std::ceil(high / step) * step, step};
}

std::string tickLabel(double v, const Range& r) {
  char label[32];
  std::snprintf(label, sizeof label, "%g", std::fabs(v) < r.step * 1e-6 ? 0.0 : v);
  return label;
}

std::string ratioLabel(double ratio) {
  char label[32];
  std::snprintf(label, sizeof label, "%.3f", ratio);
  return label;
}

double textWidth(cairo_t* cr, const std::string& s, double size) {
  cairo_set_font_size(cr, size);
  cairo_text_extents_t e;
  cairo_text_extents(cr, s.c_str(), &e);
  return e.x_advance;
}

void text(cairo_t* cr, double x, double y, const std::string& s, double size, double alignX = 0.0) {
  const double width = textWidth(cr, s, size);
  cairo_move_to(cr, x - alignX * width, y);
  cairo_show_text(cr, s.c_str());
}

void bold(cairo_t* cr, bool on) {
  cairo_select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL, on ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
}

// Places on the mode axis: the forward gears, then one empty place, then the reverse
// gears (the chart's modes come in decreasing ratio, so the reverse ones are last).
struct ModeAxis {
  std::vector<double> place;  // per mode, in slots from 0
  double slots = 1;
  std::size_t forwardCount = 0;
};

ModeAxis modeAxis(const SpeedChart& chart) {
  ModeAxis axis;
  const std::size_t m = chart.ratios.size();
  while (axis.forwardCount < m && chart.ratios[axis.forwardCount] > 0) ++axis.forwardCount;
  const bool gap = axis.forwardCount > 0 && axis.forwardCount < m;
  for (std::size_t i = 0; i < m; ++i)
    axis.place.push_back(static_cast<double>(i) + (gap && i >= axis.forwardCount ? 1.0 : 0.0));
  axis.slots = std::max(1.0, static_cast<double>(m) + (gap ? 1.0 : 0.0));
  return axis;
}

double modeX(const Box& b, const ModeAxis& axis, std::size_t i) {
  return b.x0 + (axis.place[i] + 0.5) * (b.x1 - b.x0) / axis.slots;
}

// The measured layout of the whole chart.
struct Layout {
  Metrics m;
  double titleSize = 0;
  Box upper{}, lower{};
  double legendX = 0, legendColumnWidth = 0;
  int upperColumns = 1, lowerColumns = 1;
  bool turnedModeLabels = false;
  double modeBand = 0;  // height of the mode labels under a panel
};

double widestLegend(cairo_t* cr, const std::vector<ChartSeries>& series, const Metrics& m) {
  double widest = 0;
  for (const ChartSeries& s : series) widest = std::max(widest, textWidth(cr, s.label, m.legend));
  return m.swatchW + 6 * m.scale + widest + m.pad;
}

int columnsFor(std::size_t rows, double height, const Metrics& m) {
  const int perColumn = std::max(1, static_cast<int>((height - 6 * m.scale) / m.legendRow));
  return std::max(1, static_cast<int>((rows + static_cast<std::size_t>(perColumn) - 1) / static_cast<std::size_t>(perColumn)));
}

Layout layoutChart(cairo_t* cr, const SpeedChart& chart) {
  Layout L;
  L.m = metricsFor(chart.width, chart.height);
  const Metrics& m = L.m;
  const double w = chart.width, h = chart.height;
  // The title shrinks until it fits the width.
  bold(cr, true);
  L.titleSize = m.title;
  while (L.titleSize > 6 && textWidth(cr, chart.title, L.titleSize) > w - 2 * m.pad) L.titleSize *= 0.92;
  bold(cr, false);
  const double top = m.pad + L.titleSize * 1.4 + m.caption * 1.6;

  // Mode labels: side by side in two rows when they fit their places, turned otherwise.
  const ModeAxis axis = modeAxis(chart);
  double widestMode = 0;
  for (std::size_t i = 0; i < chart.modeLabels.size(); ++i)
    widestMode = std::max(widestMode, textWidth(cr, chart.modeLabels[i] + " " + ratioLabel(chart.ratios[i]), m.mode));

  // Left: the speed axis title (turned) and the widest tick label; right: the legends.
  const double left = m.pad + m.axisTitle * 1.4 + textWidth(cr, "-00.0", m.tick) + 6 * m.scale;
  L.legendColumnWidth = std::max(widestLegend(cr, chart.speeds, m), widestLegend(cr, chart.planets, m));
  const double bottomTitle = m.axisTitle * 1.8;
  const double gapBetween = m.caption * 2.2;

  // The plot width depends on the legend columns, which depend on the panel heights,
  // which depend on the mode band, which depends on the plot width: settle it in a few
  // rounds (it never needs more than two).
  double right = w - m.pad - L.legendColumnWidth;
  for (int round = 0; round < 3; ++round) {
    const double spacing = (right - left) / axis.slots;
    L.turnedModeLabels = textWidth(cr, "W", m.mode) > 0 && widestMode / 1.6 > spacing * 0.9;
    L.modeBand = L.turnedModeLabels ? widestMode + 10 * m.scale : m.mode * 3.0;
    const double usable = h - top - 2 * L.modeBand - gapBetween - bottomTitle - m.pad;
    L.upper = {left, top, right, top + std::max(20.0, usable * 0.6)};
    L.lower = {left, L.upper.y1 + L.modeBand + gapBetween, right, h - m.pad - bottomTitle - L.modeBand};
    L.upperColumns = columnsFor(chart.speeds.size(), L.upper.y1 - L.upper.y0, m);
    L.lowerColumns = columnsFor(chart.planets.size(), L.lower.y1 - L.lower.y0, m);
    right = w - m.pad - L.legendColumnWidth * std::max(L.upperColumns, L.lowerColumns) - 6 * m.scale;
  }
  L.upper.x1 = L.lower.x1 = right;
  L.legendX = right + 6 * m.scale + m.pad;
  return L;
}

void drawAxes(cairo_t* cr, const Box& b, const Range& r, const std::string& caption, const Metrics& m) {
  cairo_set_line_width(cr, std::max(0.5, m.scale));
  for (double v = r.low; v <= r.high + r.step * 0.5; v += r.step) {
    const double y = b.y1 - (v - r.low) / (r.high - r.low) * (b.y1 - b.y0);
    const double grey = std::fabs(v) < r.step * 1e-6 ? 0.3 : 0.85;
    cairo_set_source_rgb(cr, grey, grey, grey);
    cairo_move_to(cr, b.x0, y);
    cairo_line_to(cr, b.x1, y);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    text(cr, b.x0 - 6 * m.scale, y + m.tick * 0.35, tickLabel(v, r), m.tick, 1.0);
  }
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_rectangle(cr, b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0);
  cairo_stroke(cr);
  bold(cr, true);
  text(cr, b.x0, b.y0 - m.caption * 0.6, caption, m.caption);
  bold(cr, false);
  // The speed axis title, turned, centred on the panel.
  cairo_save(cr);
  cairo_translate(cr, m.pad + m.axisTitle, (b.y0 + b.y1) / 2.0);
  cairo_rotate(cr, -M_PI / 2.0);
  const double width = textWidth(cr, kSpeedAxisTitle, m.axisTitle);
  const double size = width > b.y1 - b.y0 ? m.axisTitle * (b.y1 - b.y0) / width : m.axisTitle;
  text(cr, 0, 0, kSpeedAxisTitle, size, 0.5);
  cairo_restore(cr);
}

void drawModeLabels(cairo_t* cr, const Box& b, const SpeedChart& chart, const ModeAxis& axis, const Layout& L) {
  const Metrics& m = L.m;
  cairo_set_source_rgb(cr, 0, 0, 0);
  for (std::size_t i = 0; i < chart.modeLabels.size(); ++i) {
    const double x = modeX(b, axis, i);
    const std::string ratio = ratioLabel(chart.ratios[i]);
    if (!L.turnedModeLabels) {
      text(cr, x, b.y1 + m.mode * 1.35, chart.modeLabels[i], m.mode, 0.5);
      text(cr, x, b.y1 + m.mode * 2.55, ratio, m.mode * 0.9, 0.5);
      continue;
    }
    cairo_save(cr);
    cairo_translate(cr, x + m.mode * 0.35, b.y1 + 6 * m.scale);
    cairo_rotate(cr, -M_PI / 2.0);
    text(cr, 0, 0, chart.modeLabels[i] + " " + ratio, m.mode, 1.0);
    cairo_restore(cr);
  }
}

// One polyline per group of the mode axis: the forward gears, and apart the reverse ones.
void drawSeries(cairo_t* cr, const Box& b, const Range& r, const ChartSeries& series, const ModeAxis& axis,
                const Metrics& m) {
  const auto y = [&](std::size_t i) { return b.y1 - (series.values[i] - r.low) / (r.high - r.low) * (b.y1 - b.y0); };
  const std::size_t count = series.values.size();
  cairo_set_line_width(cr, m.line);
  for (std::size_t i = 0; i < count; ++i) {
    if (i == 0 || i == axis.forwardCount) cairo_move_to(cr, modeX(b, axis, i), y(i));
    else cairo_line_to(cr, modeX(b, axis, i), y(i));
  }
  cairo_stroke(cr);
  for (std::size_t i = 0; i < count; ++i) {
    cairo_arc(cr, modeX(b, axis, i), y(i), m.marker, 0.0, 2.0 * M_PI);
    cairo_fill(cr);
  }
}

void drawPanel(cairo_t* cr, const Box& b, const Layout& L, int columns, const std::vector<ChartSeries>& series,
               int firstColour, const SpeedChart& chart, const std::string& caption) {
  const Metrics& m = L.m;
  const Range r = niceRange(series);
  const ModeAxis axis = modeAxis(chart);
  drawAxes(cr, b, r, caption, m);
  if (axis.forwardCount > 0 && axis.forwardCount < chart.ratios.size()) {
    // A dashed rule where the reverse gears begin.
    const double x = b.x0 + (static_cast<double>(axis.forwardCount) + 0.5) * (b.x1 - b.x0) / axis.slots;
    const double dash = 4 * m.scale;
    cairo_set_source_rgb(cr, 0.6, 0.6, 0.6);
    cairo_set_dash(cr, &dash, 1, 0);
    cairo_set_line_width(cr, std::max(0.5, m.scale));
    cairo_move_to(cr, x, b.y0);
    cairo_line_to(cr, x, b.y1);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
  }
  const int rows = std::max(1, static_cast<int>((series.size() + static_cast<std::size_t>(columns) - 1) /
                                                static_cast<std::size_t>(columns)));
  for (std::size_t s = 0; s < series.size(); ++s) {
    const Colour& c = kPalette[(static_cast<std::size_t>(firstColour) + s) % kPaletteSize];
    cairo_set_source_rgb(cr, c.r, c.g, c.b);
    drawSeries(cr, b, r, series[s], axis, m);
    // The legend, outside the plot: swatch and label, column by column.
    const double x = L.legendX + L.legendColumnWidth * static_cast<double>(static_cast<int>(s) / rows);
    const double y = b.y0 + 6 * m.scale + m.legendRow * static_cast<double>(static_cast<int>(s) % rows);
    cairo_rectangle(cr, x, y, m.swatchW, m.swatchH);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    text(cr, x + m.swatchW + 6 * m.scale, y + m.swatchH, series[s].label, m.legend);
  }
  drawModeLabels(cr, b, chart, axis, L);
}

void drawChart(cairo_t* cr, const SpeedChart& chart) {
  const double w = chart.width, h = chart.height;
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  const Layout L = layoutChart(cr, chart);
  bold(cr, true);
  cairo_set_source_rgb(cr, 0, 0, 0);
  text(cr, w / 2.0, L.m.pad + L.titleSize, chart.title, L.titleSize, 0.5);
  bold(cr, false);
  drawPanel(cr, L.upper, L, L.upperColumns, chart.speeds, 0, chart, kUpperCaption);
  drawPanel(cr, L.lower, L, L.lowerColumns, chart.planets, static_cast<int>(chart.speeds.size()), chart,
            kLowerCaption);
  text(cr, (L.lower.x0 + L.lower.x1) / 2.0, h - L.m.pad - L.m.axisTitle * 0.4, kModeAxisTitle, L.m.axisTitle, 0.5);
}

int fail(char* message, int size, const std::string& reason) {
  if (size > 0) std::snprintf(message, static_cast<std::size_t>(size), "%s", reason.c_str());
  return 1;
}

// cairo and fontconfig keep caches for the life of the process; they are let go so that
// the process ends with nothing of the module held.
void releaseCaches() {
  cairo_debug_reset_static_data();
  FcFini();
}

// cairo's output, gathered for the one save of the program that every file goes through.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

}  // namespace batch

using namespace batch;

extern "C" __attribute__((visibility("default"))) int veskDrawSpeedChart(const SpeedChart* chart, std::string* bytes,
                                                                         int format, char* message,
                                                                         int messageSize) {
  if (chart->modeLabels.empty()) return fail(message, messageSize, "no mode to draw");
  bytes->clear();
  cairo_surface_t* surface =
      format == CHART_SVG ? cairo_svg_surface_create_for_stream(appendBytes, bytes, chart->width, chart->height)
                          : cairo_image_surface_create(CAIRO_FORMAT_RGB24, chart->width, chart->height);
  if (format == CHART_SVG) cairo_svg_surface_set_document_unit(surface, CAIRO_SVG_UNIT_PX);
  cairo_t* cr = cairo_create(surface);
  drawChart(cr, *chart);
  cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  if (status == CAIRO_STATUS_SUCCESS && format == CHART_PNG)
    status = cairo_surface_write_to_png_stream(surface, appendBytes, bytes);
  cairo_surface_finish(surface);
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  releaseCaches();
  if (status != CAIRO_STATUS_SUCCESS)
    return fail(message, messageSize, std::string("cannot draw the chart: ") + cairo_status_to_string(status));
  return 0;
}
