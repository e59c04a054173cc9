// The gear's relations, once: setting, mid-gear position, and the position of
// the linkage at any crank angle, on a gear_model value.
#include "geometry/linkage.h"

#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "geometry/numeric.h"

// --- constants ---

// b alone is turned into degrees by one multiplication with the rounded
// factor, as it always has been: degrees() rounds twice, which moves the last
// bit for about a quarter of all angles, and every position follows from b.
static constexpr double deg_per_rad = 180 / pi;
static constexpr double ro_acc = 0.001;    // accuracy of the computed ro (length)
static constexpr double valve_step = 0.01; // second guess in front of the first (length)

// --- internal declarations ---

static bool cannot_assemble(gear_model& g, const char* what, const char* where);
static bool seek_fault(gear_model& g);
static bool root_found(gear_model& g, root_status st, const char* who);
static bool r_at(gear_model& g, double dist, double* xr_, double* yr_);
static bool mid_gear_ye(gear_model& g, const char* where, double* ye_);
static bool mid_gear_xe(gear_model& g, double ye_, const char* where, double* xe_);
static double mismatch_fn(double xg, void* ctx);
static void clear_fault(gear_model& g);
static bool seek_slope(double xs, double ys, double xl, double yl, double dxl, double dyl,
                       double xr, double yr, double* dxs, double* dys);

// --- public routines ---

// p = (db - pk, ka): the axle centre a stands at (db, 0).
frame_point trunnion_of(const locodata& r)
{
    return {r.db - r.pk, r.ka};
}

// A model of the record with the setting still to be made.
gear_model gear_new(const locodata& loco)
{
    gear_model g{};
    g.loco = loco;
    return g;
}

// ro by bisection on the chosen criterion between two guesses about the
// length that reaches from the axle to the link.
bool gear_ro(gear_model& g, int criterion)
{
    assert((criterion == 1 || criterion == 2) && "the ro criterion is 1 or 2");
    clear_fault(g);
    const locodata& r = g.loco;
    double yp = trunnion_of(r).y;
    double ap = std::sqrt(yp * yp + r.pk * r.pk);
    double first_guess = (ap - r.pr + r.ao) * 1.05;
    double second_guess = (r.pr + ap - r.ao) * 0.95;
    double ro = 0;
    root_status st =
        rtbis_c(criterion == 2 ? gear_errn : gear_errt, &g, first_guess, second_guess, ro_acc, &ro);
    if (!root_found(g, st, "RTBIS"))
        return false;
    g.loco.ro = ro;
    return true;
}

// Criterion 1: |r1 - r2| - |r3 - r2| for a trial eccentric-rod length; zero for
// equal total swing of the link either side of its middle position.
double gear_errt(double ro, void* ctx)
{
    gear_model& g = *static_cast<gear_model*>(ctx);
    const locodata& r = g.loco;
    double ar = std::sqrt(ro * ro - r.ao * r.ao);
    double xr1, yr1, xr2, yr2, xr3, yr3;
    if (!r_at(g, ro + r.ao, &xr1, &yr1) || !r_at(g, ar, &xr2, &yr2) ||
        !r_at(g, ro - r.ao, &xr3, &yr3))
        return NAN;
    return std::sqrt((xr1 - xr2) * (xr1 - xr2) + (yr1 - yr2) * (yr1 - yr2)) -
           std::sqrt((xr3 - xr2) * (xr3 - xr2) + (yr3 - yr2) * (yr3 - yr2));
}

// Criterion 2: the same difference with the link at the two half-stroke crank
// angles; zero for equal swing at half stroke.
double gear_errn(double ro, void* ctx)
{
    gear_model& g = *static_cast<gear_model*>(ctx);
    const locodata& r = g.loco;
    const frame_point p = trunnion_of(r);
    double xp = p.x, yp = p.y;
    double ohm = std::atan(2 * std::sqrt(r.db * r.db - r.ab * r.ab / 4) / r.ab);
    double ar = std::sqrt(ro * ro - r.ao * r.ao);
    double xr2, yr2;
    if (!r_at(g, ar, &xr2, &yr2))
        return NAN;
    double alpha = std::atan(yr2 / (r.db - xr2));
    // return-crank pin mirrored in the line of stroke, as the criterion takes it
    double phi1 = ohm - r.piston * pi / 2 - alpha;
    double xo1 = r.db - r.ao * std::cos(phi1), yo1 = r.ao * std::sin(phi1);
    double phi3 = -ohm - r.piston * pi / 2 - alpha;
    double xo3 = r.db - r.ao * std::cos(phi3), yo3 = r.ao * std::sin(phi3);
    double xr1, yr1, xr3, yr3;
    if (!seek(1, xp, yp, r.pr, xo1, yo1, ro, &xr1, &yr1) ||
        !seek(1, xp, yp, r.pr, xo3, yo3, ro, &xr3, &yr3))
        return seek_fault(g), NAN;
    return std::sqrt((xr1 - xr2) * (xr1 - xr2) + (yr1 - yr2) * (yr1 - yr2)) -
           std::sqrt((xr3 - xr2) * (xr3 - xr2) + (yr3 - yr2) * (yr3 - yr2));
}

// Return-crank angle b and link radius zr, from the middle position of the link.
bool gear_backset(gear_model& g)
{
    clear_fault(g);
    const locodata& r = g.loco;
    double ar2 = r.ro * r.ro - r.ao * r.ao;
    if (!(ar2 > 0))
        return cannot_assemble(g, "eccentric rod ro not longer than return crank ao", "BACKSET");
    double ar = std::sqrt(ar2);
    double ye_, xe_, xr2, yr2;
    if (!mid_gear_ye(g, "BACKSET", &ye_) || !mid_gear_xe(g, ye_, "BACKSET", &xe_) ||
        !r_at(g, ar, &xr2, &yr2))
        return false;
    double zr_ = std::sqrt((ye_ - yr2) * (ye_ - yr2) + (xe_ - xr2) * (xe_ - xr2));
    double b_ = 90 * r.piston + std::asin(yr2 / ar) * deg_per_rad;
    if (!std::isfinite(b_) || !std::isfinite(zr_))
        return cannot_assemble(g, "middle position of link tail r out of reach", "BACKSET");
    g.b = b_;
    g.zr = zr_;
    return true;
}

// Swing of the link tail from its middle position to the two extremes, as angles at p.
bool gear_swings(gear_model& g, double* front, double* back)
{
    clear_fault(g);
    const locodata& r = g.loco;
    double ar = std::sqrt(r.ro * r.ro - r.ao * r.ao);
    double xr1, yr1, xr2, yr2, xr3, yr3;
    if (!r_at(g, ar, &xr2, &yr2) || !r_at(g, r.ro + r.ao, &xr1, &yr1) ||
        !r_at(g, r.ro - r.ao, &xr3, &yr3))
        return false;
    double d1 = std::sqrt((xr1 - xr2) * (xr1 - xr2) + (yr1 - yr2) * (yr1 - yr2));
    double d3 = std::sqrt((xr3 - xr2) * (xr3 - xr2) + (yr3 - yr2) * (yr3 - yr2));
    // a chord longer than the link's diameter has no angle; show the half turn
    *front = degrees(2 * std::asin(std::fmin(d1 / (2 * r.pr), 1.0)));
    *back = degrees(2 * std::asin(std::fmin(d3 / (2 * r.pr), 1.0)));
    return true;
}

// Mid-gear position: e with the die at the trunnion, the inclination of the
// radius rod and the angle of the lifting arm.
bool gear_incline(gear_model& g)
{
    clear_fault(g);
    const locodata& r = g.loco;
    const frame_point p = trunnion_of(r);
    double xp = p.x, yp = p.y;
    double xq = r.db - r.qf, yq = r.fa;
    double ye_, xe_;
    if (!mid_gear_ye(g, "INCLINE", &ye_) || !mid_gear_xe(g, ye_, "INCLINE", &xe_))
        return false;
    if (r.eh == 0)
        return cannot_assemble(g, "radius rod eh is zero", "INCLINE");
    double rad = std::asin((ye_ - yp) / r.eh);
    // m on p->e at eh - em from p
    double xm_ = xp - std::cos(rad) * (r.eh - r.em);
    double ym_ = yp + std::sin(rad) * (r.eh - r.em);
    double xt_, yt_;
    double aqt = std::fabs(r.qt);
    if (aqt == 0)
        return cannot_assemble(g, "lifting arm qt is zero", "INCLINE");
    if (!seek(r.qt > 0 ? 0 : 1, xm_, ym_, r.tm, xq, yq, aqt, &xt_, &yt_))
        return seek_fault(g);
    double sin_w = (yq - yt_) / aqt;
    if (!(std::fabs(sin_w) <= 1))
        return cannot_assemble(g, "lifting link tm cannot reach the lifting arm", "INCLINE");
    double wmid_ = degrees(std::asin(sin_w));
    double incl_ = degrees(rad);
    if (!std::isfinite(xm_) || !std::isfinite(ym_) || !std::isfinite(wmid_))
        return cannot_assemble(g, "mid-gear position undefined", "INCLINE");
    g.ye_mid = ye_;
    g.xe_mid = xe_;
    g.ym_mid = ym_;
    g.wmid = wmid_;
    g.incl = incl_;
    return true;
}

// The whole setting of the gear, ready for positions.
bool gear_set(gear_model& g, int criterion)
{
    assert((criterion == 1 || criterion == 2) && "the ro criterion is 1 or 2");
    if (g.loco.ro == 0 && !gear_ro(g, criterion))
        return false;
    if (!gear_backset(g) || !gear_incline(g))
        return false;
    gear_fix(g);
    return true;
}

// Fixed points p (trunnion) and q (weighshaft centre) from the record.
void gear_fix(gear_model& g)
{
    const locodata& r = g.loco;
    g.xq = r.db - r.qf;
    g.yq = r.fa;
    const frame_point p = trunnion_of(r);
    g.xp = p.x;
    g.yp = p.y;
}

// The lifting arm turned by w + wmid: a positive angle lowers its end.
void gear_arm(gear_model& g, double w)
{
    const locodata& r = g.loco;
    double arm = radians(w + g.wmid);
    g.w = w;
    g.pt.xt = g.xq - r.qt * std::cos(arm);
    g.pt.yt = g.yq - std::fabs(r.qt) * std::sin(arm);
}

// Crank pin, crosshead, union-link pin, return-crank pin, link tail and slot centre.
bool gear_crank(gear_model& g, double crank)
{
    clear_fault(g);
    g.fault.solving = true;
    g.fault.crank = crank;
    g.fault.w = g.w;
    const locodata& r = g.loco;
    gear_points& q = g.pt;
    double th = radians(crank);
    q.xb = r.db - r.ab * std::cos(th);
    q.yb = -r.ab * std::sin(th);
    double rod2 = r.db * r.db - q.yb * q.yb;
    if (rod2 < 0)
        return cannot_assemble(g, "connecting rod db shorter than the crank ab", "CALCULATE");
    q.xd = q.xb - std::sqrt(rod2);
    q.xc = r.dd1 + q.xd;
    double ret = radians(crank - g.b);
    q.xo = r.db - r.ao * std::cos(ret);
    q.yo = -r.ao * std::sin(ret);
    if (!seek(1, g.xp, g.yp, r.pr, q.xo, q.yo, r.ro, &q.xr, &q.yr) ||
        !seek(0, q.xr, q.yr, g.zr, g.xp, g.yp, r.eh, &q.xz, &q.yz))
        return seek_fault(g);
    // the mismatch divides by these two lengths
    if (r.es - r.piston * r.eg == 0)
        return cannot_assemble(g, "combination lever has no length from g to s", "CALCULATE");
    if (r.em == 0)
        return cannot_assemble(g, "radius rod em is zero", "CALCULATE");
    return true;
}

// The valve where the crosshead alone would put it, the radius-rod pin at its
// mid-gear place eh in front of the trunnion.
double gear_first_guess(const gear_model& g)
{
    const locodata& r = g.loco;
    return g.xp - r.eh + r.piston * (r.eg / r.es) * g.pt.xd;
}

// Mismatch of the die with the link slot, |z - h| - eh, for a trial valve position xg.
double gear_mismatch(gear_model& g, double xg, double* slope)
{
    const locodata& r = g.loco;
    gear_points& q = g.pt;
    g.evals++;
    double lgs = r.es - r.piston * r.eg; // lever from g to s
    if (!seek(1, xg, r.yg, lgs, q.xc, -r.d1c, r.cs, &q.xs, &q.ys))
        return seek_fault(g), NAN;
    // e on the straight lever s->g, es from s
    q.xe = q.xs + (r.es / lgs) * (xg - q.xs);
    q.ye = q.ys + (r.es / lgs) * (r.yg - q.ys);
    if (!seek(1, q.xe, q.ye, r.em, q.xt, q.yt, r.tm, &q.xm, &q.ym))
        return seek_fault(g), NAN;
    // h on the straight radius rod e->m, eh from e
    q.xh = q.xe + (r.eh / r.em) * (q.xm - q.xe);
    q.yh = q.ye - (r.eh / r.em) * (q.ye - q.ym);
    const double dist = std::sqrt((q.xh - q.xz) * (q.xh - q.xz) + (q.yz - q.yh) * (q.yz - q.yh));
    if (slope) {
        // The same chain differentiated by xg: g moves along x, c, t and z stand still.
        double dxs = 0, dys = 0, dxm = 0, dym = 0; // left as they are by a failed search
        const double k = r.es / lgs, f = r.eh / r.em;
        bool ok = seek_slope(q.xs, q.ys, xg, r.yg, 1, 0, q.xc, -r.d1c, &dxs, &dys);
        const double dxe = dxs + k * (1 - dxs), dye = dys - k * dys;
        ok = ok && seek_slope(q.xm, q.ym, q.xe, q.ye, dxe, dye, q.xt, q.yt, &dxm, &dym);
        const double dxh = dxe + f * (dxm - dxe), dyh = dye - f * (dye - dym);
        *slope = ok && dist > 0 ? ((q.xh - q.xz) * dxh + (q.yh - q.yz) * dyh) / dist : NAN;
    }
    return dist - r.eh;
}

// gear_crank, then the valve position by the secant search from the first guess.
bool gear_position(gear_model& g, double crank, double acc, double* xg)
{
    return gear_crank(g, crank) && gear_secant(g, acc, xg);
}

// The secant search from the first guess and a second 0.01 in front of it.
bool gear_secant(gear_model& g, double acc, double* xg)
{
    double x1 = gear_first_guess(g);
    root_status st = rtsec_c(mismatch_fn, &g, x1, x1 - valve_step, acc, xg);
    return root_found(g, st, "RTSEC");
}

// Distance from the trunnion p to the die h.
double gear_die(const gear_model& g)
{
    const gear_points& q = g.pt;
    return std::sqrt((g.xp - q.xh) * (g.xp - q.xh) + (g.yp - q.yh) * (g.yp - q.yh));
}

// --- internal routines ---

// Records a setting that leaves the gear undefined; always false.
static bool cannot_assemble(gear_model& g, const char* what, const char* where)
{
    std::snprintf(g.fault.reason, FAULT_LEN, "gear cannot be assembled: %s in %s\n", what, where);
    g.fault.failed = true;
    return false;
}

// Records two members that cannot meet; always false.
static bool seek_fault(gear_model& g)
{
    if (!g.fault.failed) // the first failure is the one to tell
        std::snprintf(g.fault.reason, FAULT_LEN, "%s", SEEKER_MESSAGE);
    g.fault.failed = true;
    return false;
}

// After a root search of `who`: a fault of the gear met on the way, or the
// search's own failure, is recorded; true when neither happened.
static bool root_found(gear_model& g, root_status st, const char* who)
{
    if (g.fault.failed)
        return false;
    if (st != root_status::ok) {
        std::snprintf(g.fault.reason, FAULT_LEN, "%s", root_message(st, who));
        g.fault.failed = true;
        return false;
    }
    return true;
}

// A fresh account for the next routine.
static void clear_fault(gear_model& g)
{
    g.fault.failed = false;
    g.fault.solving = false;
    g.fault.reason[0] = '\0';
}

// Tail pin r at distance dist from the axle a and pr from the trunnion p (right of p->a).
static bool r_at(gear_model& g, double dist, double* xr_, double* yr_)
{
    const locodata& r = g.loco;
    const frame_point p = trunnion_of(r);
    if (!seek(1, p.x, p.y, r.pr, r.db, 0, dist, xr_, yr_))
        return seek_fault(g);
    return true;
}

// Mid-gear height of e: the lever at its dead-centre tilt, s ab to one side of e.
static bool mid_gear_ye(gear_model& g, const char* where, double* ye_)
{
    const locodata& r = g.loco;
    double tilt = 1 - (r.ab / r.es) * (r.ab / r.es);
    if (!(tilt >= 0))
        return cannot_assemble(g, "crank ab longer than combination lever es", where);
    *ye_ = r.piston * r.eg * std::sqrt(tilt) + r.yg;
    return true;
}

// Mid-gear x of e: eh in front of the trunnion p.
static bool mid_gear_xe(gear_model& g, double ye_, const char* where, double* xe_)
{
    const locodata& r = g.loco;
    const frame_point p = trunnion_of(r);
    double run2 = r.eh * r.eh - (ye_ - p.y) * (ye_ - p.y);
    if (!(run2 >= 0))
        return cannot_assemble(g, "radius rod eh cannot reach from e to the trunnion height",
                               where);
    *xe_ = p.x - std::sqrt(run2);
    return true;
}

// gear_mismatch as the root finders call it.
static double mismatch_fn(double xg, void* ctx)
{
    return gear_mismatch(*static_cast<gear_model*>(ctx), xg, nullptr);
}

// How S, on circles about L and R, moves when L moves by (dxl, dyl) and R
// stands: (S - L).(dS - dL) = 0 and (S - R).dS = 0. False at a dead point,
// where the two members lie in line.
static bool seek_slope(double xs, double ys, double xl, double yl, double dxl, double dyl,
                       double xr, double yr, double* dxs, double* dys)
{
    const double ax = xs - xl, ay = ys - yl, bx = xs - xr, by = ys - yr;
    const double det = ax * by - ay * bx;
    if (det == 0)
        return false;
    const double u = ax * dxl + ay * dyl;
    *dxs = u * by / det;
    *dys = -u * bx / det;
    return true;
}
