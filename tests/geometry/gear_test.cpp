// Return-crank setting and gear inclination on the default loco and variants.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>

#include "geometry/gear.h"
#include "geometry/numeric.h"
#include "model/loco.h"
#include "model/record.h"
#include "platform/console.h"
#include "platform/headless.h"
#include "tests/support/files.h"
#include "tests/support/locos.h"

namespace
{

constexpr double ANGLE_TOL = 1e-12;  // degrees; rounding of sums of a few doubles
constexpr double LENGTH_TOL = 1e-9;  // length units; rounding of the solved points
constexpr double MIRROR_TOL = 1e-12; // length units; a reflection, exact up to rounding
constexpr double SINE_TOL = 1e-12;   // unitless; a sine from rounded points
// Length units: rtbis stops within 0.001 of ro, and the swing difference moves
// less than ro does, so a root of either criterion is this close to zero.
constexpr double SWING_TOL = 0.001;
// Length units: each criterion's swing difference at the other's root, well
// above SWING_TOL, so the two roots are told apart.
constexpr double CRITERIA_APART = 0.01;
constexpr double RO_APART = 1; // length units; the two criteria's eccentric rods

locodata& rec = use_default_loco(); // the record x points at

// Headless screen (graphics off) and the default loco as the current record.
void start_default()
{
    headless_start();
    use_default_loco();
}

double dist(double xa, double ya, double xb_, double yb_)
{
    return std::sqrt((xa - xb_) * (xa - xb_) + (ya - yb_) * (ya - yb_));
}

// Tail pin r at distance d from the axle, as the gear setting defines it.
void tail_at(double d, double* xr_, double* yr_)
{
    seeker(1, x->db - x->pk, x->ka, x->pr, x->db, 0, d, xr_, yr_);
}

// The setting of the stored reference runs: the built-in loco, one with a
// dropped union-link pin and one with piston valves, to the last bit. The one
// check of the stored setting: the report's stored runs and the study's
// reference events are all computed from it.
TEST(GeometryBackset, SettingEqualsTheStoredReferenceRuns)
{
    for (const char* loco : {"default", "dd1_60", "piston"}) {
        SCOPED_TRACE(loco);
        start_default();
        const std::string dir = REFERENCE_DIR;
        if (std::string(loco) != "default") {
            const std::string text = slurp((dir + "/" + loco + ".loco").c_str());
            std::size_t pos = 0;
            ASSERT_EQ(read_record(text, pos, rec), record_status::ok);
        }
        backset();
        incline();
        EXPECT_EQ(headless_console(), ""); // ro given: no question asked
        EXPECT_EQ(headless_keys_waiting(), 0);
        std::istringstream stored(slurp((dir + "/" + loco + ".setting.txt").c_str()));
        std::map<std::string, double> want;
        std::string name;
        for (double v; stored >> name >> v;)
            want[name] = v;
        ASSERT_EQ(want.size(), 5u);
        EXPECT_EQ(b, want["b"]);
        EXPECT_EQ(zr, want["zr"]);
        EXPECT_EQ(incl, want["incl"]);
        EXPECT_EQ(wmid, want["wmid"]);
        EXPECT_EQ(x->ro, want["ro"]);
    }
}

TEST(GeometryBackset, SwitchingPistonTurnsBy180)
{
    start_default();
    backset();
    double slide_b = b, slide_zr = zr;
    x->piston = 1;
    backset();
    EXPECT_NEAR(b - slide_b, 180, ANGLE_TOL);
    EXPECT_NE(zr, slide_zr); // e moves above the valve line
}

// Runs backset on the default loco with ro = 0 and the given criterion key.
std::string computed_ro_console(char key)
{
    start_default();
    x->ro = 0;
    headless_push_key(key);
    headless_push_key('x');
    backset();
    EXPECT_EQ(headless_keys_waiting(), 0);
    return headless_console();
}

TEST(GeometryBackset, CriterionOneEqualisesTotalSwing)
{
    std::string con = computed_ro_console('1');
    ASSERT_GT(x->ro, x->ao);
    double xr1, yr1, xr2, yr2, xr3, yr3;
    tail_at(x->ro + x->ao, &xr1, &yr1);
    tail_at(std::sqrt(x->ro * x->ro - x->ao * x->ao), &xr2, &yr2);
    tail_at(x->ro - x->ao, &xr3, &yr3);
    double front = dist(xr1, yr1, xr2, yr2), back = dist(xr3, yr3, xr2, yr2);
    EXPECT_GT(front, 10); // the link does swing
    EXPECT_NEAR(front, back, SWING_TOL);

    EXPECT_NE(con.find("to equalise total swing of expansion link     1\n"), std::string::npos);
    EXPECT_NE(con.find("to equalise swing at half stroke              2\n"), std::string::npos);
    EXPECT_NE(con.find("any key to proceed"), std::string::npos);
    std::size_t at = con.find("front swing=");
    ASSERT_NE(at, std::string::npos);
    double fs = 0, bs = 0;
    ASSERT_EQ(std::sscanf(con.c_str() + at, "front swing=%lf     backswing=%lf", &fs, &bs), 2);
    EXPECT_EQ(fs, bs); // equal to the printed precision
    EXPECT_GT(fs, 1);
    // Each number right-aligned in a column of eight, five blanks between: the
    // words stand at fixed places on the line whatever the numbers are.
    const std::string line = con.substr(at, con.find('\n', at) - at);
    EXPECT_EQ(line.size(), 12u + 8 + 5 + 10 + 8) << line;
    EXPECT_EQ(line.find("backswing="), 12u + 8 + 5) << line;
    EXPECT_EQ(line.substr(12 + 8, 5), "     ") << line;
}

TEST(GeometryBackset, CriterionTwoEqualisesHalfStrokeSwing)
{
    computed_ro_console('2');
    double ro = x->ro;
    ASSERT_GT(ro, x->ao);
    EXPECT_NEAR(errn(ro), 0, SWING_TOL);
    EXPECT_GT(std::fabs(errt(ro)), CRITERIA_APART); // the two criteria differ
    // Criterion one's rod length is not a root of this one.
    computed_ro_console('1');
    EXPECT_GT(std::fabs(ro - x->ro), RO_APART) << "both criteria gave " << ro;
    EXPECT_GT(std::fabs(errn(x->ro)), CRITERIA_APART);
}

// At mid gear the die stands at the trunnion p, so e is eh from p; m lies on
// the radius rod p-e, eh - em from p; the lifting arm q-t, turned to wmid,
// reaches m through the lifting link tm. Every member keeps its length.
TEST(GeometryIncline, MidGearMembersKeepTheirLengths)
{
    for (int piston : {-1, 1}) {
        SCOPED_TRACE(piston);
        start_default();
        rec.piston = static_cast<std::int16_t>(piston);
        backset();
        incline();
        const double xp = x->db - x->pk, yp = x->ka;
        EXPECT_NEAR(dist(xe, ye, xp, yp), x->eh, LENGTH_TOL);
        EXPECT_NEAR(std::sin(incl * pi / 180), (ye - yp) / x->eh, SINE_TOL);
        const double along = (x->eh - x->em) / x->eh; // m's place from p towards e
        const double xm_ = xp + (xe - xp) * along;
        EXPECT_NEAR(ym, yp + (ye - yp) * along, LENGTH_TOL);
        const double w = wmid * pi / 180; // a positive angle lowers the arm's end
        const double xt_ = x->db - x->qf - x->qt * std::cos(w);
        const double yt_ = x->fa - x->qt * std::sin(w);
        EXPECT_NEAR(dist(xt_, yt_, xm_, ym), x->tm, LENGTH_TOL);
    }
}

TEST(GeometryIncline, PistonValvesMirrorEAboutValveLine)
{
    start_default();
    incline();
    double slide = ye - x->yg;
    x->piston = 1;
    incline();
    EXPECT_NEAR(ye - x->yg, -slide, MIRROR_TOL);
}

struct bad_setting {
    const char* what;
    void (*spoil)(locodata&);
};

const bad_setting bad_settings[] = {
    {"crank longer than lever", [](locodata& r) { r.ab = r.es + 1; }},
    {"radius rod cannot reach trunnion height", [](locodata& r) { r.eh = 0.1; }},
    {"eccentric rod shorter than return crank", [](locodata& r) { r.ro = r.ao / 2; }},
    {"no lifting arm", [](locodata& r) { r.qt = 0; }},
    {"lifting arm cannot reach", [](locodata& r) { r.tm = 2000, r.qt = 100; }},
};

TEST(GeometryGearSetting, UndefinedSettingIsFatalNotNaN)
{
    for (const bad_setting& c : bad_settings) {
        start_default();
        backset();
        incline();
        double b0 = b, zr0 = zr, incl0 = incl, wmid0 = wmid;
        c.spoil(rec);
        headless_push_key('k');
        try {
            backset();
            incline();
            ADD_FAILURE() << c.what << ": no fatal end";
        } catch (const ProgramEnded& e) {
            EXPECT_EQ(e.status, 1) << c.what;
        }
        const std::string& con = headless_console();
        EXPECT_NE(con.find("gear cannot be assembled: "), std::string::npos) << c.what << con;
        EXPECT_NE(con.find("any key to quit"), std::string::npos) << c.what;
        // the globals keep the last good setting
        EXPECT_EQ(b, b0) << c.what;
        EXPECT_EQ(zr, zr0) << c.what;
        EXPECT_EQ(incl, incl0) << c.what;
        EXPECT_EQ(wmid, wmid0) << c.what;
    }
}

// Every routine of the program's gear reads the current record; without one
// the mistake is named, not a fault somewhere inside the solver.
TEST(GeometryGearDeathTest, NoCurrentRecordAsserts)
{
#ifdef NDEBUG
    GTEST_SKIP() << "assert() is compiled out of this build";
#endif
    start_default();
    double maxdie = 0;
    EXPECT_DEATH(
        {
            x = nullptr;
            calculate(0, 0, 0, &maxdie);
        },
        "allocated at start-up");
    EXPECT_DEATH(
        {
            x = nullptr;
            incline();
        },
        "allocated at start-up");
}

} // namespace
