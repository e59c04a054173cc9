// The gear drawn to scale at one lift-arm angle and one or more crank angles,
// its pins lettered as in the program's gear picture.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "geometry/numeric.h"
#include "plot/gear_figure.h"
#include "plot/layout.h"
#include "plot/plots.h"

// --- constants ---

static constexpr double FAINT = 0.72;     // the other crank angles: this much towards white
static constexpr double PIN_RADIUS = 4.5; // drawing units
static constexpr double BACK_STEP = 0.01; // degrees: the last crank angle that assembles, to this
static constexpr rgb BROKEN = {0.80, 0.10, 0.10}; // members that cannot reach

// The members of MEMBER by name, where a position that cannot be assembled points at them.
enum member_id : int {
    CRANK = 0,
    CONNECTING_ROD = 1,
    UNION_LINK = 4,
    LEVER_TO_G = 6,
    RADIUS_ROD = 7,
    LIFTING_LINK = 8,
    ECCENTRIC_ROD = 11,
    LINK_TAIL = 12
};
static const char* const KEY[2] = {
    "a axle   b crank pin   d crosshead   d1, c union link   s lower end of the combination lever"
    "   g valve spindle   e radius rod",
    "m lifting link   t lifting arm   q weighshaft   p trunnion   h die   r link tail   o return "
    "crank   k, f heights of p and q"};

// --- internal declarations ---

struct position {
    double x[PINS], y[PINS];
    double xz, yz;        // centre of the link slot
    bool broken[MEMBERS]; // members that cannot reach at the crank angle asked
};

// Where the crank angle asked cannot be assembled: what was drawn instead.
struct stand_in {
    double asked, drawn; // crank angles as the crank stands (degrees)
    std::string why;     // the study's reason at the angle asked
    std::string members; // the members that cannot reach there, in words
};

static position pin_points(const study_gear& sg, double xg);
static bool last_assembling(study_gear& sg, double w, double theta, double* back, double* xg);
static std::string mark_unreachable(const study_gear& sg, position& ps);
static void draw_position(const chart& c, const study_gear& sg, const position& ps, double fade);
static void slot_arc(const chart& c, const study_gear& sg, const position& ps, double fade);
static rgb faded(rgb c, double fade);

// --- public routines ---

// Every position solved first, so that the frame holds them all.
plot_result plot_gear(study_gear& sg, double w, const std::vector<double>& cranks,
                      const plot_target& t)
{
    plot_result res{plot_fault::none, "", {}, {}};
    std::vector<position> pos;
    std::vector<double> drawn; // the crank angles drawn, as the crank stands
    std::vector<stand_in> moved;
    // the study turns the crank backwards for a negative lift-arm angle
    const double sense = w < 0 ? -1 : 1;
    for (double crank : cranks) {
        double xg;
        if (study_position(sg, w, sense * crank, NAN, &xg)) {
            pos.push_back(pin_points(sg, xg));
            drawn.push_back(crank);
            continue;
        }
        // A position that cannot be assembled is drawn where the gear last
        // assembles before it, with the members that cannot reach marked.
        char why[FAULT_LEN + 64];
        study_fault_text(sg.g.fault, why, sizeof why);
        const std::string reason(sg.g.fault.reason, std::strcspn(sg.g.fault.reason, "\n"));
        double back;
        if (!last_assembling(sg, w, sense * crank, &back, &xg)) {
            res.fault = plot_fault::unassembled;
            res.message = "at lift-arm angle " + number(w, 10) +
                          " at any crank angle (at the one asked: " + why + ")";
            return res;
        }
        position ps = pin_points(sg, xg);
        stand_in s{crank, sense * back, reason, mark_unreachable(sg, ps)};
        res.notes.push_back("crank angle " + number(crank, 10) + " cannot be assembled at " +
                            "lift-arm angle " + number(w, 10) + " (" + reason +
                            "); drawn at crank angle " + number(s.drawn, 10) +
                            ", the last that assembles before it, with " + s.members +
                            " marked red: they cannot reach at " + number(crank, 10));
        pos.push_back(ps);
        drawn.push_back(s.drawn);
        moved.push_back(s);
    }

    double x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
    const double reach = sg.g.loco.pr * SLOT_SPAN;
    for (const position& ps : pos)
        for (int i = 0; i < PINS; i++) {
            // the slot reaches beyond the trunnion and the die
            const double m = i == PIN_P || i == PIN_H ? reach : 0;
            x0 = std::min(x0, ps.x[i] - m);
            x1 = std::max(x1, ps.x[i] + m);
            y0 = std::min(y0, ps.y[i] - m);
            y1 = std::max(y1, ps.y[i] + m);
        }

    plot_page pg;
    if (!start_page(pg, t, res))
        return res;
    cairo_t* cr = pg.cr;
    std::string sub = "lift-arm angle " + degree_text(w) + ", crank angle " + degree_text(drawn[0]);
    if (drawn.size() > 1) {
        sub += " (faint:";
        for (std::size_t i = 1; i < drawn.size(); i++)
            sub += " " + degree_text(drawn[i]);
        sub += ")";
    }
    double top = draw_title(cr, pg.width, std::string(sg.g.loco.name) + ": the gear to scale", sub);
    // what could not be drawn as asked, in red under the title
    std::vector<std::string> warn;
    if (!moved.empty()) {
        warn.push_back("crank angle " + degree_text(moved[0].asked) + " cannot be assembled (" +
                       moved[0].why + "): drawn at " + degree_text(moved[0].drawn) +
                       ", the last crank angle before it that assembles;");
        warn.push_back("dashed red: " + moved[0].members + ", which cannot reach further");
    }
    if (moved.size() == 2)
        warn.push_back("1 more crank angle likewise drawn where it last assembles");
    else if (moved.size() > 2)
        warn.push_back(std::to_string(moved.size() - 1) +
                       " more crank angles likewise drawn where they last assemble");
    for (const std::string& line : warn) {
        // a long reason in smaller type rather than off the page
        const double room = pg.width - 2 * MARGIN;
        const double size = std::min(FONT_TEXT, FONT_TEXT * room / text_width(cr, line, FONT_TEXT));
        const rect r = draw_text(cr, pg.width / 2, top + 6, line, size, 0.5, 0, BROKEN);
        top = r.y + r.h;
    }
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
    cairo_move_to(cr, c.px(p0.x[PIN_A]), area.y);
    cairo_line_to(cr, c.px(p0.x[PIN_A]), area.y + area.h);
    for (int i : {PIN_K, PIN_F}) {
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

// The figure of the last solve, with no member marked.
static position pin_points(const study_gear& sg, double xg)
{
    const gear_figure f = gear_figure_of(sg, xg);
    position ps;
    std::copy(f.x, f.x + PINS, ps.x);
    std::copy(f.y, f.y + PINS, ps.y);
    ps.xz = f.xz;
    ps.yz = f.yz;
    std::fill(ps.broken, ps.broken + MEMBERS, false);
    return ps;
}

// Back from theta (in the running direction) by whole degrees to the first
// angle that assembles, then on towards theta by BACK_STEP as far as it still
// does; *back is that angle in the running direction, *xg its valve position.
static bool last_assembling(study_gear& sg, double w, double theta, double* back, double* xg)
{
    int k = 1;
    while (k < 360 && !study_position(sg, w, theta - k, NAN, xg))
        k++;
    if (k == 360)
        return false; // a whole turn round, and theta itself fails
    // theta - k assembles, theta - k + 1 does not
    const int steps = static_cast<int>(std::lround(1 / BACK_STEP));
    int lo = 0, hi = steps;
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        double x;
        if (study_position(sg, w, theta - k + static_cast<double>(mid) / steps, NAN, &x))
            lo = mid;
        else
            hi = mid;
    }
    *back = theta - k + static_cast<double>(lo) / steps;
    return study_position(sg, w, *back, NAN, xg);
}

// Marks in ps, the last position that assembles, the two members nearest to
// the end of their reach, and names them: two members of lengths l1 and l2
// joined at a pin, their far ends d apart, hold together only while
// |l1 - l2| <= d <= l1 + l2, and a step further on one of the pairs that the
// solver joins this way parts.
static std::string mark_unreachable(const study_gear& sg, position& ps)
{
    const locodata& r = sg.g.loco;
    const double lgs = std::fabs(r.es - r.piston * r.eg); // the lever from g to s
    struct pair_reach {
        pin_id end1, end2; // the far ends
        double l1, l2;
        member_id m1, m2;
        const char* words;
    };
    // the connecting rod's other end runs along the cylinder's centre line:
    // its reach is the crank pin's height against the rod's length
    const pair_reach pairs[] = {
        {PIN_B, PIN_B, r.db, 0, CRANK, CONNECTING_ROD,
         "the crank (a-b) and the connecting rod (b-d)"},
        {PIN_O, PIN_P, r.ro, r.pr, ECCENTRIC_ROD, LINK_TAIL,
         "the eccentric rod (o-r) and the link tail (r-p)"},
        {PIN_C, PIN_G, r.cs, lgs, UNION_LINK, LEVER_TO_G,
         "the union link (c-s) and the combination lever (s-g)"},
        {PIN_E, PIN_T, r.em, r.tm, RADIUS_ROD, LIFTING_LINK,
         "the radius rod (e-m) and the lifting link (m-t)"},
    };
    const pair_reach* nearest = nullptr;
    double least = INFINITY;
    for (const pair_reach& pr : pairs) {
        double slack;
        if (pr.end1 == pr.end2) {
            slack = (pr.l1 - std::fabs(ps.y[pr.end1])) / pr.l1;
        } else {
            const double d =
                std::hypot(ps.x[pr.end1] - ps.x[pr.end2], ps.y[pr.end1] - ps.y[pr.end2]);
            slack = std::min(pr.l1 + pr.l2 - d, d - std::fabs(pr.l1 - pr.l2)) / (pr.l1 + pr.l2);
        }
        if (slack < least) {
            least = slack;
            nearest = &pr;
        }
    }
    ps.broken[nearest->m1] = ps.broken[nearest->m2] = true;
    return nearest->words;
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
    for (int k = 0; k < MEMBERS; k++) {
        if (ps.broken[k])
            continue;
        cairo_move_to(cr, c.px(ps.x[MEMBER[k][0]]), c.py(ps.y[MEMBER[k][0]]));
        cairo_line_to(cr, c.px(ps.x[MEMBER[k][1]]), c.py(ps.y[MEMBER[k][1]]));
    }
    cairo_stroke(cr);
    if (std::any_of(ps.broken, ps.broken + MEMBERS, [](bool b) { return b; })) {
        for (int k = 0; k < MEMBERS; k++) {
            if (!ps.broken[k])
                continue;
            cairo_move_to(cr, c.px(ps.x[MEMBER[k][0]]), c.py(ps.y[MEMBER[k][0]]));
            cairo_line_to(cr, c.px(ps.x[MEMBER[k][1]]), c.py(ps.y[MEMBER[k][1]]));
        }
        use_pen(cr, {faded(BROKEN, fade), 3, 1});
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
        cairo_stroke(cr);
    }
    slot_arc(c, sg, ps, fade);
    for (int i = 0; i < JOINTS; i++) {
        const double x = c.px(ps.x[i]), y = c.py(ps.y[i]);
        if (pin_is_fixed(i))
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

// The slot of the figure's link, a thick arc in the link's colour.
static void slot_arc(const chart& c, const study_gear& sg, const position& ps, double fade)
{
    cairo_t* cr = c.cr;
    gear_figure f;
    std::copy(ps.x, ps.x + PINS, f.x);
    std::copy(ps.y, ps.y + PINS, f.y);
    f.xz = ps.xz;
    f.yz = ps.yz;
    double xs[SLOT_POINTS], ys[SLOT_POINTS];
    if (!gear_slot(sg, f, xs, ys))
        return;
    for (int i = 0; i < SLOT_POINTS; i++) {
        const double x = c.px(xs[i]), y = c.py(ys[i]);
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
