// The tolerance study: no tolerance gives notch's events and no spread; one
// dimension's worst case is notch at its bounds, and a pin's clearance is half
// of it on each member there; Monte Carlo percentiles of an exactly linear
// effect against their closed form; shares of the variance from the
// sensitivity study's derivatives; the same output for a seed on any number
// of threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "model/loco.h"
#include "model/record.h"
#include "study/sensitivity.h"
#include "study/tolerance.h"

namespace
{

constexpr double BOUND_TOL = 1e-9; // worst case against notch at the bounds (event units)
constexpr double SHARE_TOL = 1e-6; // percent: shares against their sum of squares

// The events of the built-in loco at w by notch, with one dimension moved by dv.
void notch_events(int dim, double dv, double w, double* ev, bool* has)
{
    locodata rec = builtin_loco();
    auto sg = std::make_unique<study_gear>();
    auto rev = std::make_unique<revolution>();
    ASSERT_TRUE(study_open(*sg, rec, 1));
    rec = sg->g.loco; // ro as the criterion gives it, as the study holds it
    rec.*dimension_at(dim).member += dv;
    ASSERT_TRUE(study_open(*sg, rec, 1));
    notch_result r;
    notch_at(*sg, w, 0, *rev, r);
    ASSERT_TRUE(r.solved) << r.status;
    tol_events(r, ev, has);
}

std::vector<tol_setting> run(const tol_options& o)
{
    std::vector<tol_setting> out;
    gear_fault f{};
    EXPECT_TRUE(tolerance_study(builtin_loco(), o, out, &f));
    return out;
}

TEST(StudyTolerance, NoToleranceGivesNotchsEventsAndNoSpread)
{
    tol_options o;
    o.angles = {15, -20};
    o.samples = 50;
    o.threads = 2;
    const std::vector<tol_setting> res = run(o);
    ASSERT_EQ(res.size(), 2u);
    for (const tol_setting& s : res) {
        ASSERT_TRUE(s.solved) << s.status;
        double ev[TOL_EVENTS];
        bool has[TOL_EVENTS];
        notch_events(0, 0, s.w, ev, has);
        EXPECT_EQ(s.fails_share, 0);
        EXPECT_TRUE(s.shares.empty());
        for (int e = 0; e < TOL_EVENTS; e++) {
            const tol_spread& p = s.ev[e];
            ASSERT_TRUE(has[e] && p.has_nominal && p.has_linear && p.has_worst && p.has_percentiles)
                << TOL_EVENT_NAME[e];
            EXPECT_EQ(p.nominal, ev[e]) << TOL_EVENT_NAME[e];
            for (double v : {p.linear_lo, p.linear_hi, p.worst_lo, p.worst_hi, p.p05, p.p50, p.p95})
                EXPECT_EQ(v, p.nominal) << TOL_EVENT_NAME[e] << " at " << s.w;
        }
    }
}

// The worst case of one dimension within ± t is notch at value - t and
// value + t, where the event is monotone in it; a clearance of 2 t at a pin
// that only that member meets is the same box.
TEST(StudyTolerance, OneDimensionsWorstCaseIsNotchAtItsBounds)
{
    const double t = 0.5, w = 15;
    const int eh = dimension_index("eh");
    const int pin_h = tol_pin_index("h");
    ASSERT_GE(eh, 0);
    ASSERT_GE(pin_h, 0);
    ASSERT_EQ(tol_pin_at(pin_h).members, 1);
    ASSERT_EQ(tol_pin_at(pin_h).dim[0], eh);
    double lo[TOL_EVENTS], hi[TOL_EVENTS];
    bool has_lo[TOL_EVENTS], has_hi[TOL_EVENTS];
    notch_events(eh, -t, w, lo, has_lo);
    notch_events(eh, t, w, hi, has_hi);

    tol_options by_tol;
    by_tol.angles = {w};
    by_tol.samples = 0;
    by_tol.tol[eh] = t;
    tol_options by_pin = by_tol;
    by_pin.tol[eh] = 0;
    by_pin.clearance[pin_h] = 2 * t;
    for (const tol_options& o : {by_tol, by_pin}) {
        const std::vector<tol_setting> res = run(o);
        ASSERT_EQ(res.size(), 1u);
        for (int e = 0; e < TOL_EVENTS; e++) {
            const tol_spread& p = res[0].ev[e];
            ASSERT_TRUE(p.has_worst && has_lo[e] && has_hi[e]) << TOL_EVENT_NAME[e];
            EXPECT_NEAR(p.worst_lo, std::min(lo[e], hi[e]), BOUND_TOL) << TOL_EVENT_NAME[e];
            EXPECT_NEAR(p.worst_hi, std::max(lo[e], hi[e]), BOUND_TOL) << TOL_EVENT_NAME[e];
            EXPECT_FALSE(tol_worst_differs(p)) << TOL_EVENT_NAME[e];
        }
    }
}

// Tolerances so wide that some designs and corners cannot be assembled: those
// count as failures, never as numbers, and the search still reaches past the
// middle 90 % of the designs drawn on both sides.
TEST(StudyTolerance, DesignsThatCannotBeAssembledFailAndTheSearchGoesRoundThem)
{
    tol_options o;
    o.angles = {25};
    o.samples = 300;
    o.threads = 2;
    std::fill(std::begin(o.tol), std::end(o.tol), 60.0);
    const std::vector<tol_setting> res = run(o);
    ASSERT_TRUE(res[0].solved);
    EXPECT_GT(res[0].fails_share, 0);
    EXPECT_LT(res[0].fails_share, 0.5);
    for (int e = 0; e < TOL_EVENTS; e++) {
        const tol_spread& p = res[0].ev[e];
        ASSERT_TRUE(p.has_worst && p.has_percentiles) << TOL_EVENT_NAME[e];
        for (double v : {p.worst_lo, p.worst_hi, p.p05, p.p50, p.p95})
            EXPECT_TRUE(std::isfinite(v)) << TOL_EVENT_NAME[e];
        EXPECT_LE(p.worst_lo, p.p05) << TOL_EVENT_NAME[e];
        EXPECT_GE(p.worst_hi, p.p95) << TOL_EVENT_NAME[e];
    }
}

// The truncated normal's quantile q of z in [-3, 3], by bisection on erf.
double truncated_normal_quantile(double q)
{
    auto cdf = [](double z) { return 0.5 * (1 + std::erf(z / std::sqrt(2.0))); };
    const double a = cdf(-3), b = cdf(3);
    double lo = -3, hi = 3;
    for (int i = 0; i < 200; i++) {
        const double mid = (lo + hi) / 2;
        ((cdf(mid) - a) / (b - a) < q ? lo : hi) = mid;
    }
    return (lo + hi) / 2;
}

// The lap moves the lead by exactly minus itself: the lead's percentiles are
// the lap's, mirrored, whose quantiles are known in closed form. The sampling
// error of the p quantile of N draws is sqrt(p (1 - p) / N) / density.
TEST(StudyTolerance, MonteCarloPercentilesOfALinearEffectMatchTheClosedForm)
{
    struct dist_case {
        tol_distribution dist;
        double z95;     // quantile 0.95 in units of the tolerance
        double density; // of the lap / tolerance at the 5th percentile
        double mid;     // density at the median
    };
    const double t = 0.4;
    const double zn = truncated_normal_quantile(0.95) / 3;
    auto bell = [](double z) { return std::exp(-z * z / 2); };
    const double norm = 3 / (std::sqrt(2 * M_PI) * std::erf(3 / std::sqrt(2.0)));
    const dist_case cases[] = {
        {tol_distribution::uniform, 0.9, 0.5, 0.5},
        {tol_distribution::normal, zn, norm * bell(3 * zn), norm * bell(0)},
    };
    const int lap = dimension_index("lap");
    for (const dist_case& c : cases) {
        tol_options o;
        o.angles = {20};
        o.samples = 10000;
        o.threads = 2;
        o.dist = c.dist;
        o.tol[lap] = t;
        const std::vector<tol_setting> res = run(o);
        ASSERT_TRUE(res[0].solved);
        const double n = static_cast<double>(o.samples);
        const double err_tail = 4 * std::sqrt(0.05 * 0.95 / n) / c.density * t;
        const double err_mid = 4 * std::sqrt(0.25 / n) / c.mid * t;
        for (int e : {TE_FRONT_LEAD, TE_BACK_LEAD}) {
            const tol_spread& p = res[0].ev[e];
            EXPECT_NEAR(p.p05, p.nominal - c.z95 * t, err_tail) << TOL_EVENT_NAME[e];
            EXPECT_NEAR(p.p50, p.nominal, err_mid) << TOL_EVENT_NAME[e];
            EXPECT_NEAR(p.p95, p.nominal + c.z95 * t, err_tail) << TOL_EVENT_NAME[e];
            EXPECT_NEAR(p.linear_lo, p.nominal - t, 1e-6);
            EXPECT_NEAR(p.linear_hi, p.nominal + t, 1e-6);
        }
        EXPECT_EQ(res[0].fails_share, 0);
    }
}

// Each source's share is (derivative x half-range)^2 over their sum, with a
// pin's members each at half its clearance; the derivatives are the
// sensitivity study's own.
TEST(StudyTolerance, SharesOfTheVarianceComeFromTheDerivativesAndAddToAHundred)
{
    const double w = 20;
    const int pk = dimension_index("pk"), eh = dimension_index("eh");
    const int em = dimension_index("em"), tm = dimension_index("tm");
    const int pin_m = tol_pin_index("m");
    const tol_pin m = tol_pin_at(pin_m);
    ASSERT_EQ(m.members, 2);
    ASSERT_TRUE((m.dim[0] == em && m.dim[1] == tm) || (m.dim[0] == tm && m.dim[1] == em));
    tol_options o;
    o.angles = {w};
    o.samples = 0;
    o.tol[pk] = 0.1;
    o.tol[eh] = 0.2;
    o.clearance[pin_m] = 0.3;
    const std::vector<tol_setting> res = run(o);

    std::vector<sens_angle> sens;
    gear_fault f{};
    ASSERT_TRUE(sensitivity_study(builtin_loco(), 1, {w}, 0, sens, &f));
    auto d = [&sens](int dim) {
        EXPECT_EQ(sens[0].d[dim][SE_CUT_IMBALANCE].state, sens_state::reliable);
        return sens[0].d[dim][SE_CUT_IMBALANCE].per_unit;
    };
    const double v_pk = std::pow(d(pk) * 0.1, 2), v_eh = std::pow(d(eh) * 0.2, 2);
    const double v_m = std::pow(d(em) * 0.15, 2) + std::pow(d(tm) * 0.15, 2);
    const double total = v_pk + v_eh + v_m;
    ASSERT_EQ(res[0].shares.size(), 3u);
    double sum = 0;
    for (const tol_share& s : res[0].shares) {
        ASSERT_TRUE(s.has);
        sum += s.pct;
        const double want = s.source == pk ? v_pk : s.source == eh ? v_eh : v_m;
        EXPECT_NEAR(s.pct, 100 * want / total, SHARE_TOL) << tol_source_name(s.source);
    }
    EXPECT_NEAR(sum, 100, SHARE_TOL);
    EXPECT_TRUE(res[0].shares[0].pct >= res[0].shares[1].pct &&
                res[0].shares[1].pct >= res[0].shares[2].pct);
    EXPECT_EQ(tol_source_name(DIMENSIONS + pin_m), "pin m");
}

// Every number of two runs, field by field.
void expect_same(const std::vector<tol_setting>& a, const std::vector<tol_setting>& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t k = 0; k < a.size(); k++) {
        EXPECT_EQ(a[k].fails_share, b[k].fails_share);
        for (int e = 0; e < TOL_EVENTS; e++) {
            const tol_spread &p = a[k].ev[e], &q = b[k].ev[e];
            EXPECT_EQ(p.worst_lo, q.worst_lo);
            EXPECT_EQ(p.worst_hi, q.worst_hi);
            EXPECT_EQ(p.p05, q.p05) << TOL_EVENT_NAME[e];
            EXPECT_EQ(p.p50, q.p50) << TOL_EVENT_NAME[e];
            EXPECT_EQ(p.p95, q.p95) << TOL_EVENT_NAME[e];
        }
    }
}

TEST(StudyTolerance, ASeedGivesTheSameResultOnAnyNumberOfThreads)
{
    tol_options o;
    o.angles = {15, -15};
    o.samples = 200;
    for (const char* name : {"pk", "eh", "ao", "lap"})
        o.tol[dimension_index(name)] = 0.2;
    for (const char* name : {"e", "m"})
        o.clearance[tol_pin_index(name)] = 0.1;
    o.seed = 7;
    o.threads = 1;
    const std::vector<tol_setting> one = run(o);
    o.threads = 2;
    const std::vector<tol_setting> two = run(o);
    expect_same(one, two);
    expect_same(one, run(o));
    o.seed = 8;
    const std::vector<tol_setting> other = run(o);
    EXPECT_NE(one[0].ev[TE_FRONT_CUT].p50, other[0].ev[TE_FRONT_CUT].p50)
        << "another seed draws other designs";
}

} // namespace
