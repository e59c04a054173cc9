// Circle intersection, root finders and line-circle intersection.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "geometry/numeric.h"
#include "platform/console.h"
#include "platform/headless.h"

namespace
{

constexpr double POINT_TOL = 1e-12; // length units; hand-worked points are exact up to rounding
// Argument units: the accuracy asked of a root finder, and how near the
// true root its answer must then be.
constexpr double ROOT_TOL = 1e-9;
// Argument units: the secant stops once a step is this small, so its answer
// lies well within ROOT_TOL of the root.
constexpr double SECANT_STEP = 1e-10;
// Argument units: a coarse accuracy, met by the secant's tiny second step.
constexpr double COARSE_TOL = 1e-3;
const double r2 = std::sqrt(2.0);

struct seek_case {
    const char* what;
    int clock;
    double xl, yl, l, xr, yr, r;
    double xs, ys; // expected point
};

const seek_case seek_cases[] = {
    {"right of L->R along +x", 1, 0, 0, r2, 2, 0, r2, 1, -1},
    {"left of L->R along +x", 0, 0, 0, r2, 2, 0, r2, 1, 1},
    {"R below L, right side", 1, 0, 0, r2, 0, -2, r2, -1, -1},
    {"R below L, left side", 0, 0, 0, r2, 0, -2, r2, 1, -1},
    {"R above L, right side", 1, 0, 0, r2, 0, 2, r2, 1, 1},
    {"R above L, left side", 0, 0, 0, r2, 0, 2, r2, -1, 1},
    {"R behind L, right side", 1, 0, 0, r2, -2, 0, r2, -1, 1},
    {"R behind L, left side", 0, 0, 0, r2, -2, 0, r2, -1, -1},
    {"3-4-5 triangle, right", 1, 1, 2, 3, 4, 6, 4, 4, 2},
    {"3-4-5 triangle, left", 0, 1, 2, 3, 4, 6, 4, 0.16, 4.88},
    {"touching from outside", 1, 0, 0, 1, 3, 0, 2, 1, 0},
    {"touching from outside, left", 0, 0, 0, 1, 3, 0, 2, 1, 0},
    {"circle about R inside, towards R", 1, 0, 0, 5, 1, 0, 1, 5, 0},
    {"circle about R inside, left", 0, 0, 0, 5, 1, 0, 1, 5, 0},
    {"circle about L inside, away from R", 1, 0, 0, 1, 1, 0, 5, -1, 0},
    {"circle about L inside, left", 0, 0, 0, 1, 1, 0, 5, -1, 0},
    {"concentric, equal radii", 1, 2, 3, 1, 2, 3, 1, 3, 3},
    {"concentric, R inner", 0, 2, 3, 2, 2, 3, 1, 4, 3},
    {"concentric, L inner", 1, 2, 3, 1, 2, 3, 2, 1, 3},
    {"zero length to L", 1, 1, 1, 0, 2, 1, 1, 1, 1},
};

TEST(GeometrySeeker, CasesTable)
{
    for (const seek_case& c : seek_cases) {
        double xs = NAN, ys = NAN;
        EXPECT_EQ(seeker(c.clock, c.xl, c.yl, c.l, c.xr, c.yr, c.r, &xs, &ys), 0) << c.what;
        EXPECT_NEAR(xs, c.xs, POINT_TOL) << c.what;
        EXPECT_NEAR(ys, c.ys, POINT_TOL) << c.what;
    }
}

TEST(GeometrySeeker, TooFarApartIsFatal)
{
    headless_start();
    headless_push_keys("ab");
    double xs = 0, ys = 0;
    try {
        seeker(1, 0, 0, 1, 3.000001, 0, 2, &xs, &ys);
        FAIL() << "seeker returned";
    } catch (const ProgramEnded& e) {
        EXPECT_EQ(e.status, 1);
    }
    EXPECT_EQ(headless_console(), "set points too far apart in SEEKER\nany key to quit");
    EXPECT_EQ(headless_keys_waiting(), 1); // exactly one key waited for
}

// Root finders' test functions record how often and where they were called.
int calls;
double last_arg;
double sqrt2_fn(double v)
{
    calls++;
    last_arg = v;
    return v * v - 2;
}
double cube8_fn(double v)
{
    calls++;
    last_arg = v;
    return v * v * v - 8;
}
double step_fn(double v)
{
    calls++;
    return v < 0.3 ? -1 : 1;
}
double line_fn(double v)
{
    calls++;
    return v - 1;
}
double no_root_fn(double v)
{
    calls++;
    return v * v + 1;
}
double flat_fn(double)
{
    calls++;
    return 5;
}
double zero_fn(double v)
{
    calls++;
    last_arg = v;
    return 0;
}

// Runs a call expected to end the program; returns what the console showed.
template <class F> std::string fatal_text(F call)
{
    headless_start();
    headless_push_keys("k");
    try {
        call();
        ADD_FAILURE() << "returned instead of ending the program";
    } catch (const ProgramEnded& e) {
        EXPECT_EQ(e.status, 1);
    }
    EXPECT_EQ(headless_keys_waiting(), 0);
    return headless_console();
}

TEST(GeometryRtbis, FindsBracketedRootFromBelow)
{
    for (auto [lo, hi] : {std::pair{0.0, 2.0}, std::pair{2.0, 0.0}}) {
        double root = rtbis(sqrt2_fn, lo, hi, ROOT_TOL);
        EXPECT_LE(root * root - 2, 0); // the end kept is where func is not positive
        EXPECT_NEAR(root, std::sqrt(2.0), ROOT_TOL);
    }
}

TEST(GeometryRtbis, UnbracketedIsFatal)
{
    const char* msg = "Root must be bracketed for bisection in RTBISany key to quit";
    EXPECT_EQ(fatal_text([] { rtbis(no_root_fn, -1, 1, 1e-6); }), msg);
    EXPECT_EQ(fatal_text([] { rtbis(line_fn, 1, 3, 1e-6); }), msg);  // zero at x1
    EXPECT_EQ(fatal_text([] { rtbis(line_fn, -2, 1, 1e-6); }), msg); // zero at x2
}

TEST(GeometryRtbis, IterationLimitIsFatal)
{
    calls = 0;
    // a jump has no root to land on, and accuracy 0 is never reached
    EXPECT_EQ(fatal_text([] { rtbis(step_fn, 0, 1, 0); }),
              "Maximum number of iterations exceeded in RTBIS\nany key to quit");
    EXPECT_EQ(calls, 102);
}

TEST(GeometryRtsec, FindsRootAndLastCallIsAtIt)
{
    calls = 0;
    double root = rtsec(cube8_fn, 1, 1.5, SECANT_STEP);
    EXPECT_NEAR(root, 2, ROOT_TOL);
    EXPECT_EQ(last_arg, root);
    // starting values in the other order: the smaller |f| is taken as the latest guess
    root = rtsec(cube8_fn, 3, 1, SECANT_STEP);
    EXPECT_NEAR(root, 2, ROOT_TOL);
    EXPECT_EQ(last_arg, root);
}

TEST(GeometryRtsec, StopsOnSmallStep)
{
    // a huge slope: the second step is tiny although |f| there is still large
    double root = rtsec(
        [](double v) {
            last_arg = v;
            return 1e12 * (v - 1) + (v > 1 ? 1e6 : -1e6);
        },
        0, 2, COARSE_TOL);
    EXPECT_EQ(last_arg, root);
    EXPECT_NEAR(root, 1, COARSE_TOL);
}

TEST(GeometryRtsec, FailuresAreFatal)
{
    const char* msg = "Maximum number of iterations exceeded in RTSEC\nany key to quit";
    EXPECT_EQ(fatal_text([] { rtsec(no_root_fn, 0.5, 1, 1e-9); }), msg);
    EXPECT_EQ(fatal_text([] { rtsec(flat_fn, 0, 1, 1e-9); }), msg); // flat secant
}

TEST(GeometryRtsec, ZeroEverywhereReturnsLatestGuess)
{
    calls = 0;
    EXPECT_EQ(rtsec(zero_fn, 4, 5, 1e-9), 5);
    EXPECT_EQ(last_arg, 5);
    EXPECT_EQ(calls, 2);
}

struct line_case {
    const char* what;
    double x1, y1, x2, y2, x3, y3, rad;
    int min;
    double x4, y4;
};

const line_case line_cases[] = {
    {"horizontal, smaller x", -1, 0, 1, 0, 0, 0, 2, 1, -2, 0},
    {"horizontal, larger x", -1, 0, 1, 0, 0, 0, 2, 0, 2, 0},
    {"slope 1, smaller x", 0, 1, 1, 2, 0, 0, 1, 1, -1, 0},
    {"slope 1, larger x", 0, 1, 1, 2, 0, 0, 1, 0, 0, 1},
    {"vertical, lower point", 1, -5, 1, 5, 0, 0, r2, 1, 1, -1},
    {"vertical, upper point", 1, -5, 1, 5, 0, 0, r2, 0, 1, 1},
    {"miss: nearest point", 0, 3, 1, 3, 0, 0, 1, 1, 0, 3},
    {"vertical miss: nearest point", 5, 0, 5, 1, 0, 0, 1, 0, 5, 0},
};

TEST(GeometryCircline, CasesTable)
{
    for (const line_case& c : line_cases) {
        double x4 = NAN, y4 = NAN;
        circline(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, c.rad, c.min, &x4, &y4);
        EXPECT_NEAR(x4, c.x4, POINT_TOL) << c.what;
        EXPECT_NEAR(y4, c.y4, POINT_TOL) << c.what;
    }
}

} // namespace
