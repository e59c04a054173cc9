// The gear drawn to scale at one lift-arm angle and one or more crank angles,
// its pins lettered as in the program's gear picture.
#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/numeric.h"
#include "plot/layout.h"
#include "plot/plots.h"

// --- constants ---

static constexpr int PINS = 17;
static constexpr double FAINT = 0.72;     // the other crank angles: this much towards white
static constexpr double PIN_RADIUS = 4.5; // drawing units
static constexpr double ARC_SPAN = 0.6;   // of the link's tail pr: slot either side of p and h

// Pin letters, in the order of the points of one position (see pin_points).
static const char* const PIN_LETTER[PINS] = {"a", "b", "d", "d1", "c", "s", "g", "e", "m",
                                             "t", "q", "p", "h",  "r", "o", "k", "f"};
// Members as pairs of pin indexes: crank, connecting rod, crosshead arm, drop
// arm, union link, combination lever (s to e and s to g: e lies beyond g or g
// beyond e, as the valve admits inside or outside), radius rod, lifting link,
// lifting arm, return crank, eccentric rod, link tail.
static const int MEMBER[][2] = {{0, 1},  {1, 2}, {2, 3},  {3, 4},  {4, 5},   {5, 7},  {5, 6},
                                {7, 12}, {8, 9}, {9, 10}, {0, 14}, {14, 13}, {13, 11}};
static const int MEMBERS = sizeof MEMBER / sizeof MEMBER[0];
static const bool FIXED[PINS] = {true,  false, false, false, false, false, false, false, false,
                                 false, true,  true,  false, false, false, false, false};
static const char* const KEY[2] = {
    "a axle   b crank pin   d crosshead   d1, c union link   s lower end of the combination lever"
    "   g valve spindle   e radius rod",
    "m lifting link   t lifting arm   q weighshaft   p trunnion   h die   r link tail   o return "
    "crank   k, f heights of p and q"};

// --- internal declarations ---

struct position {
    double x[PINS], y[PINS];
    double xz, yz; // centre of the link slot
};

static position pin_points(const study_gear& sg, double xg);
static void draw_position(const chart& c, const study_gear& sg, const position& ps, double fade);
static void slot_arc(const chart& c, const study_gear& sg, const position& ps, double fade);
static rgb faded(rgb c, double fade);

// --- public routines ---

// Every position solved first, so that the frame holds them all.
plot_result plot_gear(study_gear& sg, double w, const std::vector<double>& cranks,
                      const plot_target& t)
{
    plot_result res{plot_fault::none, "", {}};
    std::vector<position> pos;
    for (double crank : cranks) {
        double xg;
        // the study turns the crank backwards for a negative lift-arm angle
        if (!study_position(sg, w, w < 0 ? -crank : crank, NAN, &xg)) {
            char why[FAULT_LEN + 64];
            study_fault_text(sg.g.fault, why, sizeof why);
            res.fault = plot_fault::unassembled;
            res.message = "at lift-arm angle " + number(w, 10) + ": " + why;
            return res;
        }
        pos.push_back(pin_points(sg, xg));
    }

    double x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
    const double reach = sg.g.loco.pr * ARC_SPAN;
    for (const position& ps : pos)
        for (int i = 0; i < PINS; i++) {
            x0 = std::min(x0, ps.x[i] - (i == 11 || i == 12 ? reach : 0));
            x1 = std::max(x1, ps.x[i] + (i == 11 || i == 12 ? reach : 0));
            y0 = std::min(y0, ps.y[i] - (i == 11 || i == 12 ? reach : 0));
            y1 = std::max(y1, ps.y[i] + (i == 11 || i == 12 ? reach : 0));
        }

    plot_page pg;
    if (!start_page(pg, t, res))
        return res;
    cairo_t* cr = pg.cr;
    std::string sub =
        "lift-arm angle " + degree_text(w) + ", crank angle " + degree_text(cranks[0]);
    if (cranks.size() > 1) {
        sub += " (faint:";
        for (std::size_t i = 1; i < cranks.size(); i++)
            sub += " " + degree_text(cranks[i]);
        sub += ")";
    }
    const double top =
        draw_title(cr, pg.width, std::string(sg.g.loco.name) + ": the gear to scale", sub);
    rect area = chart_area(pg, top + 24, 0, pg.height - BOTTOM_ROOM - FONT_TEXT * 2.4);
    // one scale for both axes, the drawing centred
    const double pad = 0.06 * std::max(x1 - x0, y1 - y0);
    x0 -= pad;
    x1 += pad;
    y0 -= pad;
    y1 += pad;
    const double scale = std::min(area.w / (x1 - x0), area.h / (y1 - y0));
    const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    const double hw = area.w / scale / 2, hh = area.h / scale / 2;
    const tick_set ts = nice_ticks_range(cx - hw, cx + hw, 13);
    chart c{cr,
            area,
            {cx - hw, cx + hw, ts.step, "length unit of the record, along the cylinder"},
            {cy - hh, cy + hh, ts.step, "above the cylinder centre line"}};
    chart_axes(c);

    // the cylinder centre line and the vertical through the axle, with the heights k and f
    const pen ref{SERIES_COLOUR[1], 1, 1};
    chart_hline(c, 0, ref);
    const position& p0 = pos[0];
    cairo_save(cr);
    cairo_rectangle(cr, area.x, area.y, area.w, area.h);
    cairo_clip(cr);
    cairo_move_to(cr, c.px(p0.x[0]), area.y);
    cairo_line_to(cr, c.px(p0.x[0]), area.y + area.h);
    for (int i : {15, 16}) {
        cairo_move_to(cr, c.px(p0.x[i]) - 12, c.py(p0.y[i]));
        cairo_line_to(cr, c.px(p0.x[i]) + 12, c.py(p0.y[i]));
    }
    use_pen(cr, ref);
    cairo_stroke(cr);
    cairo_restore(cr);

    for (std::size_t i = pos.size(); i-- > 1;)
        draw_position(c, sg, pos[i], FAINT);
    draw_position(c, sg, p0, 0);

    // the letters keep off the pins and the members of the position drawn fully
    label_space space{{}, area};
    for (int i = 0; i < PINS; i++)
        space.taken.push_back({c.px(p0.x[i]) - PIN_RADIUS, c.py(p0.y[i]) - PIN_RADIUS,
                               2 * PIN_RADIUS, 2 * PIN_RADIUS});
    for (const auto& m : MEMBER) {
        const double xs[2] = {p0.x[m[0]], p0.x[m[1]]}, ys[2] = {p0.y[m[0]], p0.y[m[1]]};
        take_path(c, space, xs, ys, 2);
    }
    for (int i = 0; i < PINS; i++)
        place_label(cr, space, c.px(p0.x[i]), c.py(p0.y[i]), PIN_LETTER[i], FONT_TEXT, INK);
    const double key_size = FONT_TEXT * 0.8;
    draw_text(cr, pg.width / 2, pg.height - MARGIN - key_size * 1.4, KEY[0], key_size, 0.5, 1,
              REFERENCE);
    draw_text(cr, pg.width / 2, pg.height - MARGIN, KEY[1], key_size, 0.5, 1, REFERENCE);
    end_page(pg, res);
    return res;
}

// --- internal routines ---

// The moving points from the last solve and the fixed ones from the setting;
// the record's own lengths give the union link's foot, g and the heights k, f.
static position pin_points(const study_gear& sg, double xg)
{
    const gear_model& g = sg.g;
    const gear_points& q = g.pt;
    const locodata& r = g.loco;
    position ps;
    const double pts[PINS][2] = {
        {r.db, 0},    {q.xb, q.yb}, {q.xd, 0},    {q.xc, 0},    {q.xc, -r.d1c}, {q.xs, q.ys},
        {xg, r.yg},   {q.xe, q.ye}, {q.xm, q.ym}, {q.xt, q.yt}, {g.xq, g.yq},   {g.xp, g.yp},
        {q.xh, q.yh}, {q.xr, q.yr}, {q.xo, q.yo}, {r.db, r.ka}, {r.db, r.fa}};
    for (int i = 0; i < PINS; i++) {
        ps.x[i] = pts[i][0];
        ps.y[i] = pts[i][1];
    }
    ps.xz = q.xz;
    ps.yz = q.yz;
    return ps;
}

// Members, the link's slot and the pins; fixed pivots drawn as squares. A
// faded position is drawn in lighter colours rather than translucent, which
// would need a second image of the page's size.
static void draw_position(const chart& c, const study_gear& sg, const position& ps, double fade)
{
    cairo_t* cr = c.cr;
    cairo_save(cr);
    cairo_rectangle(cr, c.area.x, c.area.y, c.area.w, c.area.h);
    cairo_clip(cr);
    const rgb member = faded(SERIES_COLOUR[0], fade);
    cairo_set_source_rgb(cr, member.r, member.g, member.b);
    cairo_set_line_width(cr, 3);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (const auto& m : MEMBER) {
        cairo_move_to(cr, c.px(ps.x[m[0]]), c.py(ps.y[m[0]]));
        cairo_line_to(cr, c.px(ps.x[m[1]]), c.py(ps.y[m[1]]));
    }
    cairo_stroke(cr);
    slot_arc(c, sg, ps, fade);
    for (int i = 0; i < 15; i++) {
        const double x = c.px(ps.x[i]), y = c.py(ps.y[i]);
        if (FIXED[i])
            cairo_rectangle(cr, x - PIN_RADIUS, y - PIN_RADIUS, 2 * PIN_RADIUS, 2 * PIN_RADIUS);
        else {
            cairo_new_sub_path(cr);
            cairo_arc(cr, x, y, PIN_RADIUS, 0, 2 * pi);
        }
    }
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill_preserve(cr);
    const rgb ink = faded(INK, fade);
    cairo_set_source_rgb(cr, ink.r, ink.g, ink.b);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    cairo_restore(cr);
}

// The slot: an arc of radius eh about z, through the trunnion p and the die h,
// reaching a little beyond both.
static void slot_arc(const chart& c, const study_gear& sg, const position& ps, double fade)
{
    cairo_t* cr = c.cr;
    const double rad = sg.g.loco.eh;
    if (!(rad > 0))
        return;
    const double ap = std::atan2(ps.y[11] - ps.yz, ps.x[11] - ps.xz);
    const double ah = std::atan2(ps.y[12] - ps.yz, ps.x[12] - ps.xz);
    double lo = std::min(ap, ah), hi = std::max(ap, ah);
    if (hi - lo > pi) { // the short way round
        const double t = lo;
        lo = hi;
        hi = t + 2 * pi;
    }
    const double extra = sg.g.loco.pr * ARC_SPAN / rad;
    const int steps = 48;
    for (int i = 0; i <= steps; i++) {
        const double a = lo - extra + (hi - lo + 2 * extra) * i / steps;
        const double x = c.px(ps.xz + rad * std::cos(a)), y = c.py(ps.yz + rad * std::sin(a));
        if (i == 0)
            cairo_move_to(cr, x, y);
        else
            cairo_line_to(cr, x, y);
    }
    const rgb link = faded(SERIES_COLOUR[3], fade);
    cairo_set_source_rgb(cr, link.r, link.g, link.b);
    cairo_set_line_width(cr, 6);
    cairo_stroke(cr);
}

// The colour moved `fade` of the way to white.
static rgb faded(rgb c, double fade)
{
    return {c.r + (1 - c.r) * fade, c.g + (1 - c.g) * fade, c.b + (1 - c.b) * fade};
}
