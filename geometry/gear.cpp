// Gear setting (return crank, inclination) and the crank-angle position solver.
#include "geometry/gear.h"

#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "geometry/linkage.h"
#include "geometry/numeric.h"
#include "geometry/testing.h"
#include "model/crank.h"
#include "model/loco.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "ui/choice.h"

static constexpr double valve_acc = 0.001; // accuracy of the valve position (length)

// --- shared state ---

double b, zr, incl, wmid, lead;
double xb, yb, xc, xs, ys, xe, ye, xm, ym, xh, yh, xt, yt, xr, yr, xo, yo, xz, yz;

// The program's one gear. Its record and setting are taken from x and the
// globals at every call, so the globals stay the truth; the fixed points p and
// q live here between the calls of an analysis.
static gear_model the_gear;

// --- the globals in the gear ---

// Copies from the globals into the gear, before a routine runs.
enum gear_in : unsigned {
    IN_SETTING = 1, // at every call: the setting the user may have changed
    IN_ARM = 2,     // before a position: where the lifting arm stands
    IN_TRIAL = 4,   // before a die-mismatch evaluation: what it starts from
};

// Copies from the gear into the globals, after a routine has run.
enum gear_out : unsigned {
    OUT_RETURN_CRANK = 1, // backset: b and zr
    OUT_MID_GEAR = 2,     // incline: the mid-gear position and its angles
    OUT_POSITION = 4,     // a whole position of the gear
    OUT_LEVER = 8,        // the points a die-mismatch evaluation places
};

// One global and where the gear keeps it: a member of the model, or a point
// of its last position; and the copies, each way, that it takes part in.
struct gear_link {
    double* global;
    double gear_model::*setting;
    double gear_points::*point;
    unsigned in;  // gear_in bits
    unsigned out; // gear_out bits
};

// Every exchange between the program's globals and its gear. The crosshead's
// x has no global of its own: calculate keeps it in posn_d.
static constexpr gear_link links[] = {
    {&b, &gear_model::b, nullptr, IN_SETTING, OUT_RETURN_CRANK},
    {&zr, &gear_model::zr, nullptr, IN_SETTING, OUT_RETURN_CRANK},
    {&wmid, &gear_model::wmid, nullptr, IN_SETTING, OUT_MID_GEAR},
    {&incl, &gear_model::incl, nullptr, 0, OUT_MID_GEAR},
    {&xe, &gear_model::xe_mid, nullptr, 0, OUT_MID_GEAR},
    {&ye, &gear_model::ye_mid, nullptr, 0, OUT_MID_GEAR},
    {&ym, &gear_model::ym_mid, nullptr, 0, OUT_MID_GEAR},
    {&xb, nullptr, &gear_points::xb, 0, OUT_POSITION},
    {&yb, nullptr, &gear_points::yb, 0, OUT_POSITION},
    {&xc, nullptr, &gear_points::xc, IN_TRIAL, OUT_POSITION},
    {&xs, nullptr, &gear_points::xs, 0, OUT_POSITION | OUT_LEVER},
    {&ys, nullptr, &gear_points::ys, 0, OUT_POSITION | OUT_LEVER},
    {&xe, nullptr, &gear_points::xe, 0, OUT_POSITION | OUT_LEVER},
    {&ye, nullptr, &gear_points::ye, 0, OUT_POSITION | OUT_LEVER},
    {&xm, nullptr, &gear_points::xm, 0, OUT_POSITION | OUT_LEVER},
    {&ym, nullptr, &gear_points::ym, 0, OUT_POSITION | OUT_LEVER},
    {&xh, nullptr, &gear_points::xh, 0, OUT_POSITION | OUT_LEVER},
    {&yh, nullptr, &gear_points::yh, 0, OUT_POSITION | OUT_LEVER},
    {&xt, nullptr, &gear_points::xt, IN_ARM | IN_TRIAL, OUT_POSITION},
    {&yt, nullptr, &gear_points::yt, IN_ARM | IN_TRIAL, OUT_POSITION},
    {&xr, nullptr, &gear_points::xr, 0, OUT_POSITION},
    {&yr, nullptr, &gear_points::yr, 0, OUT_POSITION},
    {&xo, nullptr, &gear_points::xo, 0, OUT_POSITION},
    {&yo, nullptr, &gear_points::yo, 0, OUT_POSITION},
    {&xz, nullptr, &gear_points::xz, IN_TRIAL, OUT_POSITION},
    {&yz, nullptr, &gear_points::yz, IN_TRIAL, OUT_POSITION},
};

// Each link names exactly one place in the gear, and within one exchange no
// global and no place is named twice, so the order of the copies is free.
static constexpr bool links_well_formed()
{
    for (const gear_link& l : links)
        if ((l.setting == nullptr) == (l.point == nullptr))
            return false;
    for (const gear_link& l : links)
        for (const gear_link& k : links) {
            if (&l == &k)
                continue;
            const bool same_place =
                l.setting ? l.setting == k.setting : l.point && l.point == k.point;
            if ((l.in & k.in) && (l.global == k.global || same_place))
                return false;
            if ((l.out & k.out) && (l.global == k.global || same_place))
                return false;
        }
    return true;
}
static_assert(links_well_formed(), "a link names one place, and no exchange names one twice");

// The number of links taking part in exchange `bits` of one direction.
static constexpr int count_links(unsigned gear_link::*way, unsigned bits)
{
    int n = 0;
    for (const gear_link& l : links)
        n += (l.*way & bits) != 0;
    return n;
}
// A whole position gives every point but the crosshead's to the globals.
static_assert(sizeof(gear_points) == 20 * sizeof(double), "a new gear point needs its global");
static_assert(count_links(&gear_link::out, OUT_POSITION) == 19, "every point has a global");
static_assert(count_links(&gear_link::out, OUT_LEVER) == 8, "s, e, m and h, both coordinates");

// --- internal declarations ---

static gear_model& gear_of_x();
static double criterion(double (*core)(double, void*), double ro);
[[noreturn]] static void fail(const gear_model& g);
static double& place(gear_model& g, const gear_link& l);
static void to_gear(gear_model& g, gear_in exchange);
static void to_globals(const gear_model& g, gear_out exchange);

// --- public routines ---

// Return-crank angle b and link radius zr; when ro is 0 it is computed first by
// the criterion the user picks, and the resulting link swing is shown.
void backset()
{
    gear_model& g = gear_of_x();
    bool computed = false;
    if (x->ro == 0) {
        outtext("to equalise total swing of expansion link     1");
        outtextxy(0, 15, "to equalise swing at half stroke              2");
        char crit = choose("12");
        if (!gear_ro(g, crit == '1' ? 1 : 2))
            fail(g);
        x->ro = g.loco.ro;
        computed = true;
    }
    if (!gear_backset(g))
        fail(g);
    to_globals(g, OUT_RETURN_CRANK);

    if (computed) {
        double front_swing, back_swing;
        if (!gear_swings(g, &front_swing, &back_swing))
            fail(g);
        char line[81];
        std::snprintf(line, sizeof line, "front swing=%8.1f     backswing=%8.1f", front_swing,
                      back_swing);
        outtextxy(0, 30, line);
        outtextxy(0, 45, "any key to proceed");
        getch();
    }
}

// Criterion 1: equal total swing of the link either side of its middle position.
double errt(double ro)
{
    return criterion(gear_errt, ro);
}

// Criterion 2: equal swing at half stroke.
double errn(double ro)
{
    return criterion(gear_errn, ro);
}

// Mid-gear position: e with the die at the trunnion, the inclination of the
// radius rod and the angle of the lifting arm.
void incline()
{
    gear_model& g = gear_of_x();
    if (!gear_incline(g))
        fail(g);
    to_globals(g, OUT_MID_GEAR);
}

// Valve-spindle position (x of g) for crank angle crank and lift-arm angle w,
// leaving the whole gear position in the gear-point globals.
double calculate(int run, double w, int crank, double* maxdie)
{
    assert(maxdie);
    gear_model& g = gear_of_x();
    if (run == 0 && crank == 0)
        gear_fix(g);
    to_gear(g, IN_ARM);
    if (crank == 0) {
        gear_arm(g, w);
        *maxdie = 0;
    }
    g.w = w;
    double xg = 0;
    const bool ok = gear_position(g, crank, valve_acc, &xg);
    if (crank > -NCRANK && crank < NCRANK && std::isfinite(g.pt.xd))
        posn_d[std::abs(crank)] = g.pt.xd;
    to_globals(g, OUT_POSITION);
    if (!ok)
        fail(g);
    double die = gear_die(g);
    if (*maxdie < die)
        *maxdie = die;
    return xg;
}

// Mismatch of the die with the link slot, |z - h| - eh, for a trial valve position xg.
double sub(double xg)
{
    gear_model& g = gear_of_x();
    to_gear(g, IN_TRIAL);
    g.fault.failed = false;
    double v = gear_mismatch(g, xg, nullptr);
    to_globals(g, OUT_LEVER);
    if (g.fault.failed)
        fail(g);
    return v;
}

// Number of die-mismatch evaluations since the program started.
long sub_evaluations()
{
    return the_gear.evals;
}

// --- internal routines ---

// The program's gear, brought up to date with the record and the setting globals.
static gear_model& gear_of_x()
{
    assert(x && "the current record is allocated at start-up");
    gear_model& g = the_gear;
    g.loco = *x;
    to_gear(g, IN_SETTING);
    return g;
}

// A criterion of the core for the current record; a failure ends the program.
static double criterion(double (*core)(double, void*), double ro)
{
    gear_model& g = gear_of_x();
    g.fault.failed = false;
    double v = core(ro, &g);
    if (g.fault.failed)
        fail(g);
    return v;
}

// Ends the program with the words of the gear's fault.
static void fail(const gear_model& g)
{
    fatal_quit(g.fault.reason);
}

// Where the gear keeps a linked global.
static double& place(gear_model& g, const gear_link& l)
{
    return l.setting ? g.*l.setting : g.pt.*l.point;
}

// The globals of one exchange into the gear.
static void to_gear(gear_model& g, gear_in exchange)
{
    for (const gear_link& l : links)
        if (l.in & exchange)
            place(g, l) = *l.global;
}

// The gear's values of one exchange into the globals.
static void to_globals(const gear_model& g, gear_out exchange)
{
    for (const gear_link& l : links)
        if (l.out & exchange)
            *l.global = l.setting ? g.*l.setting : g.pt.*l.point;
}
