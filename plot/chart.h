// Drawing a chart on a page: a data-to-page transform over an area, axes with
// round ticks, line series broken at NaN, shaded bands, markers, labels that
// keep out of each other's way, and a legend. All sizes in drawing units.
#pragma once

#include <cairo.h>

#include <string>
#include <vector>

#include "plot/ticks.h"

struct rgb {
    double r, g, b;
};

// The palette: distinct in colour and in lightness, so it survives a grey
// printer and the common colour-blindness; curves take them in order.
constexpr rgb SERIES_COLOUR[] = {
    {0.000, 0.447, 0.698}, // blue
    {0.835, 0.369, 0.000}, // vermilion
    {0.000, 0.620, 0.451}, // bluish green
    {0.800, 0.475, 0.655}, // reddish purple
    {0.902, 0.624, 0.000}, // orange
    {0.337, 0.706, 0.914}, // sky blue
    {0.000, 0.000, 0.000}, // black
};
constexpr int SERIES_COLOURS = sizeof SERIES_COLOUR / sizeof SERIES_COLOUR[0];
constexpr rgb INK = {0.10, 0.10, 0.10};       // frame, text
constexpr rgb GRID = {0.87, 0.87, 0.87};      // grid lines
constexpr rgb REFERENCE = {0.35, 0.35, 0.35}; // lap and port lines
constexpr rgb BAND = {0.85, 0.85, 0.85};      // where the gear cannot be assembled

constexpr double FONT_TEXT = 15;  // tick labels, legend, pin letters
constexpr double FONT_AXIS = 17;  // axis titles
constexpr double FONT_TITLE = 22; // the page's title

// How a line is drawn; dash indexes DASH_PATTERN (0 solid).
struct pen {
    rgb colour;
    double width;
    int dash;
};
constexpr int DASHES = 6; // solid, dashed, dotted, dash-dot, long dash, dash-dot-dot

struct rect {
    double x, y, w, h;
};

// An axis: the range it shows, ticks at the multiples of step inside it, a title.
struct axis {
    double lo, hi;
    double step;
    std::string title;
};
// The axis that runs over the ticks.
axis axis_of(const tick_set& t, const std::string& title);

// A chart area on the page with the data range it shows; y grows upwards.
struct chart {
    cairo_t* cr;
    rect area;
    axis x, y;
    double px(double vx) const { return area.x + (vx - x.lo) / (x.hi - x.lo) * area.w; }
    double py(double vy) const { return area.y + area.h - (vy - y.lo) / (y.hi - y.lo) * area.h; }
};

// One entry of a legend: a line sample (or a filled box) and its words.
struct legend_entry {
    std::string text;
    pen line;
    bool box = false; // a filled swatch in line.colour instead of a line
};

// Boxes already taken by text on a page, so that labels placed later keep clear.
struct label_space {
    std::vector<rect> taken;
    rect bounds; // labels stay inside
};

// Text anchored at (x, y): ax 0 left, 0.5 centre, 1 right; ay 0 top, 0.5
// middle, 1 baseline. Returns the box it covers.
rect draw_text(cairo_t* cr, double x, double y, const std::string& s, double size, double ax,
               double ay, rgb colour = INK);
// The width of the text at the given size.
double text_width(cairo_t* cr, const std::string& s, double size);
// The page's title, centred at the top; returns the height it took.
double draw_title(cairo_t* cr, double page_w, const std::string& title,
                  const std::string& subtitle);

// The grid, frame, tick labels and axis titles of the chart.
void chart_axes(const chart& c);
// A line through the points, broken wherever x or y is NaN, clipped to the area.
void chart_series(const chart& c, const double* x, const double* y, int n, const pen& p);
// A horizontal line across the area at y, with an optional label at its right end.
void chart_hline(const chart& c, double y, const pen& p, const std::string& label = "");
// A shaded band from x0 to x1 across the whole height of the area.
void chart_band(const chart& c, double x0, double x1, rgb colour);
// A round marker at a data point.
void chart_marker(const chart& c, double x, double y, rgb colour, double radius = 4.5);

// Sets the pen on the context.
void use_pen(cairo_t* cr, const pen& p);
// A place for a label beside a point: the text anchored (ax, ay) at the point
// moved by (dx, dy) text sizes.
struct spot {
    double dx, dy, ax, ay;
};
// Round a point: right, left, above, below, then further out.
extern const std::vector<spot> AROUND;
// Draws the text near (x, y) at the first spot where it overlaps no taken box
// and stays in bounds (the first spot when none is free), and takes its box.
rect place_label(cairo_t* cr, label_space& space, double x, double y, const std::string& s,
                 double size, rgb colour, const std::vector<spot>& spots = AROUND);
// The entries a legend column holds within height h, balanced so that n
// entries fill their columns evenly.
int legend_rows(double h, int n);
// The width a legend of these entries takes, laid out in columns of at most
// `rows` entries (0: one column).
double legend_width(cairo_t* cr, const std::vector<legend_entry>& entries, int rows = 0);
// Takes small boxes along the series (data coordinates) so that labels keep off it.
void take_path(const chart& c, label_space& space, const double* x, const double* y, int n);
// A legend in a box with its top-left corner at (x, y), in columns of at most
// `rows` entries (0: one column) filled from the top; returns its box.
rect draw_legend(cairo_t* cr, double x, double y, const std::vector<legend_entry>& entries,
                 int rows = 0);
// True when two boxes overlap.
bool boxes_meet(const rect& a, const rect& b);
