// The first harmonic against synthetic motions with known coefficients, the
// connecting rod's part of the cut-off imbalance against its closed form, and
// the split on the built-in loco against notch and the converged motion.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/angles.h"
#include "model/loco.h"
#include "study/core.h"
#include "study/explain.h"
#include "study/harmonic.h"
#include "study/notch.h"

namespace
{

constexpr double FIT_TOL = 1e-12;      // length units and degrees: the Fourier sums on exact data
constexpr double SPLIT_TOL = 1e-6;     // percentage points: crossings located to 1e-6 degree
constexpr double SUM_TOL = 1e-12;      // percentage points: a sum of two differences
constexpr double POS_TOL = 1e-9;       // length units: a converged position
constexpr double RESIDUAL_TOL = 1e-9;  // length units: 360 residuals summed
constexpr double LONG_ROD_TOL = 1e-13; // length units: cos 90° rounds to 6e-17, times ab
constexpr double SHRINK_TOL = 0.1;     // unitless ratio: the 1/db law holds this well for long rods
constexpr double VANISHED = 1e-4;      // percentage points: the rod's part of a near-endless rod
constexpr double D2R = pi / 180;

// Angular difference in (-180, 180], so that 179.9 and -179.9 are 0.2 apart.
double angle_diff(double a, double b)
{
    double d = std::fmod(a - b, 360.0);
    if (d > 180)
        d -= 360;
    if (d <= -180)
        d += 360;
    return d;
}

struct fit_case {
    double mean, amp, adv; // the first harmonic put in
    double h2, h3;         // amplitudes of the second and third harmonics, which must drop out
    int n;                 // samples over the revolution
};

const fit_case fit_cases[] = {
    {0.5, 100, 30, 12, 4, 360},  {-3, 80, 179.99, 9, 5, 360}, {2, 50, -179.99, 7, 3, 360},
    {1, 60, 180, 5, 2, 360},     {0, 1, -90, 0.3, 0.2, 360},  {7, 120, 0, 20, 8, 72},
    {-0.25, 45, 123.4, 6, 1, 7}, {4, 0, 0, 10, 6, 360},       {0, 0, 0, 0, 0, 360},
};

TEST(StudyHarmonic, FitReturnsTheFirstHarmonicWhateverTheHigherOnes)
{
    for (const fit_case& c : fit_cases) {
        SCOPED_TRACE("mean " + std::to_string(c.mean) + " amplitude " + std::to_string(c.amp) +
                     " advance " + std::to_string(c.adv) + " n " + std::to_string(c.n));
        std::vector<double> v(c.n);
        for (int k = 0; k < c.n; k++) {
            const double th = 360.0 * k / c.n;
            v[k] = c.mean + c.amp * std::sin((th + c.adv) * D2R) +
                   c.h2 * std::sin((2 * th + 17) * D2R) + c.h3 * std::cos((3 * th - 40) * D2R);
        }
        const harmonic h = harmonic_fit(v.data(), c.n);
        EXPECT_NEAR(h.mean, c.mean, FIT_TOL);
        EXPECT_NEAR(h.amplitude, c.amp, FIT_TOL);
        EXPECT_GT(h.advance_deg, -180);
        EXPECT_LE(h.advance_deg, 180);
        if (c.amp > 0) {
            EXPECT_NEAR(angle_diff(h.advance_deg, c.adv), 0, FIT_TOL);
        } else {
            EXPECT_EQ(h.amplitude, 0);
            EXPECT_EQ(h.advance_deg, 0);
        }
        // The fit read back at a sample is the first harmonic there.
        EXPECT_NEAR(harmonic_at(h, 90), c.mean + c.amp * std::sin((90 + c.adv) * D2R), FIT_TOL);
    }
}

// Cut-off of a harmonic valve A sin(θ + δ) at either end, from its own dead
// centre: sin(φ + δ) = lap/A on the closing side, φ = 180 - asin(lap/A) - δ.
// The piston then stands at p(φ) = -ab cos φ + db - sqrt(db² - ab² sin² φ) for
// the front and at p(180 + φ) for the back, so front - back is
// 100 (db - sqrt(db² - ab² sin² φ)) / ab points.
double rod_part_closed(double amp, double adv, double lap, double ab, double db)
{
    const double phi = (180 - std::asin(lap / amp) / D2R - adv) * D2R;
    const double front_p =
        -ab * std::cos(phi) + db - std::sqrt(db * db - std::pow(ab * std::sin(phi), 2));
    const double back_p =
        ab * std::cos(phi) + db - std::sqrt(db * db - std::pow(ab * std::sin(phi), 2));
    const double front_pct = (front_p + ab) / (2 * ab) * 100;
    const double back_pct = (ab - back_p) / (2 * ab) * 100;
    return front_pct - back_pct;
}

// The advance seen from the steam side: the event finder takes the side whose
// valve stands higher at the front dead centre, A sin δ > 0.
double steam_advance(double adv)
{
    return std::sin(adv * D2R) > 0 ? adv : adv + 180;
}

double rod_part_of(const harmonic& h, double ab, double db, double lap)
{
    end_events ev[2];
    EXPECT_EQ(rod_events(h, ab, db, lap, 0, ev), events_status::ok);
    EXPECT_TRUE(ev[0].cutoff.found && ev[1].cutoff.found);
    return ev[0].cutoff.pct - ev[1].cutoff.pct;
}

struct rod_case {
    const char* what;
    harmonic h; // its mean must not matter: the valve is centred
    double lap, ab, db;
};

const rod_case rod_cases[] = {
    {"long cut-off", {0, 120, 25}, 27, 320, 1660},
    {"short cut-off", {0, 45, 40}, 27, 320, 1660},
    {"short rod", {0, 90, 30}, 20, 300, 900},
    {"valve offset from its mean", {3.5, 100, 20}, 27, 320, 1660},
    {"steam side reversed", {0, 100, 20 - 180}, 27, 320, 1660},
};

TEST(StudyExplain, RodPartOfAHarmonicValveIsTheClosedForm)
{
    for (const rod_case& c : rod_cases) {
        SCOPED_TRACE(c.what);
        const double want =
            rod_part_closed(c.h.amplitude, steam_advance(c.h.advance_deg), c.lap, c.ab, c.db);
        EXPECT_GT(want, 0.1); // the rod's part is far from negligible here
        EXPECT_NEAR(rod_part_of(c.h, c.ab, c.db, c.lap), want, SPLIT_TOL);
    }
}

TEST(StudyExplain, RodPartVanishesAsTheRodGrowsLong)
{
    const harmonic h{0, 110, 28};
    const double ab = 320, lap = 27;
    double before = rod_part_of(h, ab, 10 * ab, lap);
    EXPECT_GT(before, 1); // a short rod: points, not fractions of one
    for (double ratio : {100.0, 1000.0}) {
        const double now = rod_part_of(h, ab, ratio * ab, lap);
        // The rod's shortfall ab² sin² φ / 2db makes the part shrink as 1/db.
        EXPECT_NEAR(before / now, 10, SHRINK_TOL) << ratio;
        before = now;
    }
    EXPECT_LT(std::fabs(rod_part_of(h, ab, 1e6 * ab, lap)), VANISHED);
}

// The harmonic valve drives the same crosshead the gear does, ahead and astern.
TEST(StudyExplain, CrossheadIsTheGearsAndKeepsItsDigitsOnALongRod)
{
    const locodata loco = builtin_loco();
    auto sg = std::make_unique<study_gear>();
    auto rev = std::make_unique<revolution>();
    ASSERT_TRUE(study_open(*sg, loco, 1));
    for (double w : {20.0, -20.0}) {
        ASSERT_TRUE(study_revolution(*sg, w, *rev));
        for (int k = 0; k < REV_N; k++)
            ASSERT_NEAR(crosshead_at(loco.ab, loco.db, k), rev->p[k], POS_TOL)
                << "angle " << w << " degree " << k;
    }
    // At quarter stroke the rod's shortfall is ab²/2db; the plain difference
    // db - sqrt(db² - ab²) would keep none of its digits.
    const double ab = 320, db = 1e12 * ab;
    EXPECT_NEAR(crosshead_at(ab, db, 90), ab * ab / (2 * db), LONG_ROD_TOL);
}

// The split on the built-in loco: the total is notch's difference, the rod's
// part is the closed form for the fitted eccentric, and the harmonic stays
// within the reported departure of the true motion at every degree.
TEST(StudyExplain, BuiltInLocoAgreesWithNotchAndTheMotion)
{
    const locodata loco = builtin_loco();
    auto sg = std::make_unique<study_gear>();
    auto rev = std::make_unique<revolution>();
    auto check = std::make_unique<revolution>();
    ASSERT_TRUE(study_open(*sg, loco, 1));
    for (double w : {-25.0, -10.0, 5.0, 15.0, 25.0, 30.0}) {
        SCOPED_TRACE("angle " + std::to_string(w));
        explain_result r;
        explain_at(*sg, w, 0, *rev, r);
        ASSERT_TRUE(r.solved) << r.status;
        ASSERT_TRUE(r.has_total && r.has_split);

        notch_result nr;
        notch_at(*sg, w, 0, *check, nr);
        ASSERT_TRUE(nr.solved);
        EXPECT_NEAR(r.total, nr.end[0].cutoff.pct - nr.end[1].cutoff.pct, SUM_TOL);
        EXPECT_NEAR(r.lead_diff, nr.end[0].lead - nr.end[1].lead, SUM_TOL);
        EXPECT_NEAR(r.rod_part + r.gear_part, r.total, SUM_TOL);
        EXPECT_NEAR(r.rod_part,
                    rod_part_closed(r.fit.amplitude, steam_advance(r.fit.advance_deg), loco.lap,
                                    loco.ab, loco.db),
                    SPLIT_TOL);

        // The least-squares sine leaves a residual with no mean and no first harmonic.
        double r0 = 0, rc = 0, rs = 0;
        for (int k = 0; k < REV_N - 1; k++) {
            const double res = check->v[k] - harmonic_at(r.fit, k);
            r0 += res;
            rc += res * std::cos(k * D2R);
            rs += res * std::sin(k * D2R);
        }
        EXPECT_NEAR(r0, 0, RESIDUAL_TOL);
        EXPECT_NEAR(rc, 0, RESIDUAL_TOL);
        EXPECT_NEAR(rs, 0, RESIDUAL_TOL);

        // The departure is where the converged motion says, and no degree strays further.
        double v, p;
        ASSERT_TRUE(study_between(*sg, *check, r.departure_deg, &v, &p));
        EXPECT_NEAR(v - harmonic_at(r.fit, r.departure_deg), r.departure, POS_TOL);
        for (double step : {-0.5, -0.25, 0.25, 0.5}) {
            const double th = r.departure_deg + step;
            ASSERT_TRUE(study_between(*sg, *check, th, &v, &p));
            EXPECT_LE(std::fabs(v - harmonic_at(r.fit, th)), std::fabs(r.departure) + POS_TOL)
                << "beside the departure, at " << th;
        }
        for (int k = 0; k < REV_N; k++)
            ASSERT_LE(std::fabs(check->v[k] - harmonic_at(r.fit, k)), std::fabs(r.departure))
                << "degree " << k;
        EXPECT_EQ(r.verdict, verdict_of(true, true, r.total, r.rod_part, r.gear_part));
    }
}

TEST(StudyExplain, AbsentCutOffAndUnassembledGearAreValues)
{
    locodata loco = builtin_loco();
    loco.lap = 40; // more than lap + lead at mid gear: the port never opens there
    auto sg = std::make_unique<study_gear>();
    auto rev = std::make_unique<revolution>();
    ASSERT_TRUE(study_open(*sg, loco, 1));
    explain_result r;
    explain_at(*sg, 0, 0, *rev, r);
    ASSERT_TRUE(r.solved) << r.status;
    EXPECT_FALSE(r.has_total);
    EXPECT_FALSE(r.has_split);
    EXPECT_EQ(r.verdict, explain_verdict::no_cutoff);
    EXPECT_TRUE(std::isfinite(r.departure) && std::isfinite(r.fit.advance_deg));

    explain_at(*sg, -35, 0, *rev, r);
    EXPECT_FALSE(r.solved);
    EXPECT_EQ(r.verdict, explain_verdict::unsolved);
    EXPECT_EQ(std::string(r.status).rfind("set points too far apart in SEEKER at crank angle -", 0),
              0u)
        << r.status;
}

// The studio explains from the revolution its notch row already solved; that
// must give explain_at's result to the last bit, an unassembled angle and an
// absent cut-off included.
TEST(StudyExplain, FromTheSolvedRevolutionAsFromTheAngle)
{
    locodata shut = builtin_loco();
    shut.lap = 40; // the port never opens at mid gear
    for (const locodata& loco : {builtin_loco(), shut}) {
        auto sg = std::make_unique<study_gear>();
        auto rev = std::make_unique<revolution>();
        auto own = std::make_unique<revolution>();
        ASSERT_TRUE(study_open(*sg, loco, 1));
        for (double w : {-35.0, -20.0, 0.0, 12.5, 30.0}) {
            SCOPED_TRACE("lap " + std::to_string(loco.lap) + " angle " + std::to_string(w));
            explain_result want, got;
            explain_at(*sg, w, 0, *own, want);
            notch_result nr;
            notch_at(*sg, w, 0, *rev, nr);
            explain_solved(*sg, *rev, nr, 0, got);
            EXPECT_EQ(got.w, want.w);
            EXPECT_EQ(got.solved, want.solved);
            EXPECT_STREQ(got.status, want.status);
            EXPECT_EQ(got.verdict, want.verdict);
            if (!want.solved)
                continue;
            EXPECT_EQ(got.fit.mean, want.fit.mean);
            EXPECT_EQ(got.fit.amplitude, want.fit.amplitude);
            EXPECT_EQ(got.fit.advance_deg, want.fit.advance_deg);
            EXPECT_EQ(got.departure, want.departure);
            EXPECT_EQ(got.departure_deg, want.departure_deg);
            EXPECT_EQ(got.has_total, want.has_total);
            EXPECT_EQ(got.has_split, want.has_split);
            EXPECT_EQ(got.total, want.total);
            EXPECT_EQ(got.rod_part, want.rod_part);
            EXPECT_EQ(got.gear_part, want.gear_part);
            EXPECT_EQ(got.lead_diff, want.lead_diff);
            EXPECT_EQ(got.cancels, want.cancels);
            EXPECT_EQ(got.opposed, want.opposed);
            for (int end = 0; end < 2; end++)
                for (const auto& [g, x] : {std::pair{got.real[end], want.real[end]},
                                           std::pair{got.ideal[end], want.ideal[end]}}) {
                    EXPECT_EQ(g.lead, x.lead);
                    EXPECT_EQ(g.cutoff.found, x.cutoff.found);
                    if (x.cutoff.found) {
                        EXPECT_EQ(g.cutoff.pct, x.cutoff.pct);
                    }
                }
        }
    }
}

struct verdict_case {
    bool has_total, has_split;
    double total, rod, gear;
    explain_verdict want;
    bool cancels, opposed;
};

const verdict_case verdict_cases[] = {
    {true, true, 2.0, 1.5, 0.5, explain_verdict::rod, false, false},
    {true, true, -2.0, -0.5, -1.5, explain_verdict::gear, false, false},
    {true, true, 1.0, 3.0, -2.0, explain_verdict::rod, false, true},
    {true, true, 0.02, 1.2, -1.18, explain_verdict::balanced, true, false},
    {true, true, -0.01, 0.01, -0.02, explain_verdict::balanced, false, false},
    {true, true, 0.05, 0.03, 0.02, explain_verdict::rod, false, false},
    {true, true, -1.0, 0, -1.0, explain_verdict::gear, false, false},
    {true, false, 1.25, 0, 0, explain_verdict::no_split, false, false},
    {false, false, 0, 0, 0, explain_verdict::no_cutoff, false, false},
};

TEST(StudyExplain, VerdictNamesTheLargerPartAndHowThePartsStand)
{
    for (const verdict_case& c : verdict_cases) {
        SCOPED_TRACE(testing::Message() << c.total << " = " << c.rod << " + " << c.gear);
        explain_result r{};
        r.solved = true;
        r.has_total = c.has_total;
        r.has_split = c.has_split;
        r.total = c.total;
        r.rod_part = c.rod;
        r.gear_part = c.gear;
        EXPECT_EQ(verdict_of(c.has_total, c.has_split, c.total, c.rod, c.gear), c.want);
        explain_judge(r);
        EXPECT_EQ(r.verdict, c.want);
        EXPECT_EQ(r.cancels, c.cancels);
        EXPECT_EQ(r.opposed, c.opposed);
    }
}

} // namespace
