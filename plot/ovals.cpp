// The oval diagrams: valve displacement against piston position, one curve
// per lift-arm angle, with the lap lines and the port edges.
#include <memory>
#include <string>
#include <vector>

#include "plot/layout.h"
#include "plot/plots.h"

// Draws the oval diagrams of a study gear: each lift-arm angle is solved with study_revolution,
// and its piston and valve samples feed both the axis ranges and the curves. With a second gear,
// each angle that solved for the first is solved again for the second and drawn dashed in the same
// colour. A single angle that fails becomes a note, while too many angles, or none solved, return
// a fault before any page is started. The legend is built before the chart because its rows and
// width decide the chart's area.
static_assert(OVALS_MAX <= SERIES_PENS, "each oval its own pen");
static_assert(OVALS_COMPARED_MAX <= SERIES_COLOURS, "each angle its own colour in a comparison");

// --- public routines ---

// Every angle solved first, so the axes cover them all; failures become notes.
plot_result plot_ovals(study_gear& sg, const std::vector<double>& angles, const plot_target& t,
                       study_gear* compare)
{
    plot_result res{plot_fault::none, "", {}, {}};
    // With a comparison, both designs share one colour per angle, so the lower limit applies.
    const int most = compare ? OVALS_COMPARED_MAX : OVALS_MAX;
    if (angles.size() > static_cast<std::size_t>(most)) {
        res.fault = plot_fault::too_many;
        res.message = "at most " + std::to_string(most) + " lift-arm angles make an oval plot " +
                      (compare ? "of two designs whose curves can be told apart (one colour "
                                 "per angle)"
                               : "whose curves can be told apart");
        return res;
    }
    const locodata& r = sg.g.loco;
    // revs2[i] is the second design at the angle of revs[i], or none
    std::vector<std::unique_ptr<revolution>> revs, revs2;
    // The y range starts with the port edges ±(lap + pw) so that they always lie on the axis, even
    // when the valve stays inside them; for example, lap 1 and pw 1.5 seed {2.5, -2.5}.
    std::vector<double> xs, ys = {r.lap + r.pw, -(r.lap + r.pw)};
    if (compare)
        ys.insert(ys.end(), {compare->g.loco.lap + compare->g.loco.pw,
                             -(compare->g.loco.lap + compare->g.loco.pw)});
    // revs keeps only the angles that solved, so an index into revs is not an index into angles.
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
        if (!compare)
            continue;
        auto rev2 = std::make_unique<revolution>();
        if (!study_revolution(*compare, w, *rev2)) {
            char why[FAULT_LEN + 64];
            study_fault_text(compare->g.fault, why, sizeof why);
            res.notes.push_back("lift-arm angle " + number(w, 10) + " of " + compare->g.loco.name +
                                " left out: " + why);
            // The null entry stays in revs2 so that it matches revs index for index; the legend
            // and the dashed curves skip it.
            rev2.reset();
        } else {
            xs.insert(xs.end(), rev2->p, rev2->p + REV_N);
            ys.insert(ys.end(), rev2->v, rev2->v + REV_N);
        }
        // An entry is pushed only after the first design solved, so with a comparison revs2 has
        // exactly as many entries as revs.
        revs2.push_back(std::move(rev2));
    }
    // Only notes were gathered, and no page has been started, so returning here writes nothing.
    if (revs.empty()) {
        res.fault = plot_fault::nothing_solved;
        res.message = "no lift-arm angle of the list can be assembled";
        return res;
    }

    plot_page pg;
    if (!start_page(pg, t, res))
        return res;
    cairo_t* cr = pg.cr;
    const std::string name2 = compare ? compare->g.loco.name : "";
    const double top = draw_title(
        cr, pg.width,
        std::string(r.name) + (compare ? " and " + name2 + " (dashed)" : "") + ": oval diagrams",
        "valve displacement against piston position, one curve per lift-arm angle");

    // the second design: the first's colour at each angle, thinner and dashed
    auto dashed = [](int i) { return pen{series_pen(i).colour, 1.6, 1}; };
    // of1 stays empty without a comparison, so the legend names no design; of2 is read only when
    // comparing.
    const std::string of1 = compare ? ", " + std::string(r.name) : "", of2 = ", " + name2;
    std::vector<legend_entry> legend;
    for (std::size_t i = 0; i < revs.size(); i++) {
        const int k = static_cast<int>(i);
        legend.push_back({"lift-arm " + degree_text(revs[i]->w) + of1, series_pen(k)});
        if (compare && revs2[i])
            legend.push_back({"lift-arm " + degree_text(revs[i]->w) + of2, dashed(k)});
    }
    const pen lap_pen{REFERENCE, 1.3, 1}, port_pen{REFERENCE, 1.3, 3};
    legend.push_back({"lap \u00b1" + number(r.lap) + of1, lap_pen});
    legend.push_back({"port edge \u00b1" + number(r.lap + r.pw) + of1, port_pen});
    // the second design's lap and port edge where they differ from the first's
    const double lap2 = compare ? compare->g.loco.lap : r.lap;
    const double edge2 = compare ? lap2 + compare->g.loco.pw : r.lap + r.pw;
    // The second design's lines are drawn only where they differ exactly from the first's;
    // otherwise they would overlay identical lines.
    const bool own_lap = lap2 != r.lap, own_edge = edge2 != r.lap + r.pw;
    const pen lap_pen2{REFERENCE, 1.0, 2}, port_pen2{REFERENCE, 1.0, 5};
    if (own_lap)
        legend.push_back({"lap \u00b1" + number(lap2) + of2, lap_pen2});
    if (own_edge)
        legend.push_back({"port edge \u00b1" + number(edge2) + of2, port_pen2});

    // as many legend columns as the chart's height needs
    const double chart_top = top + 30, chart_bottom = pg.height - BOTTOM_ROOM;
    // The row count comes from the chart's height, and the legend's width for those rows sets the
    // chart's right edge.
    const int rows = legend_rows(chart_bottom - chart_top, static_cast<int>(legend.size()));
    chart c{cr, chart_area(pg, chart_top, legend_width(cr, legend, rows), chart_bottom),
            axis_of(nice_ticks(xs.data(), static_cast<int>(xs.size()), 11),
                    "piston position from mid-stroke (length unit of the record)"),
            axis_of(nice_ticks(ys.data(), static_cast<int>(ys.size()), 11),
                    "valve displacement from mid position (length unit of the record)")};
    chart_axes(c);
    // The reference lines are drawn before the curves so that the curves lie on top of them.
    for (double y : {r.lap, -r.lap})
        chart_hline(c, y, lap_pen);
    for (double y : {r.lap + r.pw, -(r.lap + r.pw)})
        chart_hline(c, y, port_pen);
    for (double y : {lap2, -lap2})
        if (own_lap)
            chart_hline(c, y, lap_pen2);
    for (double y : {edge2, -edge2})
        if (own_edge)
            chart_hline(c, y, port_pen2);
    for (std::size_t i = 0; i < revs.size(); i++)
        chart_series(c, revs[i]->p, revs[i]->v, REV_N, series_pen(static_cast<int>(i)));
    // Without a comparison revs2 is empty and this loop does nothing; null entries are angles the
    // second design could not assemble.
    for (std::size_t i = 0; i < revs2.size(); i++)
        if (revs2[i])
            chart_series(c, revs2[i]->p, revs2[i]->v, REV_N, dashed(static_cast<int>(i)));
    draw_legend(cr, c.area.x + c.area.w + LEGEND_ROOM, c.area.y, legend, rows);
    // The chart's area and data range are recorded before end_page so the caller can map points
    // onto the finished drawing.
    res.view = view_of(c, pg);
    end_page(pg, res);
    return res;
}
