// Lead, port opening, admission, cut-off, release and compression of one
// cylinder end, located on the continuous valve motion.
#include "study/events.h"

#include <cassert>
#include <cmath>
#include <cstdlib>

#include "geometry/numeric.h"

// --- constants ---

static constexpr double CROSS_ACC = 1e-6; // location of a crossing (degrees)
static constexpr double PEAK_ACC = 1e-5;  // location of the largest opening (degrees)
static constexpr int STROKE = 180;        // degrees of one stroke

// --- internal declarations ---

// The motion seen from one end: sigma.v(theta0 + phi) - level.
struct end_view {
    const valve_motion* m;
    int sigma;
    int theta0;
    double level;
    bool failed;
};

static bool motion_at(end_view& e, double phi, double* v, double* p);
static double level_fn(double phi, void* ctx);
static bool crossing(end_view& e, double phi0, int dir, bool rising, double level, valve_event* ev);
static double percent_from_end(const end_view& e, double p);

// --- public routines ---

// The steam side of the front end, from the valve at the two dead centres.
int front_side(const valve_motion& m)
{
    if (m.v[0] != m.v[STROKE])
        return m.v[0] > m.v[STROKE] ? 1 : -1;
    int k_max = 0;
    for (int k = 1; k <= STROKE; k++)
        if (std::fabs(m.v[k]) > std::fabs(m.v[k_max]))
            k_max = k;
    return m.v[k_max] < 0 ? -1 : 1;
}

// Lead at the dead centre, the true peak of the opening, then the four
// crossings in the order the valve makes them.
events_status find_end_events(const valve_motion& m, int end, double lap, double exlap,
                              end_events* out)
{
    assert((end == 0 || end == 1) && "end 0 is the front, 1 the back");
    assert(out && m.v && m.p && m.at);
    end_view e{&m, end == 0 ? front_side(m) : -front_side(m), end == 0 ? 0 : STROKE, lap, false};
    *out = end_events{};
    out->lead = e.sigma * m.v[e.theta0] - lap;

    // The best whole degree of the stroke, then the continuous peak beside it.
    int k_best = 0;
    for (int k = 1; k <= STROKE; k++)
        if (e.sigma * m.v[(e.theta0 + k) % 360] > e.sigma * m.v[(e.theta0 + k_best) % 360])
            k_best = k;
    double phi_peak = k_best, port = e.sigma * m.v[(e.theta0 + k_best) % 360] - lap;
    const double lo = k_best > 0 ? k_best - 1 : 0, hi = k_best < STROKE ? k_best + 1 : STROKE;
    double phi_max, u_max;
    e.level = lap;
    if (golden_max_c(level_fn, &e, lo, hi, PEAK_ACC, &phi_max, &u_max) != root_status::ok ||
        e.failed)
        return events_status::unsolved;
    if (u_max > port) {
        phi_peak = phi_max;
        port = u_max;
    }
    out->port = port;

    double from = phi_peak; // where the search for release starts
    if (port > 0) {
        if (!crossing(e, phi_peak, -1, true, lap, &out->admission) ||
            !crossing(e, phi_peak, 1, false, lap, &out->cutoff))
            return events_status::unsolved;
        if (out->cutoff.found)
            from = out->cutoff.deg;
    }
    // Exhaust opens when the valve passes -exlap on the steam side.
    if (!crossing(e, from, 1, false, -exlap, &out->release))
        return events_status::unsolved;
    if (out->release.found && !crossing(e, out->release.deg, 1, true, -exlap, &out->compression))
        return events_status::unsolved;

    // Angles as read: admission about the dead centre, the rest since it.
    valve_event* turned[3] = {&out->cutoff, &out->release, &out->compression};
    if (out->admission.found) {
        double& a = out->admission.deg;
        a = std::fmod(a, 360.0);
        if (a > 180)
            a -= 360;
        if (a <= -180)
            a += 360;
    }
    for (valve_event* ev : turned)
        if (ev->found) {
            ev->deg = std::fmod(ev->deg, 360.0);
            if (ev->deg < 0)
                ev->deg += 360;
        }
    return events_status::ok;
}

// --- internal routines ---

// v and p at phi from the end's dead centre: a sample at whole degrees.
static bool motion_at(end_view& e, double phi, double* v, double* p)
{
    double theta = std::fmod(e.theta0 + phi, 360.0);
    if (theta < 0)
        theta += 360;
    if (theta == std::floor(theta)) {
        const int k = static_cast<int>(theta);
        *v = e.m->v[k];
        *p = e.m->p[k];
        return true;
    }
    if (!e.m->at(e.m->ctx, theta, v, p)) {
        e.failed = true;
        return false;
    }
    return true;
}

// sigma.v - level at phi, as the root finders call it.
static double level_fn(double phi, void* ctx)
{
    end_view& e = *static_cast<end_view*>(ctx);
    double v, p;
    if (!motion_at(e, phi, &v, &p))
        return NAN;
    return e.sigma * v - e.level;
}

// The first crossing of sigma.v = level met walking from phi0 forwards (dir 1)
// or backwards (dir -1) through at most a revolution; `rising` as phi grows.
// False only when a position could not be solved.
static bool crossing(end_view& e, double phi0, int dir, bool rising, double level, valve_event* ev)
{
    ev->found = false;
    e.level = level;
    double a = phi0, fa = level_fn(a, &e);
    while (!e.failed) {
        const double b = dir > 0 ? std::floor(a) + 1 : std::ceil(a) - 1;
        if (std::fabs(b - phi0) > 360)
            return true;
        const double fb = level_fn(b, &e);
        if (e.failed)
            break;
        const double flo = dir > 0 ? fa : fb, fhi = dir > 0 ? fb : fa;
        if (rising ? (flo <= 0 && fhi > 0) : (flo > 0 && fhi <= 0)) {
            double phi;
            const double lo = dir > 0 ? a : b, hi = dir > 0 ? b : a;
            if (zbrent_c(level_fn, &e, lo, hi, CROSS_ACC, &phi) != root_status::ok || e.failed)
                break;
            double v, p;
            if (!motion_at(e, phi, &v, &p))
                break;
            ev->found = true;
            ev->deg = phi;
            ev->pct = percent_from_end(e, p);
            return true;
        }
        a = b;
        fa = fb;
    }
    return false;
}

// The piston's distance from this end as a percentage of the stroke.
static double percent_from_end(const end_view& e, double p)
{
    const double ab = e.m->ab;
    return e.theta0 == 0 ? (p + ab) / (2 * ab) * 100 : (ab - p) / (2 * ab) * 100;
}
