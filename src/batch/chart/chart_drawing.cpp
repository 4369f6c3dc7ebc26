// Drawing of the speed chart with cairo: SpeedChart in, the bytes of an SVG or PNG file out.
//
// Two panels share the mode axis (modes in ratio order, labelled by their engaged
// elements and ratio): link speeds and clutch slips relative to the input above, planet
// speeds relative to their carriers below, each with its legend on the right: one
// coloured swatch and label per series.
#include "batch/chart/chart_drawing.h"

#include <cairo-svg.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

using namespace scheme;

namespace batch {

namespace {

constexpr const char* kFont = "DejaVu Sans";
constexpr double kSwatchWidth = 18.0;
constexpr double kSwatchHeight = 8.0;
constexpr double kLegendRow = 18.0;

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

void setColour(cairo_t* cr, const Colour& c) { cairo_set_source_rgb(cr, c.r, c.g, c.b); }

void text(cairo_t* cr, double x, double y, const std::string& s, double size, double alignX = 0.0) {
  cairo_set_font_size(cr, size);
  cairo_text_extents_t e;
  cairo_text_extents(cr, s.c_str(), &e);
  cairo_move_to(cr, x - alignX * e.x_advance, y);
  cairo_show_text(cr, s.c_str());
}

double modeX(const Box& b, std::size_t i, std::size_t count) {
  return b.x0 + (static_cast<double>(i) + 0.5) * (b.x1 - b.x0) / static_cast<double>(count);
}

void drawAxes(cairo_t* cr, const Box& b, const Range& r, const std::string& caption) {
  cairo_set_line_width(cr, 1.0);
  for (double v = r.low; v <= r.high + r.step * 0.5; v += r.step) {
    const double y = b.y1 - (v - r.low) / (r.high - r.low) * (b.y1 - b.y0);
    cairo_set_source_rgb(cr, std::fabs(v) < r.step * 1e-6 ? 0.3 : 0.85, std::fabs(v) < r.step * 1e-6 ? 0.3 : 0.85,
                         std::fabs(v) < r.step * 1e-6 ? 0.3 : 0.85);
    cairo_move_to(cr, b.x0, y);
    cairo_line_to(cr, b.x1, y);
    cairo_stroke(cr);
    char label[32];
    std::snprintf(label, sizeof label, "%g", std::fabs(v) < r.step * 1e-6 ? 0.0 : v);
    cairo_set_source_rgb(cr, 0, 0, 0);
    text(cr, b.x0 - 6, y + 4, label, 11, 1.0);
  }
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_rectangle(cr, b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0);
  cairo_stroke(cr);
  cairo_select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  text(cr, b.x0, b.y0 - 8, caption, 13);
  cairo_select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
}

// Mode labels under a panel: elements, and the ratio below them; turned when crowded.
void drawModeLabels(cairo_t* cr, const Box& b, const SpeedChart& chart) {
  const std::size_t m = chart.modeLabels.size();
  const double spacing = (b.x1 - b.x0) / static_cast<double>(std::max<std::size_t>(m, 1));
  cairo_set_font_size(cr, 11);
  double widest = 0.0;
  for (const std::string& s : chart.modeLabels) {
    cairo_text_extents_t e;
    cairo_text_extents(cr, s.c_str(), &e);
    widest = std::max(widest, e.x_advance);
  }
  const bool turned = widest > spacing * 0.9;
  cairo_set_source_rgb(cr, 0, 0, 0);
  for (std::size_t i = 0; i < m; ++i) {
    char ratio[32];
    std::snprintf(ratio, sizeof ratio, "%.3f", chart.ratios[i]);
    const double x = modeX(b, i, m);
    if (!turned) {
      text(cr, x, b.y1 + 15, chart.modeLabels[i], 11, 0.5);
      text(cr, x, b.y1 + 28, ratio, 10, 0.5);
      continue;
    }
    cairo_save(cr);
    cairo_translate(cr, x + 4, b.y1 + 8);
    cairo_rotate(cr, -M_PI / 2.0);
    text(cr, 0, 0, chart.modeLabels[i] + " " + ratio, 10, 1.0);
    cairo_restore(cr);
  }
}

void drawPanel(cairo_t* cr, const Box& b, double legendX, const std::vector<ChartSeries>& series, int firstColour,
               const SpeedChart& chart, const std::string& caption) {
  const Range r = niceRange(series);
  drawAxes(cr, b, r, caption);
  const std::size_t m = chart.modeLabels.size();
  for (std::size_t s = 0; s < series.size(); ++s) {
    const Colour& c = kPalette[(static_cast<std::size_t>(firstColour) + s) % kPaletteSize];
    setColour(cr, c);
    cairo_set_line_width(cr, 2.0);
    for (std::size_t i = 0; i < m; ++i) {
      const double y = b.y1 - (series[s].values[i] - r.low) / (r.high - r.low) * (b.y1 - b.y0);
      if (i == 0) cairo_move_to(cr, modeX(b, i, m), y);
      else cairo_line_to(cr, modeX(b, i, m), y);
    }
    cairo_stroke(cr);
    for (std::size_t i = 0; i < m; ++i) {
      const double y = b.y1 - (series[s].values[i] - r.low) / (r.high - r.low) * (b.y1 - b.y0);
      cairo_arc(cr, modeX(b, i, m), y, 2.5, 0.0, 2.0 * M_PI);
      cairo_fill(cr);
    }
    // The legend: swatch and label.
    const double y = b.y0 + 6 + kLegendRow * static_cast<double>(s);
    cairo_rectangle(cr, legendX, y, kSwatchWidth, kSwatchHeight);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    text(cr, legendX + kSwatchWidth + 6, y + kSwatchHeight, series[s].label, 12);
  }
  drawModeLabels(cr, b, chart);
}

void drawChart(cairo_t* cr, const SpeedChart& chart) {
  const double w = chart.width, h = chart.height;
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_source_rgb(cr, 0, 0, 0);
  text(cr, w / 2.0, 24, chart.title, 15, 0.5);
  cairo_select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  const double left = 60, right = w - 120, legendX = w - 105, labels = 70, top = 58;
  const double usable = h - top - 2 * labels - 28;
  const Box upper{left, top, right, top + usable * 0.6};
  const Box lower{left, upper.y1 + labels + 28, right, h - labels};
  drawPanel(cr, upper, legendX, chart.speeds, 0, chart, "Скорости звеньев и скольжение муфт (вход O = 1)");
  drawPanel(cr, lower, legendX, chart.planets, static_cast<int>(chart.speeds.size()), chart,
            "Скорости сателлитов относительно водила");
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
