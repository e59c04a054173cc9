// The design calculator: the valve relations it is built on hold for every
// accepted answer, and answers that would make a value undefined are asked again.
#include <cmath>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "base/angles.h"
#include "geometry/gear.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "tests/support/files.h"
#include "tests/support/keys.h"
#include "tests/support/locos.h"
#include "tests/support/screen.h"
#include "tests/support/screen_counts.h"
#include "tests/support/screenshot.h"

namespace
{

constexpr double tol = 1e-9;       // relative, on lengths in the loco's unit
constexpr double ANGLE_TOL = 1e-6; // degrees; the setting's solves are exact to far less

class GeometryDalby : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        headless_graphics();
        use_default_loco();
        setbkcolor(LIGHTGRAY);
        setcolor(BLUE);
        setviewport(0, 300, getmaxx(), getmaxy(), 1);
        lead = 0;
    }
    temp_cwd dir;
};

// True when no dimension of the record is NaN or infinite.
bool finite_record(const locodata& r)
{
    const double v[] = {r.yg, r.pk, r.eh,  r.em, r.qf, r.qt, r.tm,  r.ab, r.db, r.dd1, r.pr,
                        r.ao, r.pw, r.lap, r.eg, r.es, r.cs, r.d1c, r.fa, r.ka, r.ro};
    for (double e : v)
        if (!std::isfinite(e))
            return false;
    return true;
}

// Equal within tol relative to the size of the value (absolute below 1).
void expect_near_rel(double got, double want, const char* what)
{
    EXPECT_NEAR(got, want, tol * std::max(1.0, std::fabs(want))) << what;
}

} // namespace

TEST_F(GeometryDalby, PresetsOfTheDefaultLocoGiveLapForty)
{
    // W = ab/8 = 40, 75 %, lead 0: lap = W (1 + sqrt(1 - 0.75)) / 0.75 - W = 80 - 40.
    type_keys("\r\r\r0\r\r");
    dalby();
    EXPECT_EQ(typed_left(), 0);
    expect_near_rel(x->lap, 40, "lap");
    expect_near_rel(x->eg, 40 / std::sin(25 * pi / 180), "eg");
    // The lever turns the half stroke 320 into lap + lead = 40.
    expect_near_rel(x->es, x->eg * 320 / 40, "es");
    // m straight below a level lifting arm: pk + eh - qf - qt = 1310 + 1390 - 1120 - 400.
    expect_near_rel(x->em, 1180, "em");
    // Slide valves: the trunnion at yg - sqrt(eg^2 - 40^2), the lifting link down to it from fa.
    double ka = 348 - std::sqrt(x->eg * x->eg - 1600);
    expect_near_rel(x->ka, ka, "ka");
    expect_near_rel(x->tm, 680 - ka, "tm");
    EXPECT_EQ(lead, 0);
}

// Answers typed at the five prompts and the relations the design must meet.
struct answers {
    const char* keys;
    double w, co, ld, be;
    int piston;
};

// Shown by its answers, not by its bytes (the padding would make each run's
// test names differ).
void PrintTo(const answers& a, std::ostream* os)
{
    *os << "w " << a.w << ", cut-off " << a.co << ", lead " << a.ld << ", be " << a.be
        << (a.piston > 0 ? ", piston" : ", slide");
}

class GeometryDalbyRelations : public GeometryDalby, public ::testing::WithParamInterface<answers>
{
};

TEST_P(GeometryDalbyRelations, HarmonicValveRelationsHold)
{
    const answers& a = GetParam();
    x->piston = static_cast<std::int16_t>(a.piston);
    const locodata old = *x;
    type_keys(a.keys);
    dalby();
    ASSERT_EQ(typed_left(), 0);
    const locodata& r = *x;
    ASSERT_TRUE(finite_record(r));
    EXPECT_EQ(lead, a.ld);

    double c = a.co / 100;
    double big_r = a.w + r.lap;     // half travel
    double in_phase = r.lap + a.ld; // R sin(advance)
    double adv = std::asin(in_phase / big_r);
    // Largest opening W, lead at dead centre, and the port closing at cut-off.
    expect_near_rel(big_r - r.lap, a.w, "port opening");
    double th = std::acos(1 - 2 * c); // crank angle where (1 - cos th)/2 = co
    expect_near_rel(big_r * std::sin(th + adv), r.lap, "closure at cut-off");
    EXPECT_GT(std::cos(th + adv), -1); // closing on the valve's way back
    EXPECT_LT(std::cos(th + adv), 0);
    // The lever gives lap + lead from the half stroke.
    expect_near_rel(r.eg * old.ab / r.es, in_phase, "lever ratio");
    // The link swings be degrees in all: the return crank turns the link's
    // tail, pr from the trunnion, ao either way.
    expect_near_rel(r.ao, std::sin(a.be / 2 * pi / 180) * r.pr, "ao");
    // The designed gear sets: the trunnion level with e at dead centre, so the
    // radius rod lies level in mid gear; m straight below the lifting arm's end,
    // so the arm is level too.
    try {
        backset();
        incline();
    } catch (const ProgramEnded&) {
        FAIL() << headless_console();
    }
    EXPECT_NEAR(incl, 0, ANGLE_TOL) << "radius rod level in mid gear";
    EXPECT_NEAR(wmid, 0, ANGLE_TOL) << "lifting arm level in mid gear";
    // Untouched by the calculator.
    EXPECT_EQ(r.ro, old.ro);
    EXPECT_EQ(r.pw, old.pw);
}

INSTANTIATE_TEST_SUITE_P(Answers, GeometryDalbyRelations,
                         ::testing::Values(answers{"\r\r\r0\r\r", 40, 75, 0, 45, -1},
                                           answers{"35\r60\r3\r0\r42\r", 35, 60, 3, 42, -1},
                                           answers{"50\r85\r-2\r0\r48\r", 50, 85, -2, 48, 1},
                                           answers{"30\r25\r1\r400\r40\r", 30, 25, 1, 40, -1},
                                           answers{"40\r70\r4.5\r\r50\r", 40, 70, 4.5, 50, 1}));

TEST_F(GeometryDalby, RefusedAnswersAreAskedAgain)
{
    // Each bad answer is followed by a good one; were a bad one taken, the keys
    // would fall out of step and the design would differ from the presets'.
    type_keys("0\r"  // port opening 0
              "-5\r" // negative
              "\r"   // RETURN keeps the refused -5: asked again
              "40\r"
              "100\r" // cut-off 100 %
              "0\r"   // 0 %
              "75\r"
              "40\r" // lead equal to the port opening
              "60\r" // larger
              "0\r"
              "10\r"   // eg shorter than lap + lead (40)
              "-100\r" // negative
              "0\r"
              "0\r"   // swing 0
              "180\r" // half a turn either way
              "45\r");
    dalby();
    EXPECT_EQ(typed_left(), 0);
    ASSERT_TRUE(finite_record(*x));
    expect_near_rel(x->lap, 40, "lap");
    expect_near_rel(x->eg, 40 / std::sin(25 * pi / 180), "eg");
    expect_near_rel(x->ao, std::sin(22.5 * pi / 180) * x->pr, "ao");
    EXPECT_EQ(lead, 0);
}

TEST_F(GeometryDalby, RefusalIsShownAboveThePromptAskedAgain)
{
    type_keys("0\r");
    type_screenshot();
    type_keys("40\r\r\r0\r\r");
    dalby();
    std::vector<unsigned> shot = read_screenshot();
    ASSERT_FALSE(shot.empty());
    EXPECT_TRUE(shot_has_text(shot, 0, 300, "port opening must be more than 0, try again", BLUE));
    EXPECT_TRUE(shot_has_text(shot, 0, 315, "Maximum port opening in full gear      0.000", BLUE));
}

TEST_F(GeometryDalby, NegativeLeadThatLeavesNoLapIsRefused)
{
    // With 90 % cut-off and W 40, lap + lead = 40 (1 + sqrt(0.1 (1 - ld/40)))/0.9 - 40
    // + ld (1 - 1/1.8) falls below 0 for a lead of -1000.
    type_keys("\r90\r-1000\r0\r0\r\r");
    dalby();
    EXPECT_EQ(typed_left(), 0);
    ASSERT_TRUE(finite_record(*x));
    EXPECT_EQ(lead, 0);
    EXPECT_GT(x->lap, 0);
}

TEST_F(GeometryDalby, SecondRunRepeatsAllButD1c)
{
    type_keys("\r\r3\r0\r\r");
    dalby();
    locodata first = *x;
    type_keys("\r\r\r0\r\r"); // the lead preset is now 3
    dalby();
    EXPECT_EQ(lead, 3);
    EXPECT_EQ(x->lap, first.lap);
    EXPECT_EQ(x->pr, first.pr);
    EXPECT_EQ(x->ka, first.ka);
    EXPECT_NE(x->d1c, first.d1c); // follows the ka the first run left
}
