// Gear setting (return crank, inclination) and the crank-angle position solver.
#include "geometry/gear.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "geometry/numeric.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "model/crank.h"
#include "model/loco.h"
#include "ui/choice.h"

static constexpr double deg_per_rad = 57.29577951308232;
static constexpr double ro_acc = 0.001;    // accuracy of the computed ro (length)
static constexpr double valve_acc = 0.001; // accuracy of the valve position (length)
static constexpr double valve_step = 0.01; // second guess in front of the first (length)

double b, zr, incl, wmid, lead;
double xb, yb, xc, xs, ys, xe, ye, xm, ym, xh, yh, xt, yt, xr, yr, xo, yo, xz, yz;

// Fixed points p (trunnion) and q (weighshaft centre), taken at the start of an analysis.
struct fixed_points {
    double xq, yq, xp, yp;
};
static fixed_points fixed;
static long sub_calls;

[[noreturn]] static void cannot_assemble(const char* what, const char* where);
static void r_at(double dist, double* xr_, double* yr_);
static double mid_gear_ye(const char* where);
static double mid_gear_xe(double ye_, const char* where);

// Return-crank angle b and link radius zr; when ro is 0 it is computed first by
// the criterion the user picks, and the resulting link swing is shown.
void backset()
{
    const locodata& r = *x;
    double yp = r.ka;
    double ap = std::sqrt(yp * yp + r.pk * r.pk);
    double first_guess = (ap - r.pr + r.ao) * 1.05;
    double second_guess = (r.pr + ap - r.ao) * 0.95;

    bool computed = false;
    if (r.ro == 0) {
        outtext("to equalise total swing of expansion link     1");
        outtextxy(0, 15, "to equalise swing at half stroke              2");
        char crit = choose("12");
        x->ro = rtbis(crit == '1' ? errt : errn, first_guess, second_guess, ro_acc);
        computed = true;
    }

    double ar2 = r.ro * r.ro - r.ao * r.ao;
    if (!(ar2 > 0))
        cannot_assemble("eccentric rod ro not longer than return crank ao", "BACKSET");
    double ar = std::sqrt(ar2);
    double ye_ = mid_gear_ye("BACKSET");
    double xe_ = mid_gear_xe(ye_, "BACKSET");
    double xr2, yr2;
    r_at(ar, &xr2, &yr2);
    double zr_ = std::sqrt((ye_ - yr2) * (ye_ - yr2) + (xe_ - xr2) * (xe_ - xr2));
    double b_ = 90 * r.piston + std::asin(yr2 / ar) * deg_per_rad;
    if (!std::isfinite(b_) || !std::isfinite(zr_))
        cannot_assemble("middle position of link tail r out of reach", "BACKSET");
    b = b_;
    zr = zr_;

    if (computed) {
        double xr1, yr1, xr3, yr3;
        r_at(r.ro + r.ao, &xr1, &yr1);
        r_at(r.ro - r.ao, &xr3, &yr3);
        double d1 = std::sqrt((xr1 - xr2) * (xr1 - xr2) + (yr1 - yr2) * (yr1 - yr2));
        double d3 = std::sqrt((xr3 - xr2) * (xr3 - xr2) + (yr3 - yr2) * (yr3 - yr2));
        // a chord longer than the link's diameter has no angle; show the half turn
        double front_swing = 2 * std::asin(std::fmin(d1 / (2 * r.pr), 1.0)) * 180 / pi;
        double back_swing = 2 * std::asin(std::fmin(d3 / (2 * r.pr), 1.0)) * 180 / pi;
        char line[81];
        std::snprintf(line, sizeof line, "front swing=%8.1f     backswing=%8.1f", front_swing,
                      back_swing);
        outtextxy(0, 30, line);
        outtextxy(0, 45, "any key to proceed");
        getch();
    }
}

// Criterion 1: |r1 - r2| - |r3 - r2| for a trial eccentric-rod length; zero for
// equal total swing of the link either side of its middle position.
double errt(double ro)
{
    const locodata& r = *x;
    double ar = std::sqrt(ro * ro - r.ao * r.ao);
    double xr1, yr1, xr2, yr2, xr3, yr3;
    r_at(ro + r.ao, &xr1, &yr1);
    r_at(ar, &xr2, &yr2);
    r_at(ro - r.ao, &xr3, &yr3);
    return std::sqrt((xr1 - xr2) * (xr1 - xr2) + (yr1 - yr2) * (yr1 - yr2)) -
           std::sqrt((xr3 - xr2) * (xr3 - xr2) + (yr3 - yr2) * (yr3 - yr2));
}

// Criterion 2: the same difference with the link at the two half-stroke crank
// angles; zero for equal swing at half stroke.
double errn(double ro)
{
    const locodata& r = *x;
    double xp = r.db - r.pk, yp = r.ka;
    double ohm = std::atan(2 * std::sqrt(r.db * r.db - r.ab * r.ab / 4) / r.ab);
    double ar = std::sqrt(ro * ro - r.ao * r.ao);
    double xr2, yr2;
    r_at(ar, &xr2, &yr2);
    double alpha = std::atan(yr2 / (r.db - xr2));
    // return-crank pin mirrored in the line of stroke, as the criterion takes it
    double phi1 = ohm - r.piston * pi / 2 - alpha;
    double xo1 = r.db - r.ao * std::cos(phi1), yo1 = r.ao * std::sin(phi1);
    double phi3 = -ohm - r.piston * pi / 2 - alpha;
    double xo3 = r.db - r.ao * std::cos(phi3), yo3 = r.ao * std::sin(phi3);
    double xr1, yr1, xr3, yr3;
    seeker(1, xp, yp, r.pr, xo1, yo1, ro, &xr1, &yr1);
    seeker(1, xp, yp, r.pr, xo3, yo3, ro, &xr3, &yr3);
    return std::sqrt((xr1 - xr2) * (xr1 - xr2) + (yr1 - yr2) * (yr1 - yr2)) -
           std::sqrt((xr3 - xr2) * (xr3 - xr2) + (yr3 - yr2) * (yr3 - yr2));
}

// Mid-gear position: e with the die at the trunnion, the inclination of the
// radius rod and the angle of the lifting arm.
void incline()
{
    const locodata& r = *x;
    double xp = r.db - r.pk, yp = r.ka;
    double xq = r.db - r.qf, yq = r.fa;
    double ye_ = mid_gear_ye("INCLINE");
    double xe_ = mid_gear_xe(ye_, "INCLINE");
    if (r.eh == 0)
        cannot_assemble("radius rod eh is zero", "INCLINE");
    double rad = std::asin((ye_ - yp) / r.eh);
    // m on p->e at eh - em from p
    double xm_ = xp - std::cos(rad) * (r.eh - r.em);
    double ym_ = yp + std::sin(rad) * (r.eh - r.em);
    double xt_, yt_;
    double aqt = std::fabs(r.qt);
    if (aqt == 0)
        cannot_assemble("lifting arm qt is zero", "INCLINE");
    seeker(r.qt > 0 ? 0 : 1, xm_, ym_, r.tm, xq, yq, aqt, &xt_, &yt_);
    double sin_w = (yq - yt_) / aqt;
    if (!(std::fabs(sin_w) <= 1))
        cannot_assemble("lifting link tm cannot reach the lifting arm", "INCLINE");
    double wmid_ = std::asin(sin_w) * 180 / pi;
    double incl_ = rad * 180 / pi;
    if (!std::isfinite(xm_) || !std::isfinite(ym_) || !std::isfinite(wmid_))
        cannot_assemble("mid-gear position undefined", "INCLINE");
    ye = ye_;
    xe = xe_;
    ym = ym_;
    wmid = wmid_;
    incl = incl_;
}

// Valve-spindle position (x of g) for crank angle crank and lift-arm angle w,
// leaving the whole gear position in the gear-point globals.
double calculate(int run, double w, int crank, double* maxdie)
{
    const locodata& r = *x;
    if (run == 0 && crank == 0) {
        fixed.xq = r.db - r.qf;
        fixed.yq = r.fa;
        fixed.xp = r.db - r.pk;
        fixed.yp = r.ka;
    }
    const double xp = fixed.xp, yp = fixed.yp;
    if (crank == 0) {
        double arm = (w + wmid) * pi / 180;
        xt = fixed.xq - r.qt * std::cos(arm);
        yt = fixed.yq - std::fabs(r.qt) * std::sin(arm);
        *maxdie = 0;
    }
    double th = crank * pi / 180;
    xb = r.db - r.ab * std::cos(th);
    yb = -r.ab * std::sin(th);
    double rod2 = r.db * r.db - yb * yb;
    if (rod2 < 0)
        cannot_assemble("connecting rod db shorter than the crank ab", "CALCULATE");
    double xd = xb - std::sqrt(rod2);
    if (crank >= -360 && crank <= 360)
        posn_d[std::abs(crank)] = xd;
    xc = r.dd1 + xd;
    double ret = (crank - b) * pi / 180;
    xo = r.db - r.ao * std::cos(ret);
    yo = -r.ao * std::sin(ret);
    seeker(1, xp, yp, r.pr, xo, yo, r.ro, &xr, &yr);
    seeker(0, xr, yr, zr, xp, yp, r.eh, &xz, &yz);
    // sub divides by these two lengths
    if (r.es - r.piston * r.eg == 0)
        cannot_assemble("combination lever has no length from g to s", "CALCULATE");
    if (r.em == 0)
        cannot_assemble("radius rod em is zero", "CALCULATE");
    double x1 = xp - r.eh + r.piston * (r.eg / r.es) * xd;
    double xg = rtsec(sub, x1, x1 - valve_step, valve_acc);
    double die = std::sqrt((xp - xh) * (xp - xh) + (yp - yh) * (yp - yh));
    if (*maxdie < die)
        *maxdie = die;
    return xg;
}

// Mismatch of the die with the link slot, |z - h| - eh, for a trial valve position xg.
double sub(double xg)
{
    const locodata& r = *x;
    sub_calls++;
    double lgs = r.es - r.piston * r.eg; // lever from g to s
    seeker(1, xg, r.yg, lgs, xc, -r.d1c, r.cs, &xs, &ys);
    // e on the straight lever s->g, es from s
    xe = xs + (r.es / lgs) * (xg - xs);
    ye = ys + (r.es / lgs) * (r.yg - ys);
    seeker(1, xe, ye, r.em, xt, yt, r.tm, &xm, &ym);
    // h on the straight radius rod e->m, eh from e
    xh = xe + (r.eh / r.em) * (xm - xe);
    yh = ye - (r.eh / r.em) * (ye - ym);
    return std::sqrt((xh - xz) * (xh - xz) + (yz - yh) * (yz - yh)) - r.eh;
}

// Number of sub evaluations since the program started (benchmarks count them).
long sub_evaluations()
{
    return sub_calls;
}

// Ends the program on a gear whose setting is undefined, through the solvers' fatal path.
static void cannot_assemble(const char* what, const char* where)
{
    char msg[160];
    std::snprintf(msg, sizeof msg, "gear cannot be assembled: %s in %s\n", what, where);
    fatal_quit(msg);
}

// Tail pin r at distance dist from the axle a and pr from the trunnion p (right of p->a).
static void r_at(double dist, double* xr_, double* yr_)
{
    const locodata& r = *x;
    seeker(1, r.db - r.pk, r.ka, r.pr, r.db, 0, dist, xr_, yr_);
}

// Mid-gear height of e: the lever at its dead-centre tilt, s ab to one side of e.
static double mid_gear_ye(const char* where)
{
    const locodata& r = *x;
    double tilt = 1 - (r.ab / r.es) * (r.ab / r.es);
    if (!(tilt >= 0))
        cannot_assemble("crank ab longer than combination lever es", where);
    return r.piston * r.eg * std::sqrt(tilt) + r.yg;
}

// Mid-gear x of e: eh in front of the trunnion p.
static double mid_gear_xe(double ye_, const char* where)
{
    const locodata& r = *x;
    double yp = r.ka;
    double run2 = r.eh * r.eh - (ye_ - yp) * (ye_ - yp);
    if (!(run2 >= 0))
        cannot_assemble("radius rod eh cannot reach from e to the trunnion height", where);
    return r.db - r.pk - std::sqrt(run2);
}
