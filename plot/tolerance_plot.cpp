// The spread of the valve events over the tolerances, and the shares of the
// cut-off imbalance's variance.
#include "plot/tolerance_plot.h"

#include <algorithm>
#include <cmath>

#include "plot/layout.h"

// --- constants ---

static constexpr double PANEL_GAP = 60;    // between the charts, room for the event names
// The remaining 0.2 of each slot is split evenly on both sides of a group, 0.1 each, so
// neighbouring groups stay 0.2 of a slot apart.
static constexpr double GROUP_FILL = 0.8;  // of an event's slot taken by its settings' marks
// With three settings each setting gets 0.8 / 3 ≈ 0.267 of a slot, and its box is 0.267 × 0.6 ≈
// 0.16 of a slot wide.
static constexpr double BOX_FILL = 0.6;    // of a setting's slot taken by its box
static constexpr double MARK_RADIUS = 3.0; // the nominal's dot
// These are indices into each setting's ev array and into TOL_EVENT_NAME; the count of 7 passed
// with this array in plot_tolerance must match its length.
static constexpr int PERCENT_EVENTS[] = {TE_FRONT_CUT,       TE_BACK_CUT,     TE_CUT_IMBALANCE,
                                         TE_FRONT_RELEASE,   TE_BACK_RELEASE, TE_FRONT_COMPRESSION,
                                         TE_BACK_COMPRESSION};
// These are drawn in the second chart; the count of 5 passed with this array in plot_tolerance
// must match its length.
static constexpr int LENGTH_EVENTS[] = {TE_FRONT_LEAD, TE_BACK_LEAD, TE_FRONT_PORT, TE_BACK_PORT,
                                        TE_PORT_IMBALANCE};

// --- internal declarations ---

static void spread_chart(cairo_t* cr, const rect& area, const std::vector<tol_setting>& res,
                         const int* events, int n, const std::string& title);
static void share_chart(cairo_t* cr, const rect& area, const std::vector<tol_setting>& res);
static std::vector<int> shown_sources(const std::vector<tol_setting>& res);
static void slot_labels(const chart& c, const std::vector<std::string>& words);

// --- public routines ---

// Two spread charts (percent of the stroke, then lengths) and the bars, with
// the settings' colours in the legend.
plot_result plot_tolerance(const locodata& loco, const std::vector<tol_setting>& res,
                           const std::vector<std::string>& names, const plot_target& t)
{
    plot_result res_out{plot_fault::none, "", {}, {}};
    // An empty res also ends here, since none_of is true on an empty range; settings that were not
    // solved otherwise keep their legend entry and get no marks in the spread charts.
    if (std::none_of(res.begin(), res.end(), [](const tol_setting& s) { return s.solved; })) {
        res_out.fault = plot_fault::nothing_solved;
        res_out.message = "no setting could be studied";
        return res_out;
    }
    plot_page pg;
    // When the page cannot be started, res_out is returned as start_page left it.
    if (!start_page(pg, t, res_out))
        return res_out;
    cairo_t* cr = pg.cr;
    const double top =
        draw_title(cr, pg.width, std::string(loco.name) + ": valve events over the tolerances",
                   "change from the nominal design: line worst case, box 5th to 95th "
                   "percentile, dot median");
    // One legend entry per setting, with names indexed alongside res, so names needs at least
    // res.size() entries.
    std::vector<legend_entry> legend;
    for (std::size_t a = 0; a < res.size(); a++)
        legend.push_back(
            {names[a] + " (" + degree_text(res[a].w) + ")" + (res[a].solved ? "" : ": not studied"),
             series_pen(static_cast<int>(a)), true});
    const double bottom = pg.height - BOTTOM_ROOM;
    const int rows = legend_rows(bottom - (top + 30), static_cast<int>(legend.size()));
    const double legend_w = legend_width(cr, legend, rows);
    const rect all = chart_area(pg, top + 30, legend_w, bottom);
    // The three charts share the height left after two gaps: an area 900 high gives (900 − 120) /
    // 3 = 260 each.
    const double h = (all.h - 2 * PANEL_GAP) / 3;
    spread_chart(cr, {all.x, all.y, all.w, h}, res, PERCENT_EVENTS, 7, "change (% of stroke)");
    spread_chart(cr, {all.x, all.y + h + PANEL_GAP, all.w, h}, res, LENGTH_EVENTS, 5,
                 "change (length)");
    // The third chart starts two chart heights and two gaps below the top.
    share_chart(cr, {all.x, all.y + 2 * (h + PANEL_GAP), all.w, h}, res);
    draw_legend(cr, all.x + all.w + LEGEND_ROOM, all.y, legend, rows);
    end_page(pg, res_out);
    return res_out;
}

// --- internal routines ---

// One slot per event; in it one mark per setting: the worst case as a line,
// the percentiles as a box with the median's dot.
static void spread_chart(cairo_t* cr, const rect& area, const std::vector<tol_setting>& res,
                         const int* events, int n, const std::string& title)
{
    // The 0 keeps the zero line inside the y range even when every change has one sign; with no
    // changes at all, the single value is widened by nice_ticks.
    std::vector<double> ys{0};
    for (const tol_setting& s : res)
        for (int k = 0; k < n && s.solved; k++) {
            const tol_spread& p = s.ev[events[k]];
            if (p.has_worst) {
                ys.push_back(p.worst_lo - p.nominal);
                ys.push_back(p.worst_hi - p.nominal);
            }
            // A box needs both the percentiles and the nominal they are measured from.
            if (p.has_percentiles && p.has_nominal) {
                ys.push_back(p.p05 - p.nominal);
                ys.push_back(p.p95 - p.nominal);
            }
        }
    // No ticks along x (a step of 0): the slots are named instead.
    chart c{cr,
            area,
            {1, 1.0 + n, 0, ""},
            axis_of(nice_ticks(ys.data(), static_cast<int>(ys.size()), 6), title)};
    // Slot k spans x from 1 + k to 2 + k, so seven events give an axis from 1 to 8, and
    // slot_labels centres each name at 1.5 + k.
    chart_axes(c);
    chart_hline(c, 0, {REFERENCE, 1, 0});
    // This is each setting's width within a group; with two settings it is 0.4, and the max with 1
    // keeps an empty res from dividing by zero.
    const double per = GROUP_FILL / static_cast<double>(std::max<std::size_t>(res.size(), 1));
    for (std::size_t a = 0; a < res.size(); a++) {
        const tol_setting& s = res[a];
        const pen pn = series_pen(static_cast<int>(a));
        for (int k = 0; k < n && s.solved; k++) {
            const tol_spread& p = s.ev[events[k]];
            // This is the centre of setting a's mark: with k = 0, a = 1 and two settings it is 1 +
            // 0 + 0.1 + 0.4 × 1.5 = 1.7.
            const double x = 1 + k + (1 - GROUP_FILL) / 2 + per * (a + 0.5);
            if (p.has_worst) {
                use_pen(cr, {pn.colour, 1.4, 0});
                cairo_move_to(cr, c.px(x), c.py(p.worst_lo - p.nominal));
                cairo_line_to(cr, c.px(x), c.py(p.worst_hi - p.nominal));
                cairo_stroke(cr);
            }
            if (p.has_percentiles && p.has_nominal) {
                // The half-width is converted to pixels through px, so the box scales with the
                // chart's width.
                const double half = (c.px(x + per * BOX_FILL / 2) - c.px(x));
                const double y0 = c.py(p.p95 - p.nominal), y1 = c.py(p.p05 - p.nominal);
                // The height is held to at least one pixel, so a box whose 5th and 95th
                // percentiles coincide still shows.
                cairo_rectangle(cr, c.px(x) - half, y0, 2 * half, std::max(y1 - y0, 1.0));
                cairo_set_source_rgb(cr, pn.colour.r, pn.colour.g, pn.colour.b);
                cairo_fill(cr);
                // The median's dot is drawn after the fill, so it lies on top of the box.
                chart_marker(c, x, p.p50 - p.nominal, INK, MARK_RADIUS);
            }
        }
    }
    std::vector<std::string> words;
    for (int k = 0; k < n; k++)
        words.push_back(TOL_EVENT_NAME[events[k]]);
    slot_labels(c, words);
}

// One slot per source, the largest first; in it one bar per setting.
static void share_chart(cairo_t* cr, const rect& area, const std::vector<tol_setting>& res)
{
    // The sources are in slot order, largest share first, and at most TOL_BARS_MAX of them.
    const std::vector<int> src = shown_sources(res);
    // At least one slot keeps the x axis from 1 to 2 when no source is shown.
    const int n = std::max(static_cast<int>(src.size()), 1);
    // The 0 puts the bars' base c.py(0) inside the y range.
    std::vector<double> ys{0};
    for (const tol_setting& s : res)
        for (const tol_share& sh : s.shares)
            if (sh.has)
                ys.push_back(sh.pct);
    chart c{cr,
            area,
            {1, 1.0 + n, 0, ""},
            axis_of(nice_ticks(ys.data(), static_cast<int>(ys.size()), 6), "share (%)")};
    chart_axes(c);
    // The text is anchored by its right and top edges, in the chart's top-right corner.
    draw_text(cr, area.x + area.w - 8, area.y + 8,
              "each part's share of the variance of the cut-off imbalance", FONT_TEXT, 1, 0);
    const double per = GROUP_FILL / static_cast<double>(std::max<std::size_t>(res.size(), 1));
    for (std::size_t a = 0; a < res.size(); a++) {
        const pen pn = series_pen(static_cast<int>(a));
        for (const tol_share& sh : res[a].shares) {
            const auto at = std::find(src.begin(), src.end(), sh.source);
            // Shares of sources that were dropped from src, by their size or by the limit, get no
            // bar.
            if (!sh.has || at == src.end())
                continue;
            // This is the bar's left edge, and bars of one group touch: with three settings and
            // the source in slot 2, setting 1 starts at 1 + 2 + 0.1 + 0.267 ≈ 3.37.
            const double x0 = 1 + (at - src.begin()) + (1 - GROUP_FILL) / 2 + per * a;
            const double y0 = c.py(sh.pct), y1 = c.py(0);
            cairo_rectangle(cr, c.px(x0), y0, c.px(x0 + per) - c.px(x0), y1 - y0);
            cairo_set_source_rgb(cr, pn.colour.r, pn.colour.g, pn.colour.b);
            cairo_fill(cr);
        }
    }
    std::vector<std::string> words;
    for (int s : src)
        words.push_back(tol_source_name(s));
    // With no source shown, the empty chart says so in its centre.
    if (words.empty())
        draw_text(cr, area.x + area.w / 2, area.y + area.h / 2, "no tolerances", FONT_TEXT, 0.5,
                  0.5);
    slot_labels(c, words);
}

// The sources with the largest share at any setting, largest first.
static std::vector<int> shown_sources(const std::vector<tol_setting>& res)
{
    // The value −1 marks a source with no positive share; only sources above 0 are kept below, and
    // sh.source must be below TOL_SOURCES.
    std::vector<double> most(TOL_SOURCES, -1);
    for (const tol_setting& s : res)
        for (const tol_share& sh : s.shares)
            if (sh.has && sh.pct > 0)
                most[sh.source] = std::max(most[sh.source], sh.pct);
    std::vector<int> src;
    for (int k = 0; k < TOL_SOURCES; k++)
        if (most[k] > 0)
            src.push_back(k);
    // stable_sort leaves sources with equal largest shares in source-number order.
    std::stable_sort(src.begin(), src.end(), [&most](int p, int q) { return most[p] > most[q]; });
    // Only the largest TOL_BARS_MAX, 12, are kept.
    if (src.size() > static_cast<std::size_t>(TOL_BARS_MAX))
        src.resize(TOL_BARS_MAX);
    return src;
}

// The words under the slots, centred; an event's name in two lines (its end,
// then what happens), so that long names keep apart.
static void slot_labels(const chart& c, const std::vector<std::string>& words)
{
    for (std::size_t k = 0; k < words.size(); k++) {
        // The word is split at its first underscore, so a word such as "front_cut" becomes "front"
        // over "cut"; a word without one stays on a single line, since substr(0, npos) takes it
        // whole.
        const std::size_t cut = words[k].find('_');
        const double y = c.area.y + c.area.h + 8;
        // Each word is centred at slot k's midpoint, 1.5 + k, just under the chart.
        draw_text(c.cr, c.px(1.5 + k), y, words[k].substr(0, cut), FONT_TEXT, 0.5, 0);
        if (cut != std::string::npos)
            draw_text(c.cr, c.px(1.5 + k), y + FONT_TEXT * 1.3, words[k].substr(cut + 1), FONT_TEXT,
                      0.5, 0);
    }
}
