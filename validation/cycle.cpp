// The revolution, the motion between its samples, and the events.
#include "validation/cycle.h"

#include <cmath>
#include <cstdio>

// --- constants ---

static constexpr int HALF = 180;         // degrees of one stroke
static constexpr int RETRY_STEPS = 8;    // sub-steps of a degree the solver could not jump
static constexpr double PEAK_TOL = 1e-8; // bracket of the largest opening (degrees)
// Weights of the last 1 to 4 samples in the polynomial through them, one
// degree on.
static constexpr double EXTRAPOLATE[4][4] = {
    {1, 0, 0, 0}, {2, -1, 0, 0}, {3, -3, 1, 0}, {4, -6, 4, -1}};

// --- internal declarations ---

// The motion as one end sees it: sigma.v(theta0 + phi) - level.
struct end_view {
    vlinkage* L;
    const vcycle* cy;
    int sigma, theta0;
    double level;
    bool failed;
};

static double crank_of(double w, double theta);
static vpose extrapolate(const vcycle& cy, int k);
static bool motion(end_view& e, double phi, double* v, double* p);
static double opening(end_view& e, double phi);
static int front_sigma(const vcycle& cy);
static bool end_events(end_view& e, double exlap, vend* out);
static bool walk_to_crossing(end_view& e, double phi0, int dir, bool rising, double level,
                             vevent* ev);
static double percent(const end_view& e, double p);

// --- public routines ---

bool vc_revolution(vlinkage& L, double w, vcycle& cy, std::string* why)
{
    cy.w = w;
    if (!vl_arm(L, w, why))
        return false;
    cy.pose[0] = L.home;
    for (int k = 1; k < SAMPLES; k++) {
        const vmethod how = k % SOLVER_EVERY == 0 ? vmethod::both : vmethod::newton;
        if (vl_solve(L, crank_of(w, k), extrapolate(cy, k), how, &cy.pose[k]))
            continue;
        // A start too far off: the degree in small steps from the last one.
        vpose q = cy.pose[k - 1];
        bool ok = true;
        for (int j = 1; j <= RETRY_STEPS && ok; j++)
            ok = vl_solve(L, crank_of(w, k - 1 + static_cast<double>(j) / RETRY_STEPS), q,
                          j == RETRY_STEPS ? how : vmethod::newton, &q);
        if (!ok) {
            char where[80];
            std::snprintf(where, sizeof where, "cannot be assembled at crank angle %.10g",
                          crank_of(w, k));
            *why = where;
            return false;
        }
        cy.pose[k] = q;
    }
    const vpt p = {L.loco.db - L.loco.pk, L.loco.ka};
    for (int k = 0; k < SAMPLES; k++) {
        const vpose& q = cy.pose[k];
        cy.v[k] = vl_valve(q) - L.set.mean_valve;
        cy.p[k] = q.at[PD].x;
        cy.die[k] = std::hypot(q.at[PH].x - p.x, q.at[PH].y - p.y);
    }
    return true;
}

// Started from the cubic through the four samples around theta.
bool vc_between(vlinkage& L, const vcycle& cy, double theta, double* v, double* p)
{
    theta = std::fmod(theta, 360.0);
    if (theta < 0)
        theta += 360;
    const int k = static_cast<int>(std::floor(theta));
    const double t = theta - k;
    // Lagrange weights of the samples at k-1, k, k+1, k+2 (the revolution closes on itself).
    const double wt[4] = {-t * (t - 1) * (t - 2) / 6, (t + 1) * (t - 1) * (t - 2) / 2,
                          -(t + 1) * t * (t - 2) / 2, (t + 1) * t * (t - 1) / 6};
    vpose guess{};
    for (int j = 0; j < 4; j++) {
        const vpose& s = cy.pose[((k - 1 + j) % 360 + 360) % 360];
        for (int i = 0; i < PINS; i++) {
            guess.at[i].x += wt[j] * s.at[i].x;
            guess.at[i].y += wt[j] * s.at[i].y;
        }
    }
    vpose q;
    if (!vl_solve(L, crank_of(cy.w, theta), guess, vmethod::newton, &q))
        return false;
    *v = vl_valve(q) - L.set.mean_valve;
    *p = q.at[PD].x;
    return true;
}

void vc_notch(vlinkage& L, double w, double exlap, vcycle& cy, vnotch& out)
{
    out = vnotch{};
    out.w = w;
    if (!vc_revolution(L, w, cy, &out.why))
        return;
    double lo = cy.die[0], hi = cy.die[0];
    for (int k = 1; k < SAMPLES; k++) {
        lo = std::fmin(lo, cy.die[k]);
        hi = std::fmax(hi, cy.die[k]);
    }
    out.maxdie = hi;
    out.die_slip = hi - lo;
    const int sigma = front_sigma(cy);
    for (int end = 0; end < 2; end++) {
        end_view e{&L, &cy, end == 0 ? sigma : -sigma, end == 0 ? 0 : HALF, 0, false};
        if (!end_events(e, exlap, &out.end[end])) {
            out.why = "a position between the samples cannot be solved";
            return;
        }
    }
    out.solved = true;
}

// --- internal routines ---

// Turning backwards for a negative lift-arm angle.
static double crank_of(double w, double theta)
{
    return w < 0 ? -theta : theta;
}

// The next whole degree from the polynomial through those before it.
static vpose extrapolate(const vcycle& cy, int k)
{
    const int n = k < 4 ? k : 4;
    vpose q{};
    for (int j = 0; j < n; j++)
        for (int i = 0; i < PINS; i++) {
            q.at[i].x += EXTRAPOLATE[n - 1][j] * cy.pose[k - 1 - j].at[i].x;
            q.at[i].y += EXTRAPOLATE[n - 1][j] * cy.pose[k - 1 - j].at[i].y;
        }
    return q;
}

// v and p at phi from the end's dead centre: whole degrees from the samples.
static bool motion(end_view& e, double phi, double* v, double* p)
{
    double theta = std::fmod(e.theta0 + phi, 360.0);
    if (theta < 0)
        theta += 360;
    if (theta == std::floor(theta)) {
        const int k = static_cast<int>(theta);
        *v = e.cy->v[k];
        *p = e.cy->p[k];
        return true;
    }
    if (!vc_between(*e.L, *e.cy, theta, v, p)) {
        e.failed = true;
        return false;
    }
    return true;
}

static double opening(end_view& e, double phi)
{
    double v, p;
    if (!motion(e, phi, &v, &p))
        return NAN;
    return e.sigma * v - e.level;
}

// The front end takes steam on the side where the valve stands further out at
// its own dead centre than at the other's; on a tie, the side of the largest
// excursion during the front stroke.
static int front_sigma(const vcycle& cy)
{
    if (cy.v[0] != cy.v[HALF])
        return cy.v[0] > cy.v[HALF] ? 1 : -1;
    int best = 0;
    for (int k = 1; k <= HALF; k++)
        if (std::fabs(cy.v[k]) > std::fabs(cy.v[best]))
            best = k;
    return cy.v[best] < 0 ? -1 : 1;
}

// Lead at the dead centre; the largest opening of the stroke (the best whole
// degree, then the true peak within a degree of it); admission walking back
// and cut-off walking on from the peak; release and compression after them.
static bool end_events(end_view& e, double exlap, vend* out)
{
    const locodata& r = e.L->loco;
    *out = vend{};
    out->lead = e.sigma * e.cy->v[e.theta0] - r.lap;

    e.level = r.lap;
    int best = 0;
    for (int k = 1; k <= HALF; k++)
        if (e.sigma * e.cy->v[(e.theta0 + k) % 360] > e.sigma * e.cy->v[(e.theta0 + best) % 360])
            best = k;
    double peak = best, port = e.sigma * e.cy->v[(e.theta0 + best) % 360] - r.lap;
    // Golden section for the maximum on [lo, hi].
    const double g = (std::sqrt(5.0) - 1) / 2;
    double lo = best > 0 ? best - 1 : 0, hi = best < HALF ? best + 1 : HALF;
    double x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
    double f1 = opening(e, x1), f2 = opening(e, x2);
    while (hi - lo > PEAK_TOL && !e.failed) {
        if (f1 < f2) {
            lo = x1;
            x1 = x2;
            f1 = f2;
            x2 = lo + g * (hi - lo);
            f2 = opening(e, x2);
        } else {
            hi = x2;
            x2 = x1;
            f2 = f1;
            x1 = hi - g * (hi - lo);
            f1 = opening(e, x1);
        }
    }
    if (e.failed)
        return false;
    const double top = f1 > f2 ? x1 : x2, ftop = std::fmax(f1, f2);
    if (ftop > port) {
        peak = top;
        port = ftop;
    }
    out->port = port;

    double from = peak;
    if (port > 0) {
        if (!walk_to_crossing(e, peak, -1, true, r.lap, &out->admission) ||
            !walk_to_crossing(e, peak, 1, false, r.lap, &out->cutoff))
            return false;
        if (out->cutoff.found)
            from = out->cutoff.deg;
    }
    // The exhaust side opens when the valve passes -exlap.
    if (!walk_to_crossing(e, from, 1, false, -exlap, &out->release))
        return false;
    if (out->release.found &&
        !walk_to_crossing(e, out->release.deg, 1, true, -exlap, &out->compression))
        return false;

    if (out->admission.found) {
        double& a = out->admission.deg;
        a = std::fmod(a, 360.0);
        if (a > 180)
            a -= 360;
        if (a <= -180)
            a += 360;
    }
    for (vevent* ev : {&out->cutoff, &out->release, &out->compression})
        if (ev->found) {
            ev->deg = std::fmod(ev->deg, 360.0);
            if (ev->deg < 0)
                ev->deg += 360;
        }
    return true;
}

// Whole degree by whole degree from phi0, forwards (dir 1) or backwards, at
// most a revolution, to the first change of sigma.v - level in the sense
// asked (rising: from <= 0 to > 0 as phi grows); then bisection. False only
// when a position could not be solved.
static bool walk_to_crossing(end_view& e, double phi0, int dir, bool rising, double level,
                             vevent* ev)
{
    ev->found = false;
    e.level = level;
    double a = phi0, fa = opening(e, a);
    while (!e.failed) {
        const double b = dir > 0 ? std::floor(a) + 1 : std::ceil(a) - 1;
        if (std::fabs(b - phi0) > 360)
            return true;
        const double fb = opening(e, b);
        if (e.failed)
            break;
        double lo = dir > 0 ? a : b, hi = dir > 0 ? b : a;
        const double flo = dir > 0 ? fa : fb, fhi = dir > 0 ? fb : fa;
        if (rising ? (flo <= 0 && fhi > 0) : (flo > 0 && fhi <= 0)) {
            // lo keeps the side before the crossing, hi the side after it.
            while (hi - lo > CROSSING_TOL) {
                const double mid = lo + (hi - lo) / 2;
                const double fm = opening(e, mid);
                if (e.failed)
                    return false;
                if (rising ? fm <= 0 : fm > 0)
                    lo = mid;
                else
                    hi = mid;
            }
            const double at = lo + (hi - lo) / 2;
            double v, p;
            if (!motion(e, at, &v, &p))
                return false;
            ev->found = true;
            ev->deg = at;
            ev->pct = percent(e, p);
            return true;
        }
        a = b;
        fa = fb;
    }
    return false;
}

// The piston's distance from this end in percent of the stroke.
static double percent(const end_view& e, double p)
{
    const double ab = e.L->loco.ab;
    return e.theta0 == 0 ? (p + ab) / (2 * ab) * 100 : (ab - p) / (2 * ab) * 100;
}
