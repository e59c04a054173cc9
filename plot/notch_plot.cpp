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

// The second design's pens: the first's colours, dashed (front, back).
static constexpr int COMPARED_DASH[2] = {4, 5};

// --- internal declarations ---

struct notch_curves {
    std::vector<double> w, cut[2], lead[2], port[2];
    std::vector<bool> solved;
    int solved_count = 0;
};

static void shade_unsolved(const chart& c, const notch_curves& nc, const notch_curves* other);
static notch_curves solve_curves(study_gear& sg, const std::vector<double>& angles, double exlap);
static void add_row(notch_curves& nc, const notch_result& row);
static plot_result draw_notch(const locodata& loco, const notch_curves& nc, const locodata* loco2,
                              const notch_curves* nc2, double exlap, const plot_target& t);

// --- public routines ---

// Cut-off, valve travel past the lap and lead, one chart each over the
// angles. The travel past the lap opens the port only up to its width, so the
// port width is drawn with it: beyond that line the valve overtravels.
plot_result plot_notch(study_gear& sg, const std::vector<double>& angles, double exlap,
                       const plot_target& t, study_gear* compare)
{
    const notch_curves nc = solve_curves(sg, angles, exlap);
    if (!compare)
        return draw_notch(sg.g.loco, nc, nullptr, nullptr, exlap, t);
    const notch_curves nc2 = solve_curves(*compare, angles, exlap);
    return draw_notch(sg.g.loco, nc, &compare->g.loco, &nc2, exlap, t);
}

// The same curves from rows already solved.
plot_result plot_notch_rows(const locodata& loco, const std::vector<notch_result>& rows,
                            double exlap, const plot_target& t)
{
    notch_curves nc;
    for (const notch_result& row : rows)
        add_row(nc, row);
    return draw_notch(loco, nc, nullptr, nullptr, exlap, t);
}

// --- internal routines ---

// The three charts of one design, or of two with the second (loco2, nc2 over
// the same angles) dashed.
static plot_result draw_notch(const locodata& loco, const notch_curves& nc, const locodata* loco2,
                              const notch_curves* nc2p, double exlap, const plot_target& t)
{
    plot_result res{plot_fault::none, "", {}, {}};
    const bool compare = loco2 != nullptr;
    const notch_curves& nc2 = compare ? *nc2p : nc;
    const std::size_t n_angles = nc.w.size();
    const int solved = nc.solved_count;
    if (solved == 0) {
        res.fault = plot_fault::nothing_solved;
        res.message = "no lift-arm angle of the range can be assembled";
        return res;
    }

    plot_page pg;
    if (!start_page(pg, t, res))
        return res;
    cairo_t* cr = pg.cr;
    const std::string name = loco.name;
    const std::string name2 = compare ? loco2->name : "";
    const double top = draw_title(
        cr, pg.width, name + (compare ? " and " + name2 + " (dashed)" : "") + ": notch curves",
        "negative lift-arm angles run backward; " + exhaust_text(exlap, "exhaust lap "));

    const pen cut_pen[2] = {{SERIES_COLOUR[0], 2.2, 0}, {SERIES_COLOUR[1], 2.2, 1}};
    const pen lead_pen[2] = {{SERIES_COLOUR[2], 2.2, 0}, {SERIES_COLOUR[2], 2.2, 1}};
    const pen port_pen[2] = {{SERIES_COLOUR[3], 2.2, 0}, {SERIES_COLOUR[3], 2.2, 1}};
    const pen width_pen{REFERENCE, 1.3, 3};
    const double pw = loco.pw;
    const double pw2 = compare ? loco2->pw : pw;
    const pen width_pen2{REFERENCE, 1.3, 2};
    // the second design: the same colours, thinner and dashed
    auto dashed = [](pen p, int e) { return pen{p.colour, 1.8, COMPARED_DASH[e]}; };
    const std::string of1 = compare ? ", " + name : "", of2 = ", " + name2;
    std::vector<legend_entry> legend;
    const pen* kinds[3] = {cut_pen, port_pen, lead_pen};
    const char* kind_words[3] = {" cut-off", " valve travel past the lap", " lead"};
    for (int k = 0; k < 3; k++) {
        for (int e = 0; e < 2; e++)
            legend.push_back({std::string(END_NAME[e]) + kind_words[k] + of1, kinds[k][e]});
        if (compare)
            for (int e = 0; e < 2; e++)
                legend.push_back(
                    {std::string(END_NAME[e]) + kind_words[k] + of2, dashed(kinds[k][e], e)});
        if (k == 1) {
            legend.push_back({"port width " + number(pw) + of1, width_pen});
            if (compare && pw2 != pw)
                legend.push_back({"port width " + number(pw2) + of2, width_pen2});
        }
    }
    const bool any_unsolved = solved < static_cast<int>(n_angles) ||
                              (compare && nc2.solved_count < static_cast<int>(n_angles));
    if (any_unsolved)
        legend.push_back({compare ? "cannot be assembled (either design)" : "cannot be assembled",
                          {BAND, 1, 0},
                          true});
    const double legend_bottom = pg.height - BOTTOM_ROOM;
    const int rows = legend_rows(legend_bottom - (top + 30), static_cast<int>(legend.size()));
    const double legend_w = legend_width(cr, legend, rows);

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
        if (compare) {
            const std::vector<double>* data2[3][2] = {{&nc2.cut[0], &nc2.cut[1]},
                                                      {&nc2.port[0], &nc2.port[1]},
                                                      {&nc2.lead[0], &nc2.lead[1]}};
            for (int e = 0; e < 2; e++)
                ys.insert(ys.end(), data2[k][e]->begin(), data2[k][e]->end());
            if (k == 1)
                ys.push_back(pw2);
        }
        chart c{cr,
                {all.x, all.y + k * (panel_h + PANEL_GAP), all.w, panel_h},
                wa,
                axis_of(nice_ticks(ys.data(), static_cast<int>(ys.size()), 6), titles[k])};
        if (k == 2)
            c.x.title = "lift-arm angle (degrees)";
        shade_unsolved(c, nc, compare ? &nc2 : nullptr);
        chart_axes(c);
        if (k == 1)
            chart_hline(c, pw, width_pen);
        if (k == 1 && compare && pw2 != pw)
            chart_hline(c, pw2, width_pen2);
        for (int e = 0; e < 2; e++)
            chart_series(c, nc.w.data(), data[k][e]->data(), n, pens[k][e]);
        if (compare) {
            const std::vector<double>* second[3][2] = {{&nc2.cut[0], &nc2.cut[1]},
                                                       {&nc2.port[0], &nc2.port[1]},
                                                       {&nc2.lead[0], &nc2.lead[1]}};
            for (int e = 0; e < 2; e++)
                chart_series(c, nc2.w.data(), second[k][e]->data(), n, dashed(pens[k][e], e));
        }
    }
    draw_legend(cr, all.x + all.w + LEGEND_ROOM, all.y, legend, rows);
    res.view = view_of({cr, all, wa, {0, 1, 1, ""}}, pg);
    end_page(pg, res);
    return res;
}

// The curves of one gear over the angles; NaN where an angle or event is absent.
static notch_curves solve_curves(study_gear& sg, const std::vector<double>& angles, double exlap)
{
    notch_curves nc;
    auto rev = std::make_unique<revolution>();
    auto out = std::make_unique<notch_result>();
    for (double w : angles) {
        notch_at(sg, w, exlap, *rev, *out);
        add_row(nc, *out);
    }
    return nc;
}

// One angle's row onto the curves; NaN where the angle or an event is absent.
static void add_row(notch_curves& nc, const notch_result& row)
{
    nc.w.push_back(row.w);
    nc.solved.push_back(row.solved);
    nc.solved_count += row.solved;
    for (int e = 0; e < 2; e++) {
        const end_events& ev = row.end[e];
        nc.cut[e].push_back(row.solved && ev.cutoff.found ? ev.cutoff.pct : NAN);
        nc.lead[e].push_back(row.solved ? ev.lead : NAN);
        nc.port[e].push_back(row.solved ? ev.port : NAN);
    }
}

// Each run of angles where a design cannot be assembled, out to halfway to the
// solved neighbours (to the end of the axis at either end).
static void shade_unsolved(const chart& c, const notch_curves& nc, const notch_curves* other)
{
    const int n = static_cast<int>(nc.w.size());
    auto ok = [&](int i) { return nc.solved[i] && (!other || other->solved[i]); };
    for (int i = 0; i < n;) {
        if (ok(i)) {
            i++;
            continue;
        }
        int j = i;
        while (j + 1 < n && !ok(j + 1))
            j++;
        const double a = i == 0 ? c.x.lo : (nc.w[i - 1] + nc.w[i]) / 2;
        const double b = j == n - 1 ? c.x.hi : (nc.w[j] + nc.w[j + 1]) / 2;
        chart_band(c, a, b, BAND);
        i = j + 1;
    }
}
