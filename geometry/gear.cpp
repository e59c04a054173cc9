// Gear setting (return crank, inclination) and the crank-angle position solver.
#include "geometry/gear.h"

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

// --- internal declarations ---

static gear_model& gear_of_x();
static double criterion(double (*core)(double, void*), double ro);
[[noreturn]] static void fail(const gear_model& g);
static void points_to_globals(const gear_points& q);
static void lever_to_globals(const gear_points& q);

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
    b = g.b;
    zr = g.zr;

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
    ye = g.ye_mid;
    xe = g.xe_mid;
    ym = g.ym_mid;
    wmid = g.wmid;
    incl = g.incl;
}

// Valve-spindle position (x of g) for crank angle crank and lift-arm angle w,
// leaving the whole gear position in the gear-point globals.
double calculate(int run, double w, int crank, double* maxdie)
{
    gear_model& g = gear_of_x();
    if (run == 0 && crank == 0)
        gear_fix(g);
    g.pt.xt = xt;
    g.pt.yt = yt;
    if (crank == 0) {
        gear_arm(g, w);
        *maxdie = 0;
    }
    g.w = w;
    double xg = 0;
    const bool ok = gear_position(g, crank, valve_acc, &xg);
    if (crank > -NCRANK && crank < NCRANK && std::isfinite(g.pt.xd))
        posn_d[std::abs(crank)] = g.pt.xd;
    points_to_globals(g.pt);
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
    gear_points& q = g.pt;
    q.xc = xc;
    q.xt = xt;
    q.yt = yt;
    q.xz = xz;
    q.yz = yz;
    g.fault.failed = false;
    double v = gear_mismatch(g, xg, nullptr);
    lever_to_globals(q);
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
    gear_model& g = the_gear;
    g.loco = *x;
    g.b = b;
    g.zr = zr;
    g.wmid = wmid;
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

// The program's gear-point globals from one position.
static void points_to_globals(const gear_points& q)
{
    xb = q.xb;
    yb = q.yb;
    xc = q.xc;
    lever_to_globals(q);
    xt = q.xt;
    yt = q.yt;
    xr = q.xr;
    yr = q.yr;
    xo = q.xo;
    yo = q.yo;
    xz = q.xz;
    yz = q.yz;
}

// The points a die-mismatch evaluation places: s, e, m and h.
static void lever_to_globals(const gear_points& q)
{
    xs = q.xs;
    ys = q.ys;
    xe = q.xe;
    ye = q.ye;
    xm = q.xm;
    ym = q.ym;
    xh = q.xh;
    yh = q.yh;
}
