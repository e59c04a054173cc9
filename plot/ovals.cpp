// The oval diagrams: valve displacement against piston position, one curve
// per lift-arm angle, with the lap lines and the port edges.
#include <memory>
#include <string>
#include <vector>

#include "plot/layout.h"
#include "plot/plots.h"

static_assert(OVALS_MAX <= SERIES_PENS, "each oval its own pen");

// --- public routines ---

// Every angle solved first, so the axes cover them all; failures become notes.
plot_result plot_ovals(study_gear& sg, const std::vector<double>& angles, const plot_target& t)
{
    plot_result res{plot_fault::none, "", {}, {}};
    if (angles.size() > static_cast<std::size_t>(OVALS_MAX)) {
        res.fault = plot_fault::too_many;
        res.message = "at most " + std::to_string(OVALS_MAX) +
                      " lift-arm angles make an oval plot whose curves can be told apart";
        return res;
    }
    const locodata& r = sg.g.loco;
    std::vector<std::unique_ptr<revolution>> revs;
    std::vector<double> xs, ys = {r.lap + r.pw, -(r.lap + r.pw)};
    for (double w : angles) {
        auto rev = std::make_unique<revolution>();
        if (!study_revolution(sg, w, *rev)) {
            char why[FAULT_LEN + 64];
            study_fault_text(sg.g.fault, why, sizeof why);
            res.notes.push_back("lift-arm angle " + number(w, 10) + " left out: " + why);
            continue;
        }
        xs.insert(xs.end(), rev->p, rev->p + REV_N);
        ys.insert(ys.end(), rev->v, rev->v + REV_N);
        revs.push_back(std::move(rev));
    }
    if (revs.empty()) {
        res.fault = plot_fault::nothing_solved;
        res.message = "no lift-arm angle of the list can be assembled";
        return res;
    }

    plot_page pg;
    if (!start_page(pg, t, res))
        return res;
    cairo_t* cr = pg.cr;
    const double top = draw_title(cr, pg.width, std::string(r.name) + ": oval diagrams",
                                  "valve displacement against piston position, one curve per "
                                  "lift-arm angle");

    std::vector<legend_entry> legend;
    for (std::size_t i = 0; i < revs.size(); i++)
        legend.push_back({"lift-arm " + degree_text(revs[i]->w), series_pen(static_cast<int>(i))});
    const pen lap_pen{REFERENCE, 1.3, 1}, port_pen{REFERENCE, 1.3, 3};
    legend.push_back({"lap \u00b1" + number(r.lap), lap_pen});
    legend.push_back({"port edge \u00b1" + number(r.lap + r.pw), port_pen});

    // as many legend columns as the chart's height needs
    const double chart_top = top + 30, chart_bottom = pg.height - BOTTOM_ROOM;
    const int rows = legend_rows(chart_bottom - chart_top, static_cast<int>(legend.size()));
    chart c{cr, chart_area(pg, chart_top, legend_width(cr, legend, rows), chart_bottom),
            axis_of(nice_ticks(xs.data(), static_cast<int>(xs.size()), 11),
                    "piston position from mid-stroke (length unit of the record)"),
            axis_of(nice_ticks(ys.data(), static_cast<int>(ys.size()), 11),
                    "valve displacement from mid position (length unit of the record)")};
    chart_axes(c);
    for (double y : {r.lap, -r.lap})
        chart_hline(c, y, lap_pen);
    for (double y : {r.lap + r.pw, -(r.lap + r.pw)})
        chart_hline(c, y, port_pen);
    for (std::size_t i = 0; i < revs.size(); i++)
        chart_series(c, revs[i]->p, revs[i]->v, REV_N, series_pen(static_cast<int>(i)));
    draw_legend(cr, c.area.x + c.area.w + LEGEND_ROOM, c.area.y, legend, rows);
    res.view = view_of(c, pg);
    end_page(pg, res);
    return res;
}
