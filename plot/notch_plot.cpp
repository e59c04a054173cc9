// The notch curves: cut-off, lead and the valve's travel past the lap of both
// ends across the reverser range, with the angles whose gear cannot be
// assembled shaded.
#include <cmath>
#include <memory>
#include <vector>

#include "plot/layout.h"
#include "plot/plots.h"
#include "study/notch.h"

// --- constants ---

static constexpr double PANEL_GAP = 34; // between the charts
static const char* const END_NAME[2] = {"front", "back"};

// --- internal declarations ---

struct notch_curves {
    std::vector<double> w, cut[2], lead[2], port[2];
    std::vector<bool> solved;
};

static void shade_unsolved(const chart& c, const notch_curves& nc);

// --- public routines ---

// Cut-off, valve travel past the lap and lead, one chart each over the
// angles. The travel past the lap opens the port only up to its width, so the
// port width is drawn with it: beyond that line the valve overtravels.
plot_result plot_notch(study_gear& sg, const std::vector<double>& angles, double exlap,
                       const plot_target& t)
{
    std::vector<notch_result> rows;
    auto rev = std::make_unique<revolution>();
    auto out = std::make_unique<notch_result>();
    for (double w : angles) {
        notch_at(sg, w, exlap, *rev, *out);
        rows.push_back(*out);
    }
    return plot_notch_rows(sg.g.loco, rows, exlap, t);
}

// The curves of the rows, broken where an angle cannot be assembled.
plot_result plot_notch_rows(const locodata& loco, const std::vector<notch_result>& rows,
                            double exlap, const plot_target& t)
{
    plot_result res{plot_fault::none, "", {}, {}};
    notch_curves nc;
    int solved = 0;
    for (const notch_result& row : rows) {
        const notch_result* out = &row;
        nc.w.push_back(row.w);
        nc.solved.push_back(out->solved);
        solved += out->solved;
        for (int e = 0; e < 2; e++) {
            const end_events& ev = out->end[e];
            nc.cut[e].push_back(out->solved && ev.cutoff.found ? ev.cutoff.pct : NAN);
            nc.lead[e].push_back(out->solved ? ev.lead : NAN);
            nc.port[e].push_back(out->solved ? ev.port : NAN);
        }
    }
    if (solved == 0) {
        res.fault = plot_fault::nothing_solved;
        res.message = "no lift-arm angle of the range can be assembled";
        return res;
    }

    plot_page pg;
    if (!start_page(pg, t, res))
        return res;
    cairo_t* cr = pg.cr;
    const double top =
        draw_title(cr, pg.width, std::string(loco.name) + ": notch curves",
                   "negative lift-arm angles run backward; " + exhaust_text(exlap, "exhaust lap "));

    const pen cut_pen[2] = {{SERIES_COLOUR[0], 2.2, 0}, {SERIES_COLOUR[1], 2.2, 1}};
    const pen lead_pen[2] = {{SERIES_COLOUR[2], 2.2, 0}, {SERIES_COLOUR[2], 2.2, 1}};
    const pen port_pen[2] = {{SERIES_COLOUR[3], 2.2, 0}, {SERIES_COLOUR[3], 2.2, 1}};
    const pen width_pen{REFERENCE, 1.3, 3};
    const double pw = loco.pw;
    std::vector<legend_entry> legend;
    for (int e = 0; e < 2; e++)
        legend.push_back({std::string(END_NAME[e]) + " cut-off", cut_pen[e]});
    for (int e = 0; e < 2; e++)
        legend.push_back({std::string(END_NAME[e]) + " valve travel past the lap", port_pen[e]});
    legend.push_back({"port width " + number(pw), width_pen});
    for (int e = 0; e < 2; e++)
        legend.push_back({std::string(END_NAME[e]) + " lead", lead_pen[e]});
    if (solved < static_cast<int>(rows.size()))
        legend.push_back({"cannot be assembled", {BAND, 1, 0}, true});
    const double legend_w = legend_width(cr, legend);

    // three charts over one axis of angles; lead has its own, as its few
    // hundredths of variation would be lost beside the valve travel
    const rect all = chart_area(pg, top + 30, legend_w, pg.height - BOTTOM_ROOM);
    const double panel_h = (all.h - 2 * PANEL_GAP) / 3;
    const tick_set wt = nice_ticks(nc.w.data(), static_cast<int>(nc.w.size()), 17);
    // the angles' own range, so that the curves meet the frame
    axis wa = axis_of(wt, "");
    wa.lo = nc.w.front();
    wa.hi = nc.w.back() > wa.lo ? nc.w.back() : wa.lo + 1;
    const std::vector<double>* data[3][2] = {
        {&nc.cut[0], &nc.cut[1]}, {&nc.port[0], &nc.port[1]}, {&nc.lead[0], &nc.lead[1]}};
    const pen* pens[3] = {cut_pen, port_pen, lead_pen};
    const char* titles[3] = {"cut-off (% of stroke)", "travel past the lap (length)",
                             "lead (length)"};
    const int n = static_cast<int>(nc.w.size());
    for (int k = 0; k < 3; k++) {
        std::vector<double> ys = *data[k][0];
        ys.insert(ys.end(), data[k][1]->begin(), data[k][1]->end());
        if (k == 0)
            ys.push_back(0); // cut-off from nothing up
        if (k == 1)
            ys.push_back(pw);
        chart c{cr,
                {all.x, all.y + k * (panel_h + PANEL_GAP), all.w, panel_h},
                wa,
                axis_of(nice_ticks(ys.data(), static_cast<int>(ys.size()), 6), titles[k])};
        if (k == 2)
            c.x.title = "lift-arm angle (degrees)";
        shade_unsolved(c, nc);
        chart_axes(c);
        if (k == 1)
            chart_hline(c, pw, width_pen);
        for (int e = 0; e < 2; e++)
            chart_series(c, nc.w.data(), data[k][e]->data(), n, pens[k][e]);
    }
    draw_legend(cr, all.x + all.w + LEGEND_ROOM, all.y, legend);
    res.view = view_of({cr, all, wa, {0, 1, 1, ""}}, pg);
    end_page(pg, res);
    return res;
}

// --- internal routines ---

// Each run of unsolved angles, out to halfway to the solved neighbours (to the
// end of the axis at either end).
static void shade_unsolved(const chart& c, const notch_curves& nc)
{
    const int n = static_cast<int>(nc.w.size());
    for (int i = 0; i < n;) {
        if (nc.solved[i]) {
            i++;
            continue;
        }
        int j = i;
        while (j + 1 < n && !nc.solved[j + 1])
            j++;
        const double a = i == 0 ? c.x.lo : (nc.w[i - 1] + nc.w[i]) / 2;
        const double b = j == n - 1 ? c.x.hi : (nc.w[j] + nc.w[j + 1]) / 2;
        chart_band(c, a, b, BAND);
        i = j + 1;
    }
}
