// Converged positions and revolutions on a study_gear.
#include "study/core.h"

#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/vector_state.h"
#include "geometry/numeric.h"

// --- constants ---

static constexpr int NEWTON_MAX = 30; // Newton steps before the secant takes over

// --- internal declarations ---

static bool crank_table(study_gear& sg);
static bool same_inputs(const crank_inputs& a, const crank_inputs& b);
static bool crank_of(study_gear& sg, double theta, bool astern);
static bool newton(study_gear& sg, double x0, double* xg);
static double predict(const double* xg, int k);

// --- public routines ---

// The setting, the crank side of every whole degree, and the mean valve position.
bool study_open(study_gear& sg, const locodata& loco, int criterion, const study_adjust& adj)
{
    clear_vector_state();
    sg.g = gear_new(loco);
    sg.arm_w = NAN;
    sg.valve_offset = adj.valve_offset;
    if (std::isnan(adj.b)) {
        if (!gear_set(sg.g, criterion))
            return false;
    } else {
        if (sg.g.loco.ro == 0 && !gear_ro(sg.g, criterion))
            return false;
        gear_fix(sg.g);
        sg.g.b = adj.b;
        sg.g.zr = adj.zr;
        sg.g.wmid = adj.wmid;
    }
    sg.g.b += adj.b_offset;
    if (!crank_table(sg))
        return false;
    // As the analysis driver takes it: mid gear, the two dead centres.
    double x0, x180;
    if (!study_position(sg, 0, 0, NAN, &x0) || !study_position(sg, 0, 180, NAN, &x180))
        return false;
    sg.mean_valve = std::isfinite(adj.mean_valve) ? adj.mean_valve : (x0 + x180) / 2.0;
    return true;
}

// The design's own setting and mean valve position, carried over.
study_adjust built_to(const study_gear& design)
{
    study_adjust a{};
    a.mean_valve = design.mean_valve;
    a.b = design.g.b;
    a.zr = design.g.zr;
    a.wmid = design.g.wmid;
    return a;
}

// One converged position; whole degrees take their crank side from the table.
bool study_position(study_gear& sg, double w, double theta, double guess, double* xg)
{
    gear_model& g = sg.g;
    if (!(sg.arm_w == w)) {
        gear_arm(g, w);
        sg.arm_w = w;
    }
    const bool astern = w < 0;
    if (!crank_of(sg, theta, astern))
        return false;
    const double x0 = std::isfinite(guess) ? guess : gear_first_guess(g);
    if (newton(sg, x0, xg))
        return true;
    if (g.fault.failed)
        return false;
    // Newton lost its way (a dead point, or a start too far off): the
    // program's secant search, carried on to convergence.
    return gear_secant(g, STUDY_ACC, xg);
}

// Every whole degree of one revolution, each started from the curve through
// the solutions before it.
bool study_revolution(study_gear& sg, double w, revolution& rev)
{
    clear_vector_state();
    rev.w = w;
    for (int k = 0; k < REV_N; k++) {
        const double guess = k == 0 ? NAN : predict(rev.xg, k);
        if (!study_position(sg, w, k, guess, &rev.xg[k]))
            return false;
        rev.v[k] = rev.xg[k] - sg.mean_valve - sg.valve_offset;
        rev.p[k] = sg.g.pt.xd;
        rev.die[k] = gear_die(sg.g);
    }
    return true;
}

// A position between whole degrees, started from the cubic through the four
// nearest samples.
bool study_between(study_gear& sg, const revolution& rev, double theta, double* v, double* p)
{
    theta = std::fmod(theta, 360.0);
    if (theta < 0)
        theta += 360.0;
    int k = static_cast<int>(theta);
    if (k > REV_N - 3)
        k = REV_N - 3;
    if (k < 1)
        k = 1;
    const double t = theta - k; // from sample k; samples k-1, k, k+1, k+2
    const double* y = rev.xg + k - 1;
    const double guess =
        y[1] + t * ((y[2] - y[0]) / 2 + t * ((2 * y[0] - 5 * y[1] + 4 * y[2] - y[3]) / 2 +
                                             t * ((-y[0] + 3 * y[1] - 3 * y[2] + y[3]) / 2)));
    double xg;
    if (!study_position(sg, rev.w, theta, guess, &xg))
        return false;
    *v = xg - sg.mean_valve - sg.valve_offset;
    *p = sg.g.pt.xd;
    return true;
}

// "reason at crank angle C", or the reason alone.
void study_fault_text(const gear_fault& f, char* out, int size)
{
    assert(out && size > 0);
    char reason[FAULT_LEN];
    std::snprintf(reason, sizeof reason, "%s", f.reason);
    const std::size_t n = std::strlen(reason);
    if (n > 0 && reason[n - 1] == '\n')
        reason[n - 1] = '\0';
    if (f.solving)
        std::snprintf(out, size, "%s at crank angle %.10g", reason, f.crank + 0.0); // never "-0"
    else
        std::snprintf(out, size, "%s", reason);
}

// --- internal routines ---

// The crank side of every whole degree both ways, unless the table holds it
// already. Whatever gear_crank checks beyond the crank side (the lengths the
// valve's solution divides by) is checked again at the first position, so a
// kept table fails where a new one would, with the same fault.
static bool crank_table(study_gear& sg)
{
    const locodata& r = sg.g.loco;
    const crank_inputs now{r.ab, r.db,   r.dd1,   r.ao,    r.pr,   r.ro,
                           r.eh, sg.g.b, sg.g.zr, sg.g.xp, sg.g.yp};
    if (sg.tabled && same_inputs(sg.table_of, now))
        return gear_crank(sg.g, 0);
    sg.tabled = false;
    for (int k = 0; k < REV_N; k++)
        for (int dir = 0; dir < 2; dir++) {
            if (!gear_crank(sg.g, dir ? -k : k))
                return false;
            const gear_points& q = sg.g.pt;
            crank_side& c = dir ? sg.astern[k] : sg.ahead[k];
            c = {q.xb, q.yb, q.xd, q.xc, q.xo, q.yo, q.xr, q.yr, q.xz, q.yz};
        }
    sg.tabled = true;
    sg.table_of = now;
    return true;
}

// Bit for bit: the table must be the one these values would build.
static bool same_inputs(const crank_inputs& a, const crank_inputs& b)
{
    static_assert(sizeof(crank_inputs) == 11 * sizeof(double), "no padding to compare");
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The crank side at theta in the running direction: from the table at whole
// degrees, solved afresh between them.
static bool crank_of(study_gear& sg, double theta, bool astern)
{
    gear_model& g = sg.g;
    const double crank = astern ? -theta : theta;
    if (theta >= 0 && theta <= 360 && theta == std::floor(theta)) {
        const crank_side& c = (astern ? sg.astern : sg.ahead)[static_cast<int>(theta)];
        gear_points& q = g.pt;
        q.xb = c.xb;
        q.yb = c.yb;
        q.xd = c.xd;
        q.xc = c.xc;
        q.xo = c.xo;
        q.yo = c.yo;
        q.xr = c.xr;
        q.yr = c.yr;
        q.xz = c.xz;
        q.yz = c.yz;
        g.fault.failed = false;
        g.fault.solving = true;
        g.fault.crank = crank;
        g.fault.w = g.w;
        return true;
    }
    return gear_crank(g, crank);
}

// Newton's method on the die mismatch with its exact slope; converged when
// the step is below STUDY_ACC, the gear points then belong to the answer.
static bool newton(study_gear& sg, double x0, double* xg)
{
    gear_model& g = sg.g;
    double x = x0;
    for (int it = 0; it < NEWTON_MAX; it++) {
        double slope;
        const double f = gear_mismatch(g, x, &slope);
        if (g.fault.failed) {
            // A trial far from the answer may ask for a position the gear
            // cannot take; only the secant's own failure counts.
            g.fault.failed = false;
            return false;
        }
        if (f == 0) {
            *xg = x;
            return true;
        }
        if (!std::isfinite(f) || !std::isfinite(slope) || slope == 0)
            return false;
        const double dx = -f / slope;
        if (std::fabs(dx) < STUDY_ACC) {
            *xg = x;
            return true;
        }
        x += dx;
    }
    return false;
}

// The next whole degree's valve position, extrapolated from those before it.
static double predict(const double* xg, int k)
{
    if (k >= 4)
        return 4 * xg[k - 1] - 6 * xg[k - 2] + 4 * xg[k - 3] - xg[k - 4];
    if (k == 3)
        return 3 * xg[k - 1] - 3 * xg[k - 2] + xg[k - 3];
    if (k == 2)
        return 2 * xg[k - 1] - xg[k - 2];
    return xg[k - 1];
}
