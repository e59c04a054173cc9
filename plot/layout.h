// What the plots share: opening and closing the page with the result's words,
// the place of the chart on the page, the pens of the series.
#pragma once

#include <string>

#include "plot/chart.h"
#include "plot/page.h"
#include "plot/plots.h"

constexpr double MARGIN = 24;      // round the page's content
constexpr double LEFT_ROOM = 96;   // y tick labels and title
constexpr double BOTTOM_ROOM = 70; // x tick labels and title
constexpr double LEGEND_ROOM = 20; // between the chart and its legend

// Opens the page for the target, or sets res to cannot_write.
bool start_page(plot_page& pg, const plot_target& t, plot_result& res);
// Where chart c lies on the page's target, for res.view.
plot_view view_of(const chart& c, const plot_page& pg);
// Writes the page out, or sets res to cannot_write.
bool end_page(plot_page& pg, plot_result& res);
// The chart's area between the title (ending at top) and a legend column of
// width legend_w at the right, down to `bottom`.
rect chart_area(const plot_page& pg, double top, double legend_w, double bottom);
// The i-th series' pen: the palette in order, then again in each dash
// pattern; the first SERIES_PENS differ from each other.
pen series_pen(int i);
constexpr int SERIES_PENS = SERIES_COLOURS * DASHES;
// The exhaust lap in words after `lead` ("exhaust lap " or "exhaust lap ±"):
// a negative lap is a clearance, "exhaust clearance 2".
std::string exhaust_text(double exlap, const std::string& lead);
// An angle for people: "15°", "-2.5°".
std::string degree_text(double v);
// A number for people: up to `digits` significant figures.
std::string number(double v, int digits = 4);
