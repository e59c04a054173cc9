// Axes, series, bands, labels and legends on a cairo context.
#include "plot/chart.h"

#include "geometry/numeric.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// --- constants ---

static constexpr double ASCENT = 0.76;  // of the font size: capitals above the baseline
static constexpr double DESCENT = 0.24; // of the font size: below the baseline
static constexpr double TICK = 6;       // tick mark length
static constexpr double FAR = 1e6;      // page coordinates are held within this
static constexpr double LEGEND_PAD = 8, LEGEND_SWATCH = 30, LEGEND_GAP = 8;
static constexpr double LEGEND_COLUMN_GAP = 18; // between a column's text and the next swatch
static constexpr double LEGEND_LINE = FONT_TEXT * 1.5; // from one entry to the next
// Dash patterns (drawing units), each short enough to show twice in a legend's swatch.
static constexpr double DASH_PATTERN[DASHES][6] = {{0, 0, 0, 0, 0, 0},  {9, 5, 0, 0, 0, 0},
                                                   {2, 4, 0, 0, 0, 0},  {10, 4, 2, 4, 0, 0},
                                                   {20, 5, 0, 0, 0, 0}, {10, 4, 2, 4, 2, 4}};
static constexpr int DASH_LEN[DASHES] = {0, 2, 2, 4, 2, 6};

const std::vector<spot> AROUND = {
    {0.4, -0.3, 0, 1},  {0.4, 0.3, 0, 0},  {-0.4, -0.3, 1, 1}, {-0.4, 0.3, 1, 0}, {0, -0.5, 0.5, 1},
    {0, 0.5, 0.5, 0},   {0.6, 0, 0, 0.5},  {-0.6, 0, 1, 0.5},  {0.9, -1.2, 0, 1}, {0.9, 1.2, 0, 0},
    {-0.9, -1.2, 1, 1}, {-0.9, 1.2, 1, 0}, {0, -1.8, 0.5, 1},  {0, 1.8, 0.5, 0},
};

// --- internal declarations ---

static std::string tick_text(double v, double step);
static std::vector<double> tick_values(const axis& a);
static double held(double v);
static rect text_box(cairo_t* cr, double x, double y, const std::string& s, double size, double ax,
                     double ay, double* bx, double* by);

// --- public routines ---

// Text at an anchor, measured so that callers can keep other text clear of it.
rect draw_text(cairo_t* cr, double x, double y, const std::string& s, double size, double ax,
               double ay, rgb colour)
{
    double bx, by;
    const rect box = text_box(cr, x, y, s, size, ax, ay, &bx, &by);
    cairo_set_source_rgb(cr, colour.r, colour.g, colour.b);
    cairo_move_to(cr, bx, by);
    cairo_show_text(cr, s.c_str());
    cairo_new_path(cr);
    return box;
}

// The advance of the text at the given size.
double text_width(cairo_t* cr, const std::string& s, double size)
{
    cairo_set_font_size(cr, size);
    cairo_text_extents_t te;
    cairo_text_extents(cr, s.c_str(), &te);
    return te.x_advance;
}

// Title and a smaller line under it, centred.
double draw_title(cairo_t* cr, double page_w, const std::string& title, const std::string& subtitle)
{
    const rect t = draw_text(cr, page_w / 2, 16, title, FONT_TITLE, 0.5, 0);
    if (subtitle.empty())
        return t.y + t.h;
    const rect s = draw_text(cr, page_w / 2, t.y + t.h + 6, subtitle, FONT_TEXT, 0.5, 0, REFERENCE);
    return s.y + s.h;
}

// Ticks from the first multiple of the step at or above lo.
axis axis_of(const tick_set& t, const std::string& title)
{
    return {t.lo, t.hi, t.step, title};
}

// Grid under everything, then the frame, ticks and their numbers.
void chart_axes(const chart& c)
{
    cairo_t* cr = c.cr;
    const rect& a = c.area;
    std::vector<double> xs, ys;
    for (double v : tick_values(c.x))
        xs.push_back(v);
    for (double v : tick_values(c.y))
        ys.push_back(v);
    cairo_save(cr);
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgb(cr, GRID.r, GRID.g, GRID.b);
    for (double v : xs) {
        cairo_move_to(cr, c.px(v), a.y);
        cairo_line_to(cr, c.px(v), a.y + a.h);
    }
    for (double v : ys) {
        cairo_move_to(cr, a.x, c.py(v));
        cairo_line_to(cr, a.x + a.w, c.py(v));
    }
    cairo_stroke(cr);

    cairo_set_source_rgb(cr, INK.r, INK.g, INK.b);
    cairo_set_line_width(cr, 1.2);
    cairo_rectangle(cr, a.x, a.y, a.w, a.h);
    for (double v : xs) {
        cairo_move_to(cr, c.px(v), a.y + a.h);
        cairo_line_to(cr, c.px(v), a.y + a.h + TICK);
    }
    for (double v : ys) {
        cairo_move_to(cr, a.x, c.py(v));
        cairo_line_to(cr, a.x - TICK, c.py(v));
    }
    cairo_stroke(cr);

    double widest = 0;
    for (double v : xs)
        draw_text(cr, c.px(v), a.y + a.h + TICK + 4, tick_text(v, c.x.step), FONT_TEXT, 0.5, 0);
    for (double v : ys) {
        const rect r =
            draw_text(cr, a.x - TICK - 4, c.py(v), tick_text(v, c.y.step), FONT_TEXT, 1, 0.5);
        widest = std::max(widest, r.w);
    }
    if (!c.x.title.empty())
        draw_text(cr, a.x + a.w / 2, a.y + a.h + TICK + 10 + FONT_TEXT * 1.2, c.x.title, FONT_AXIS,
                  0.5, 0);
    if (!c.y.title.empty()) {
        cairo_save(cr);
        cairo_translate(cr, a.x - TICK - 12 - widest, a.y + a.h / 2);
        cairo_rotate(cr, -pi / 2);
        draw_text(cr, 0, 0, c.y.title, FONT_AXIS, 0.5, 1);
        cairo_restore(cr);
    }
    cairo_restore(cr);
}

// One path for the whole series: a new stroke starts after every gap.
void chart_series(const chart& c, const double* x, const double* y, int n, const pen& p)
{
    cairo_t* cr = c.cr;
    cairo_save(cr);
    cairo_rectangle(cr, c.area.x, c.area.y, c.area.w, c.area.h);
    cairo_clip(cr);
    bool down = false;
    for (int i = 0; i < n; i++) {
        if (std::isnan(x[i]) || std::isnan(y[i])) {
            down = false;
            continue;
        }
        const double px = held(c.px(x[i])), py = held(c.py(y[i]));
        if (down)
            cairo_line_to(cr, px, py);
        else
            cairo_move_to(cr, px, py);
        down = true;
    }
    use_pen(cr, p);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
    cairo_restore(cr);
}

// Across the area; the label sits just above the line at the right.
void chart_hline(const chart& c, double y, const pen& p, const std::string& label)
{
    const double py = c.py(y);
    if (!(py >= c.area.y && py <= c.area.y + c.area.h))
        return;
    cairo_t* cr = c.cr;
    cairo_save(cr);
    cairo_move_to(cr, c.area.x, py);
    cairo_line_to(cr, c.area.x + c.area.w, py);
    use_pen(cr, p);
    cairo_stroke(cr);
    cairo_restore(cr);
    if (!label.empty())
        draw_text(cr, c.area.x + c.area.w - 6, py - 3, label, FONT_TEXT * 0.85, 1, 1, p.colour);
}

// Clipped to the area like a series.
void chart_band(const chart& c, double x0, double x1, rgb colour)
{
    cairo_t* cr = c.cr;
    cairo_save(cr);
    cairo_rectangle(cr, c.area.x, c.area.y, c.area.w, c.area.h);
    cairo_clip(cr);
    const double a = held(c.px(x0)), b = held(c.px(x1));
    cairo_rectangle(cr, std::min(a, b), c.area.y, std::fabs(b - a), c.area.h);
    cairo_set_source_rgb(cr, colour.r, colour.g, colour.b);
    cairo_fill(cr);
    cairo_restore(cr);
}

// A filled dot with a white rim, visible on a curve of the same colour.
void chart_marker(const chart& c, double x, double y, rgb colour, double radius)
{
    cairo_t* cr = c.cr;
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_arc(cr, held(c.px(x)), held(c.py(y)), radius, 0, 2 * pi);
    cairo_set_source_rgb(cr, colour.r, colour.g, colour.b);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
    cairo_restore(cr);
}

// Colour, width and dash pattern.
void use_pen(cairo_t* cr, const pen& p)
{
    cairo_set_source_rgb(cr, p.colour.r, p.colour.g, p.colour.b);
    cairo_set_line_width(cr, p.width);
    const int d = p.dash >= 0 && p.dash < DASHES ? p.dash : 0;
    cairo_set_dash(cr, DASH_PATTERN[d], DASH_LEN[d], 0);
}

// First free spot wins; a crowded label still gets drawn.
rect place_label(cairo_t* cr, label_space& space, double x, double y, const std::string& s,
                 double size, rgb colour, const std::vector<spot>& spots)
{
    const rect& bd = space.bounds;
    const spot* chosen = spots.empty() ? nullptr : &spots[0];
    for (const spot& sp : spots) {
        double bx, by;
        const rect r =
            text_box(cr, x + sp.dx * size, y + sp.dy * size, s, size, sp.ax, sp.ay, &bx, &by);
        if (r.x < bd.x || r.y < bd.y || r.x + r.w > bd.x + bd.w || r.y + r.h > bd.y + bd.h)
            continue;
        const bool clear = std::none_of(space.taken.begin(), space.taken.end(),
                                        [&r](const rect& t) { return boxes_meet(r, t); });
        if (clear) {
            chosen = &sp;
            break;
        }
    }
    const spot sp = chosen ? *chosen : spot{0.4, -0.3, 0, 1};
    const rect r = draw_text(cr, x + sp.dx * size, y + sp.dy * size, s, size, sp.ax, sp.ay, colour);
    space.taken.push_back(r);
    return r;
}

// Boxes every few units along each segment; NaN breaks the path as in a series.
void take_path(const chart& c, label_space& space, const double* x, const double* y, int n)
{
    const double half = 2.5, every = 4; // drawing units
    for (int i = 1; i < n; i++) {
        if (std::isnan(x[i - 1] + y[i - 1] + x[i] + y[i]))
            continue;
        const double x0 = c.px(x[i - 1]), y0 = c.py(y[i - 1]);
        const double x1 = c.px(x[i]), y1 = c.py(y[i]);
        const double len = std::hypot(x1 - x0, y1 - y0);
        const int steps = static_cast<int>(std::min(len / every, 2000.0)) + 1;
        for (int k = 0; k <= steps; k++) {
            const double f = static_cast<double>(k) / steps;
            space.taken.push_back(
                {x0 + (x1 - x0) * f - half, y0 + (y1 - y0) * f - half, 2 * half, 2 * half});
        }
    }
}

// As many lines as fit, then as few columns as hold them all.
int legend_rows(double h, int n)
{
    const int fit =
        std::max(1, static_cast<int>((h - LEGEND_PAD * 2 + LEGEND_LINE - FONT_TEXT) / LEGEND_LINE));
    const int columns = std::max(1, (n + fit - 1) / fit);
    return (n + columns - 1) / columns;
}

// Each column as wide as its widest text, the columns side by side, padded.
double legend_width(cairo_t* cr, const std::vector<legend_entry>& entries, int rows)
{
    const std::size_t per = rows > 0 ? static_cast<std::size_t>(rows) : entries.size();
    double w = LEGEND_PAD * 2;
    for (std::size_t first = 0; first < entries.size(); first += per) {
        double widest = 0;
        for (std::size_t i = first; i < std::min(entries.size(), first + per); i++)
            widest = std::max(widest, text_width(cr, entries[i].text, FONT_TEXT));
        w += (first > 0 ? LEGEND_COLUMN_GAP : 0) + LEGEND_SWATCH + LEGEND_GAP + widest;
    }
    return w;
}

// A white box with a thin border, one line per entry, the columns side by side.
rect draw_legend(cairo_t* cr, double x, double y, const std::vector<legend_entry>& entries,
                 int rows)
{
    const double line_h = LEGEND_LINE;
    const std::size_t per = rows > 0 ? static_cast<std::size_t>(rows) : entries.size();
    const double w = legend_width(cr, entries, rows);
    const double h = LEGEND_PAD * 2 + line_h * std::min(per, entries.size()) - (line_h - FONT_TEXT);
    cairo_save(cr);
    cairo_rectangle(cr, x, y, w, h);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, GRID.r * 0.8, GRID.g * 0.8, GRID.b * 0.8);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    double left = x + LEGEND_PAD, widest = 0;
    for (std::size_t i = 0; i < entries.size(); i++) {
        const legend_entry& e = entries[i];
        if (i > 0 && i % per == 0) { // the next column
            left += LEGEND_SWATCH + LEGEND_GAP + widest + LEGEND_COLUMN_GAP;
            widest = 0;
        }
        widest = std::max(widest, text_width(cr, e.text, FONT_TEXT));
        const double mid = y + LEGEND_PAD + line_h * static_cast<double>(i % per) + FONT_TEXT / 2;
        if (e.box) {
            cairo_rectangle(cr, left, mid - FONT_TEXT / 2, LEGEND_SWATCH, FONT_TEXT);
            cairo_set_source_rgb(cr, e.line.colour.r, e.line.colour.g, e.line.colour.b);
            cairo_fill(cr);
        } else {
            cairo_move_to(cr, left, mid);
            cairo_line_to(cr, left + LEGEND_SWATCH, mid);
            use_pen(cr, e.line);
            cairo_stroke(cr);
        }
        draw_text(cr, left + LEGEND_SWATCH + LEGEND_GAP, mid, e.text, FONT_TEXT, 0, 0.5);
    }
    cairo_restore(cr);
    return {x, y, w, h};
}

// Open boxes: touching edges do not count.
bool boxes_meet(const rect& a, const rect& b)
{
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// --- internal routines ---

// Enough decimals for the step and no more; never "-0".
static std::string tick_text(double v, double step)
{
    if (std::fabs(v) < step * 1e-6)
        v = 0;
    const int decimals = std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// The multiples of the step from lo to hi, each rounded onto its multiple.
static std::vector<double> tick_values(const axis& a)
{
    std::vector<double> out;
    if (!(a.step > 0) || !(a.hi > a.lo))
        return out;
    const double first = std::ceil(a.lo / a.step - 1e-9);
    for (int i = 0;; i++) {
        const double v = (first + i) * a.step;
        if (v > a.hi + a.step * 1e-9 || i > 1000)
            break;
        out.push_back(v);
    }
    return out;
}

// cairo holds coordinates in fixed point; a point far off the page is drawn at
// the same place on the far side.
static double held(double v)
{
    return std::clamp(v, -FAR, FAR);
}

// The box of the text placed at an anchor, and its baseline origin.
static rect text_box(cairo_t* cr, double x, double y, const std::string& s, double size, double ax,
                     double ay, double* bx, double* by)
{
    const double w = text_width(cr, s, size);
    const double top = -ASCENT * size, bottom = DESCENT * size;
    // ay: 0 the top of the capitals, 0.5 their middle, 1 the baseline
    const double base = y + (1 - ay) * ASCENT * size;
    *bx = x - ax * w;
    *by = base;
    return {*bx, base + top, w, bottom - top};
}
