// The first harmonic of the valve motion, the largest departure from it, and
// the split of the cut-off imbalance between the connecting rod and the gear.
#include "study/explain.h"

#include <cmath>
#include <cstdio>

#include "base/angles.h"
#include "geometry/numeric.h"

// --- constants ---

static constexpr double DEPARTURE_ACC = 1e-5; // location of the largest departure (degrees)
static constexpr int FIT_N = REV_N - 1;       // the sample at 360 repeats the one at 0

// --- internal declarations ---

struct rod_ctx {
    harmonic h;
    double ab, db;
};

struct departure_ctx {
    study_gear* sg;
    const revolution* rev;
    const harmonic* h;
    int sign;
    bool failed;
};

static bool rod_motion_at(void* ctx, double theta, double* v, double* p);
static bool between(void* ctx, double theta, double* v, double* p);
static double departure_fn(double theta, void* ctx);
static void largest_departure(study_gear& sg, const revolution& rev, explain_result& out);

// --- public routines ---

// p = -ab cos θ + db - sqrt(db² - ab² sin² θ), with the rod's shortfall written
// as s²/(db + sqrt(db² - s²)) so that a very long rod loses no digits.
double crosshead_at(double ab, double db, double theta)
{
    const double th = radians(theta);
    const double s = ab * std::sin(th);
    return -ab * std::cos(th) + s * s / (db + std::sqrt(db * db - s * s));
}

// The same event finder as notch, on the harmonic valve and the true crosshead.
events_status rod_events(const harmonic& h, double ab, double db, double lap, double exlap,
                         end_events out[2])
{
    rod_ctx c{harmonic{0, h.amplitude, h.advance_deg}, ab, db};
    double v[REV_N], p[REV_N];
    for (int k = 0; k < REV_N; k++)
        rod_motion_at(&c, k, &v[k], &p[k]);
    const valve_motion m{v, p, rod_motion_at, &c, ab};
    for (int end = 0; end < 2; end++) {
        const events_status st = find_end_events(m, end, lap, exlap, &out[end]);
        if (st != events_status::ok)
            return st;
    }
    return events_status::ok;
}

// Notch's events, the harmonic, the departure, then the split.
void explain_at(study_gear& sg, double w, double exlap, revolution& rev, explain_result& out)
{
    notch_result nr;
    notch_at(sg, w, exlap, rev, nr);
    explain_solved(sg, rev, nr, exlap, out);
}

// The revolution is already solved, so this costs only the fit, the departure
// and the harmonic valve's events.
void explain_solved(study_gear& sg, const revolution& rev, const notch_result& nr, double exlap,
                    explain_result& out)
{
    out = explain_result{};
    out.w = nr.w;
    if (!nr.solved) {
        std::snprintf(out.status, STATUS_LEN, "%s", nr.status);
        out.verdict = explain_verdict::unsolved;
        return;
    }
    out.real[0] = nr.end[0];
    out.real[1] = nr.end[1];
    out.fit = harmonic_fit(rev.v, FIT_N);
    largest_departure(sg, rev, out);
    const locodata& r = sg.g.loco;
    if (rod_events(out.fit, r.ab, r.db, r.lap, exlap, out.ideal) != events_status::ok) {
        // The harmonic motion and the closed-form crosshead never fail to solve.
        std::snprintf(out.status, STATUS_LEN, "the harmonic valve's events could not be found");
        out.verdict = explain_verdict::unsolved;
        return;
    }
    out.solved = true;
    const end_imbalance real = imbalance_of(out.real), ideal = imbalance_of(out.ideal);
    out.lead_diff = real.lead;
    out.has_total = real.has_cut;
    out.has_split = out.has_total && ideal.has_cut;
    if (out.has_total)
        out.total = real.cut;
    if (out.has_split) {
        out.rod_part = ideal.cut;
        out.gear_part = out.total - out.rod_part;
    }
    explain_judge(out);
    std::snprintf(out.status, STATUS_LEN, "ok");
}

// Balance is a statement about the total, so it is judged before the split.
explain_verdict verdict_of(bool has_total, bool has_split, double total, double rod_part,
                           double gear_part)
{
    if (!has_total)
        return explain_verdict::no_cutoff;
    if (std::fabs(total) < BALANCED_POINTS)
        return explain_verdict::balanced;
    if (!has_split)
        return explain_verdict::no_split;
    return std::fabs(rod_part) >= std::fabs(gear_part) ? explain_verdict::rod
                                                       : explain_verdict::gear;
}

// The qualifiers say how the two parts stand to each other, for the reader
// who is told only which is larger.
void explain_judge(explain_result& r)
{
    r.verdict = verdict_of(r.has_total, r.has_split, r.total, r.rod_part, r.gear_part);
    r.cancels = r.verdict == explain_verdict::balanced && r.has_split &&
                std::fabs(r.rod_part) >= BALANCED_POINTS;
    r.opposed = (r.verdict == explain_verdict::rod || r.verdict == explain_verdict::gear) &&
                !(r.rod_part * r.gear_part >= 0);
}

// --- internal routines ---

// The harmonic valve and the crosshead on the closed form of the rod.
static bool rod_motion_at(void* ctx, double theta, double* v, double* p)
{
    const rod_ctx& c = *static_cast<const rod_ctx*>(ctx);
    *v = harmonic_at(c.h, theta);
    *p = crosshead_at(c.ab, c.db, theta);
    return true;
}

// The gear's motion between the samples.
static bool between(void* ctx, double theta, double* v, double* p)
{
    departure_ctx& c = *static_cast<departure_ctx*>(ctx);
    return study_between(*c.sg, *c.rev, theta, v, p);
}

// sign·(true - harmonic) at theta, NaN when the gear cannot be solved there.
static double departure_fn(double theta, void* ctx)
{
    departure_ctx& c = *static_cast<departure_ctx*>(ctx);
    double v, p;
    if (!between(ctx, theta, &v, &p)) {
        c.failed = true;
        return NAN;
    }
    return c.sign * (v - harmonic_at(*c.h, theta));
}

// The whole degree where the motion strays furthest, then golden section on the
// converged motion over the degree either side: the difference is smooth, so
// its peak lies within a degree of the best sample. A failed refinement keeps
// the sample; the gear already solved at every whole degree.
static void largest_departure(study_gear& sg, const revolution& rev, explain_result& out)
{
    int k_best = 0;
    double d_best = 0;
    for (int k = 0; k < FIT_N; k++) {
        const double d = rev.v[k] - harmonic_at(out.fit, k);
        if (std::fabs(d) > std::fabs(d_best)) {
            d_best = d;
            k_best = k;
        }
    }
    out.departure = d_best;
    out.departure_deg = k_best;
    if (d_best == 0)
        return;
    departure_ctx c{&sg, &rev, &out.fit, d_best > 0 ? 1 : -1, false};
    double at, value;
    if (golden_max_c(departure_fn, &c, k_best - 1, k_best + 1, DEPARTURE_ACC, &at, &value) !=
            root_status::ok ||
        c.failed)
        return;
    if (value > std::fabs(d_best)) {
        out.departure = c.sign * value;
        out.departure_deg = std::fmod(at + 360, 360.0);
    }
}
