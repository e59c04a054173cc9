// The valve's motion over one revolution at one lift-arm angle, its equivalent
// simple-harmonic motion, the lap lines and the valve events of both ends.
#include <cmath>
#include <memory>
#include <vector>

#include "plot/layout.h"
#include "plot/plots.h"
#include "study/harmonic.h"
#include "study/notch.h"

// --- constants ---

static const char* const END_NAME[2] = {"front", "back"};
// These are indexed by mark.kind, in the order of the list built for each end.
static const char* const EVENT_NAME[4] = {"admission", "cut-off", "release", "compression"};
// Event labels go above a point on the upper half of the motion, below one on
// the lower half, so they stay off the curve's hump.
static const std::vector<spot> ABOVE = {{0.6, -0.5, 0, 1}, {-0.6, -0.5, 1, 1}, {0, -0.8, 0.5, 1},
                                        {0.8, -1.6, 0, 1}, {-0.8, -1.6, 1, 1}, {0, -2.0, 0.5, 1},
                                        {1.2, -2.8, 0, 1}, {-1.2, -2.8, 1, 1}, {0.6, 0.5, 0, 0},
                                        {-0.6, 0.5, 1, 0}, {0.8, 1.6, 0, 0},   {-0.8, 1.6, 1, 0}};
// These are ABOVE's spots with the vertical offsets' signs reversed and the last field swapped, so
// below is tried first and above only after it.
static const std::vector<spot> BELOW = {{0.6, 0.5, 0, 0},   {-0.6, 0.5, 1, 0}, {0, 0.8, 0.5, 0},
                                        {0.8, 1.6, 0, 0},   {-0.8, 1.6, 1, 0}, {0, 2.0, 0.5, 0},
                                        {1.2, 2.8, 0, 0},   {-1.2, 2.8, 1, 0}, {0.6, -0.5, 0, 1},
                                        {-0.6, -0.5, 1, 1}, {0.8, -1.6, 0, 1}, {-0.8, -1.6, 1, 1}};

// --- public routines ---

// The notch study's revolution and events at w, then the drawing.
plot_result plot_valve(study_gear& sg, double w, double exlap, const plot_target& t)
{
    plot_result res{plot_fault::none, "", {}, {}};
    const locodata& r = sg.g.loco;
    auto rev = std::make_unique<revolution>();
    auto ev = std::make_unique<notch_result>();
    // notch_at fills both rev and ev.
    notch_at(sg, w, exlap, *rev, *ev);
    // An unsolved notch returns the unassembled fault before any page is started.
    if (!ev->solved) {
        res.fault = plot_fault::unassembled;
        res.message = "at lift-arm angle " + number(w, 10) + ": " + ev->status;
        return res;
    }
    const harmonic h = harmonic_fit(rev->v, REV_N - 1); // 360 repeats 0
    double theta[REV_N], shm[REV_N];
    // theta[k] = k, so the samples are one degree apart across the axis's 0 to 360.
    for (int k = 0; k < REV_N; k++) {
        theta[k] = k;
        shm[k] = harmonic_at(h, k);
    }
    // where each event happens on the curve: its own end's dead centre plus its angle
    struct mark {
        double th, v;
        int end, kind;
    };
    std::vector<mark> marks;
    for (int e = 0; e < 2; e++) {
        const end_events& ee = ev->end[e];
        const valve_event* list[4] = {&ee.admission, &ee.cutoff, &ee.release, &ee.compression};
        for (int k = 0; k < 4; k++) {
            if (!list[k]->found)
                continue;
            // The back end's dead centre is 180° on, so a back event at 250° lands at 430°, which
            // wraps to 70°; fmod keeps the sign, so −20° becomes 340°.
            double th = std::fmod(list[k]->deg + 180.0 * e, 360.0);
            if (th < 0)
                th += 360;
            double v, p;
            // study_between gives the valve displacement v at th; an event it cannot place gets no
            // mark.
            if (study_between(sg, *rev, th, &v, &p))
                marks.push_back({th, v, e, k});
        }
    }

    plot_page pg;
    if (!start_page(pg, t, res))
        return res;
    cairo_t* cr = pg.cr;
    const double top = draw_title(
        cr, pg.width, std::string(r.name) + ": valve motion at lift-arm angle " + degree_text(w),
        "equivalent simple-harmonic motion " + number(h.mean, 3) + " + " + number(h.amplitude, 4) +
            " sin(\u03b8 + " + degree_text(std::round(h.advance_deg * 10) / 10) +
            "); \u03b8 crank angle from the front dead centre in the direction of running");

    const pen valve_pen{SERIES_COLOUR[0], 2.4, 0}, shm_pen{SERIES_COLOUR[6], 1.4, 1};
    const pen lap_pen{REFERENCE, 1.3, 1}, exhaust_pen{REFERENCE, 1.1, 2};
    const rgb end_colour[2] = {SERIES_COLOUR[1], SERIES_COLOUR[2]};
    std::vector<legend_entry> legend = {
        {"valve displacement", valve_pen},
        {"simple-harmonic equivalent", shm_pen},
        {"lap \u00b1" + number(r.lap), lap_pen},
        {exhaust_text(exlap, "exhaust lap \u00b1"), exhaust_pen},
        {"front end's events", {end_colour[0], 1, 0}, true},
        {"back end's events", {end_colour[1], 1, 0}, true},
    };

    // The y range covers both curves and both lap lines.
    std::vector<double> ys(rev->v, rev->v + REV_N);
    ys.insert(ys.end(), shm, shm + REV_N);
    ys.push_back(r.lap);
    ys.push_back(-r.lap);
    const axis xa{0, 360, 30, "crank angle \u03b8 (degrees)"};
    chart c{cr, chart_area(pg, top + 30, legend_width(cr, legend), pg.height - BOTTOM_ROOM), xa,
            axis_of(nice_ticks(ys.data(), static_cast<int>(ys.size()), 11),
                    "valve displacement from mid position (length)")};
    // head room for the labels above and below the curve
    const double room = (c.y.hi - c.y.lo) * 0.12;
    c.y.lo -= room;
    c.y.hi += room;
    chart_axes(c);
    for (double y : {r.lap, -r.lap})
        chart_hline(c, y, lap_pen);
    for (double y : {exlap, -exlap})
        chart_hline(c, y, exhaust_pen);
    chart_series(c, theta, shm, REV_N, shm_pen);
    chart_series(c, theta, rev->v, REV_N, valve_pen);

    label_space space{{}, c.area};
    // The curve's path and a 10-pixel square around every marker are reserved before any label is
    // placed, so no label covers a marker drawn later.
    take_path(c, space, theta, rev->v, REV_N);
    for (const mark& m : marks)
        space.taken.push_back({c.px(m.th) - 5, c.py(m.v) - 5, 10, 10});
    for (const mark& m : marks) {
        chart_marker(c, m.th, m.v, end_colour[m.end]);
        // Points at or above zero try ABOVE's spots, those below zero BELOW's.
        place_label(cr, space, c.px(m.th), c.py(m.v),
                    std::string(END_NAME[m.end]) + " " + EVENT_NAME[m.kind], FONT_TEXT * 0.9,
                    end_colour[m.end], m.v >= 0 ? ABOVE : BELOW);
    }
    draw_legend(cr, c.area.x + c.area.w + LEGEND_ROOM, c.area.y, legend);
    res.view = view_of(c, pg);
    end_page(pg, res);
    return res;
}
