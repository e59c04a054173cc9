// The crank-angle position solver, checked by the properties every position must have.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "geometry/gear.h"
#include "geometry/numeric.h"
#include "model/crank.h"
#include "model/loco.h"
#include "platform/console.h"
#include "platform/headless.h"
#include "tests/support/locos.h"
#include "tests/support/members.h"

namespace
{

constexpr double MEMBER_TOL = 1e-6; // length units: members placed by circle intersection
constexpr double DIE_TOL = 1e-4;    // length units: die on the slot, to the secant's accuracy
constexpr double MID_DIE_TOL =
    0.5; // length units: at mid gear the die is near, not at, the trunnion

locodata& rec = use_default_loco(); // the record x points at

double dist(double xa, double ya, double xb_, double yb_)
{
    return std::sqrt((xa - xb_) * (xa - xb_) + (ya - yb_) * (ya - yb_));
}

// The current record set, the gear set and the fixed points taken, as at the start of an analysis.
double prepare(const loco_variant& v)
{
    headless_start();
    use_default_loco();
    v.change(rec);
    backset();
    incline();
    double maxdie = 0;
    double mean = calculate(0, 0.0, 0, &maxdie);
    mean += calculate(0, 0.0, 180, &maxdie);
    return mean / 2.0;
}

// Every member keeps its length and every guided point its guide at this
// position of the program's globals.
void check_position(const char* what, int crank, double xg)
{
    const locodata& r = *x;
    const gear_frame f{r.db - r.pk, r.ka, r.db - r.qf, r.fa, zr};
    const gear_points q{
        xb, yb, posn_d[std::abs(crank)], xc, xs, ys, xe, ye, xm, ym, xh, yh, xt, yt, xr, yr, xo, yo,
        xz, yz};
    expect_members(r, f, q, xg, MEMBER_TOL, DIE_TOL,
                   std::string(what) + ", crank " + std::to_string(crank));
}

TEST(GeometryCalculate, EveryPositionAssembles)
{
    for (const loco_variant& v : LOCO_VARIANTS) {
        double mean = prepare(v);
        EXPECT_TRUE(std::isfinite(mean));
        for (double w : {-25.0, 0.0, 15.0, 25.0}) {
            double maxdie = 0;
            int step = w < 0 ? -1 : 1;
            for (int crank = 0; std::abs(crank) < NCRANK; crank += step) {
                double xg = calculate(1, w, crank, &maxdie);
                check_position(v.what, crank, xg);
                if (HasFailure())
                    return; // one failing position says enough
            }
        }
    }
}

TEST(GeometryCalculate, DeadCentresHoldTheLinkInMidPosition)
{
    for (const loco_variant& v : LOCO_VARIANTS) {
        headless_start();
        use_default_loco();
        v.change(rec);
        backset();
        incline();
        double xe_mid = xe, ye_mid = ye; // mid-gear e, before the solver moves e
        double xr2, yr2;
        seeker(1, rec.db - rec.pk, rec.ka, rec.pr, rec.db, 0,
               std::sqrt(rec.ro * rec.ro - rec.ao * rec.ao), &xr2, &yr2);
        double maxdie = 0;
        calculate(0, 0.0, 0, &maxdie);
        for (double w : {-20.0, 0.0, 20.0}) {
            for (int crank : {0, 180}) {
                SCOPED_TRACE(testing::Message() << v.what << ", w " << w << ", crank " << crank);
                if (crank == 180)
                    calculate(1, w, 0, &maxdie); // places the arm for w
                calculate(1, w, crank, &maxdie);
                EXPECT_NEAR(xr, xr2, MEMBER_TOL);
                EXPECT_NEAR(yr, yr2, MEMBER_TOL);
                EXPECT_NEAR(xz, xe_mid, MEMBER_TOL);
                EXPECT_NEAR(yz, ye_mid, MEMBER_TOL);
            }
        }
    }
}

TEST(GeometryCalculate, LiftArmAngleMovesTheDieInTheLink)
{
    prepare(LOCO_VARIANTS[0]);
    double maxdie = 0;
    calculate(1, 20, 0, &maxdie);
    EXPECT_LT(yh, rec.ka); // forward gear: die below the trunnion
    calculate(1, -20, 0, &maxdie);
    EXPECT_GT(yh, rec.ka);
    calculate(1, 0, 0, &maxdie);
    EXPECT_NEAR(dist(xh, yh, rec.db - rec.pk, rec.ka), 0, MID_DIE_TOL);
}

// All gear-point globals, to compare two solver calls bit for bit.
std::vector<double> gear_points()
{
    return {xb, yb, xc, xs, ys, xe, ye, xm, ym, xh, yh, xt, yt, xr, yr, xo, yo, xz, yz};
}

TEST(GeometryCalculate, RepeatedCallRepeatsExactly)
{
    prepare(LOCO_VARIANTS[0]);
    double maxdie = 0;
    calculate(1, 15, 0, &maxdie);
    for (int crank = 1; crank <= 37; crank++)
        calculate(1, 15, crank, &maxdie);
    std::vector<double> first = gear_points();
    double xg1 = calculate(1, 15, 37, &maxdie);
    double xg2 = calculate(1, 15, 37, &maxdie);
    EXPECT_EQ(xg1, xg2);
    EXPECT_EQ(gear_points(), first);
}

TEST(GeometryCalculate, BackwardSweepMirrorsCrosshead)
{
    prepare(LOCO_VARIANTS[2]);
    double maxdie = 0;
    std::vector<double> forward(NCRANK);
    for (int crank = 0; crank <= 360; crank++) {
        calculate(1, 10, crank, &maxdie);
        forward[crank] = posn_d[crank];
    }
    for (int crank = 0; crank >= -360; crank--) {
        calculate(1, -10, crank, &maxdie);
        EXPECT_DOUBLE_EQ(posn_d[-crank], forward[-crank]) << crank;
    }
    EXPECT_DOUBLE_EQ(posn_d[0], -rec.ab);
    EXPECT_DOUBLE_EQ(posn_d[180], rec.ab);
}

TEST(GeometryCalculate, DieMaximumIsPerSweep)
{
    prepare(LOCO_VARIANTS[0]);
    double xp = rec.db - rec.pk, yp = rec.ka;
    double previous = 0;
    for (double w : {25.0, 0.0}) {
        double maxdie = 1e9; // stale value from elsewhere: crank 0 must reset it
        double largest = 0;
        for (int crank = 0; crank <= 360; crank++) {
            calculate(1, w, crank, &maxdie);
            largest = std::fmax(largest, dist(xh, yh, xp, yp));
            EXPECT_EQ(maxdie, largest) << "w " << w << ", crank " << crank;
        }
        if (w == 0.0) {
            EXPECT_LT(largest, previous); // mid gear keeps the die nearer the trunnion
        }
        previous = largest;
    }
}

TEST(GeometryCalculate, UnreachableLiftArmAngleIsFatal)
{
    prepare(LOCO_VARIANTS[0]);
    headless_push_key('k');
    double maxdie = 0;
    try {
        calculate(1, 85, 0, &maxdie);
        ADD_FAILURE() << "no fatal end";
    } catch (const ProgramEnded& e) {
        EXPECT_EQ(e.status, 1);
    }
    EXPECT_EQ(headless_console(), "set points too far apart in SEEKER\nany key to quit");
}

TEST(GeometryCalculate, DegenerateMembersAreFatalNotNaN)
{
    struct {
        const char* what;
        void (*spoil)(locodata&);
    } cases[] = {
        {"radius rod em zero", [](locodata& r) { r.em = 0; }},
        {"lever g to s zero", [](locodata& r) { r.eg = r.es, r.piston = 1; }},
    };
    for (auto c : cases) {
        prepare(LOCO_VARIANTS[0]);
        c.spoil(rec);
        headless_push_key('k');
        double maxdie = 0;
        try {
            calculate(1, 0, 0, &maxdie);
            ADD_FAILURE() << c.what << ": no fatal end";
        } catch (const ProgramEnded& e) {
            EXPECT_EQ(e.status, 1);
        }
        EXPECT_NE(headless_console().find("gear cannot be assembled: "), std::string::npos)
            << c.what;
    }
}

// The setting a pass of the editor puts back lives in the globals only: every
// call takes b, zr and wmid from them, not from what the gear set last.
TEST(GeometryGlobals, EveryCallTakesTheSettingFromTheGlobals)
{
    const struct {
        const char* name;
        double* global;
        double change;
    } settings[] = {{"b", &b, 3}, {"zr", &zr, 40}, {"wmid", &wmid, 4}};
    for (const auto& c : settings) {
        prepare(LOCO_VARIANTS[0]);
        double maxdie = 0;
        calculate(1, 10, 0, &maxdie);
        const double as_set = calculate(1, 10, 60, &maxdie);
        *c.global += c.change;
        calculate(1, 10, 0, &maxdie);
        EXPECT_NE(calculate(1, 10, 60, &maxdie), as_set) << c.name;
        *c.global -= c.change;
        calculate(1, 10, 0, &maxdie);
        EXPECT_EQ(calculate(1, 10, 60, &maxdie), as_set) << c.name;
    }
    // The arm stands at w + wmid, whichever of the two moved.
    prepare(LOCO_VARIANTS[0]);
    double maxdie = 0;
    calculate(1, 14, 0, &maxdie);
    const double xt_w = xt, yt_w = yt;
    wmid += 4;
    calculate(1, 10, 0, &maxdie);
    EXPECT_NEAR(xt, xt_w, MEMBER_TOL);
    EXPECT_NEAR(yt, yt_w, MEMBER_TOL);
}

// Between the crank-0 calls that place it, the arm's end is read from the
// globals: put back, it brings back the positions of its own arm.
TEST(GeometryGlobals, PositionTakesTheArmFromTheGlobals)
{
    prepare(LOCO_VARIANTS[0]);
    double maxdie = 0;
    calculate(1, 12, 0, &maxdie);
    const double xt_12 = xt, yt_12 = yt;
    const double xg_12 = calculate(1, 12, 70, &maxdie);
    calculate(1, -18, 0, &maxdie);
    xt = xt_12;
    yt = yt_12;
    EXPECT_EQ(calculate(1, -18, 70, &maxdie), xg_12);
}

// sub starts from the crank side and the arm in the globals and leaves s, e,
// m and h there: at the valve position a solve returned, with that solve's
// crank side and arm put back, it places the lever exactly as the solve did.
TEST(GeometryGlobals, DieMismatchStartsFromTheGlobalsAndLeavesTheLever)
{
    prepare(LOCO_VARIANTS[0]);
    double* const start[] = {&xc, &xt, &yt, &xz, &yz};
    double* const lever[] = {&xs, &ys, &xe, &ye, &xm, &ym, &xh, &yh};
    double maxdie = 0;
    calculate(1, 12, 0, &maxdie);
    const double xg = calculate(1, 12, 70, &maxdie);
    double start_at[5], lever_at[8];
    for (int i = 0; i < 5; i++)
        start_at[i] = *start[i];
    for (int i = 0; i < 8; i++)
        lever_at[i] = *lever[i];

    // Another arm and crank angle in the gear, then the first solve's globals.
    calculate(1, -18, 0, &maxdie);
    calculate(1, -18, 250, &maxdie);
    for (int i = 0; i < 5; i++)
        *start[i] = start_at[i];
    for (double* v : lever)
        *v = NAN;
    EXPECT_LT(std::fabs(sub(xg)), DIE_TOL);
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(*lever[i], lever_at[i]) << "lever point " << i;
}

} // namespace
