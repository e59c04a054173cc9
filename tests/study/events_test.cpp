// The event finder on harmonic valve motion, v = r sin(theta + delta), with an
// infinitely long connecting rod, p = -ab cos theta: every event has a closed
// form there. Cases: an ordinary setting, a negative lead, an exhaust lap and
// an exhaust clearance, a port that never opens, and the steam side reversed.
#include <gtest/gtest.h>

#include <cmath>

#include "base/angles.h"
#include "study/events.h"

namespace
{

constexpr double DEG_TOL = 2e-6; // degrees: crossings are located to 1e-6 degree
constexpr double LEN_TOL = 1e-9; // length units: the peak of a sine found on the continuum
constexpr double PCT_TOL = 1e-6; // percent of the stroke
constexpr double D2R = pi / 180;
constexpr double AB = 320; // half the stroke

struct harmonic {
    double r, delta; // half-travel and angle of advance (degrees)
    int side;        // +1: v as above; -1: the valve moves the other way
    double at_v(double theta) const { return side * r * std::sin((theta + delta) * D2R); }
};

bool harmonic_at(void* ctx, double theta, double* v, double* p)
{
    const harmonic& h = *static_cast<const harmonic*>(ctx);
    *v = h.at_v(theta);
    *p = -AB * std::cos(theta * D2R);
    return true;
}

// Distance from either end in percent: the same for both ends of a harmonic piston.
double pct(double phi)
{
    return (1 - std::cos(phi * D2R)) / 2 * 100;
}

double wrap360(double a)
{
    a = std::fmod(a, 360.0);
    return a < 0 ? a + 360 : a;
}

struct event_case {
    const char* what;
    harmonic h;
    double lap, exlap;
    bool opens;
};

const event_case cases[] = {
    {"full gear", {120, 25, 1}, 27, 0, true},
    {"negative lead", {100, 10, 1}, 27, 0, true},
    {"exhaust lap", {100, 20, 1}, 27, 4, true},
    {"exhaust clearance", {100, 20, 1}, 27, -5, true},
    {"steam side reversed", {90, 30, -1}, 20, 0, true},
    {"port never opens", {20, 30, 1}, 27, 0, false},
    {"never opens, exhaust clearance", {20, 30, -1}, 27, -3, false},
};

TEST(StudyValveEvents, HarmonicMotionGivesTheClosedForms)
{
    for (const event_case& c : cases) {
        harmonic h = c.h;
        double v[361], p[361];
        for (int k = 0; k <= 360; k++)
            harmonic_at(&h, k, &v[k], &p[k]);
        const valve_motion m{v, p, harmonic_at, &h, AB};
        EXPECT_EQ(front_side(m), h.side) << c.what;
        for (int end = 0; end < 2; end++) {
            SCOPED_TRACE(std::string(c.what) + (end ? ", back end" : ", front end"));
            end_events ev;
            ASSERT_EQ(find_end_events(m, end, c.lap, c.exlap, &ev), events_status::ok);
            // Seen from its own dead centre each end has u(phi) = r sin(phi + delta) - lap.
            const double a = std::asin(c.lap / h.r) / D2R;    // steam edge passes the port edge
            const double x = std::asin(-c.exlap / h.r) / D2R; // exhaust edge
            EXPECT_NEAR(ev.lead, h.r * std::sin(h.delta * D2R) - c.lap, LEN_TOL);
            EXPECT_NEAR(ev.port, h.r - c.lap, LEN_TOL);
            ASSERT_EQ(ev.admission.found, c.opens);
            ASSERT_EQ(ev.cutoff.found, c.opens);
            if (c.opens) {
                EXPECT_NEAR(ev.admission.deg, a - h.delta, DEG_TOL);
                EXPECT_NEAR(ev.admission.pct, pct(a - h.delta), PCT_TOL);
                EXPECT_NEAR(ev.cutoff.deg, 180 - a - h.delta, DEG_TOL);
                EXPECT_NEAR(ev.cutoff.pct, pct(180 - a - h.delta), PCT_TOL);
            }
            ASSERT_TRUE(ev.release.found);
            ASSERT_TRUE(ev.compression.found);
            EXPECT_NEAR(ev.release.deg, wrap360(180 - x - h.delta), DEG_TOL);
            EXPECT_NEAR(ev.release.pct, pct(180 - x - h.delta), PCT_TOL);
            EXPECT_NEAR(ev.compression.deg, wrap360(360 + x - h.delta), DEG_TOL);
            EXPECT_NEAR(ev.compression.pct, pct(360 + x - h.delta), PCT_TOL);
        }
    }
}

TEST(StudyValveEvents, ValveThatNeverReachesTheExhaustEdgeHasNoRelease)
{
    harmonic h{20, 30, 1};
    double v[361], p[361];
    for (int k = 0; k <= 360; k++)
        harmonic_at(&h, k, &v[k], &p[k]);
    const valve_motion m{v, p, harmonic_at, &h, AB};
    end_events ev;
    ASSERT_EQ(find_end_events(m, 0, 27, 25, &ev), events_status::ok);
    EXPECT_FALSE(ev.admission.found);
    EXPECT_FALSE(ev.cutoff.found);
    EXPECT_FALSE(ev.release.found);
    EXPECT_FALSE(ev.compression.found);
    EXPECT_NEAR(ev.port, -7, LEN_TOL); // given, though negative
}

} // namespace
