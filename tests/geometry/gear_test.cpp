// Return-crank setting and gear inclination on the default loco and variants.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "geometry/gear.h"
#include "geometry/numeric.h"
#include "platform/console.h"
#include "platform/headless.h"
#include "model/loco.h"

namespace
{

constexpr double ANGLE_TOL = 1e-12; // degrees; rounding of sums of a few doubles

locodata rec;

// Headless screen (graphics off) and the default loco as the current record.
void start_default()
{
    headless_start();
    x = &rec;
    defaults();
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

TEST(GeometryBackset, DefaultLocoLeadsByLittleOverNinety)
{
    start_default();
    backset();
    EXPECT_GT(b, -90);
    EXPECT_LT(b, -80);
    EXPECT_EQ(headless_console(), ""); // ro given: no question asked
    EXPECT_EQ(headless_keys_waiting(), 0);
    // zr is the distance from the mid-gear e to the middle position of r
    double ye_ = x->yg - x->eg * std::sqrt(1 - (x->ab / x->es) * (x->ab / x->es));
    double xe_ = x->db - x->pk - std::sqrt(x->eh * x->eh - (ye_ - x->ka) * (ye_ - x->ka));
    double xr2, yr2;
    tail_at(std::sqrt(x->ro * x->ro - x->ao * x->ao), &xr2, &yr2);
    EXPECT_NEAR(zr, dist(xe_, ye_, xr2, yr2), 1e-9);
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
    // rtbis stops within 0.001 of ro; the swing difference moves less than ro does
    EXPECT_NEAR(front, back, 0.001);

    EXPECT_NE(con.find("to equalise total swing of expansion link     1\n"), std::string::npos);
    EXPECT_NE(con.find("to equalise swing at half stroke              2\n"), std::string::npos);
    EXPECT_NE(con.find("any key to proceed"), std::string::npos);
    std::size_t at = con.find("front swing=");
    ASSERT_NE(at, std::string::npos);
    double fs = 0, bs = 0;
    ASSERT_EQ(std::sscanf(con.c_str() + at, "front swing=%lf     backswing=%lf", &fs, &bs), 2);
    EXPECT_EQ(fs, bs); // equal to the printed precision
    EXPECT_GT(fs, 1);
    char line[81];
    std::snprintf(line, sizeof line, "front swing=%8.1f     backswing=%8.1f\n", fs, bs);
    EXPECT_NE(con.find(line), std::string::npos) << con; // field widths and spacing
}

TEST(GeometryBackset, CriterionTwoEqualisesHalfStrokeSwing)
{
    computed_ro_console('2');
    double ro = x->ro;
    ASSERT_GT(ro, x->ao);
    double ar = std::sqrt(ro * ro - x->ao * x->ao);
    double xr2, yr2;
    tail_at(ar, &xr2, &yr2);
    // half-stroke crank angles and the return crank square to a-r2, mirrored
    double ohm = std::atan(2 * std::sqrt(x->db * x->db - x->ab * x->ab / 4) / x->ab);
    double alpha = std::atan(yr2 / (x->db - xr2));
    double d[2];
    for (int k = 0; k < 2; k++) {
        double phi = (k == 0 ? ohm : -ohm) - x->piston * pi / 2 - alpha;
        double xo_ = x->db - x->ao * std::cos(phi), yo_ = x->ao * std::sin(phi);
        double xr_, yr_;
        seeker(1, x->db - x->pk, x->ka, x->pr, xo_, yo_, ro, &xr_, &yr_);
        d[k] = dist(xr_, yr_, xr2, yr2);
    }
    EXPECT_GT(d[0], 5);
    EXPECT_NEAR(d[0], d[1], 0.001);
    EXPECT_NEAR(errn(ro), 0, 0.001);
    EXPECT_GT(std::fabs(errt(ro)), 0.01); // the two criteria differ
}

TEST(GeometryIncline, DefaultLocoIsNearlyLevel)
{
    start_default();
    backset();
    incline();
    double drop = x->eg * std::sqrt(1 - (x->ab / x->es) * (x->ab / x->es));
    EXPECT_NEAR(ye, x->yg - drop, 1e-12);
    EXPECT_LT(ye, x->ka);
    EXPECT_GT(ye, x->ka - 1);
    EXPECT_LT(incl, 0);
    EXPECT_GT(incl, -0.1);
    EXPECT_NEAR(dist(xe, ye, x->db - x->pk, x->ka), x->eh, 1e-9);
    EXPECT_TRUE(std::isfinite(wmid));
    // the lifting arm end, from wmid, is tm from m on the radius rod
    double rad = incl * pi / 180;
    double xm_ = x->db - x->pk - std::cos(rad) * (x->eh - x->em);
    double w = wmid * pi / 180;
    double xt_ = x->db - x->qf - x->qt * std::cos(w);
    double yt_ = x->fa - x->qt * std::sin(w);
    EXPECT_NEAR(dist(xt_, yt_, xm_, ym), x->tm, 1e-6);
}

TEST(GeometryIncline, PistonValvesMirrorEAboutValveLine)
{
    start_default();
    incline();
    double slide = ye - x->yg;
    x->piston = 1;
    incline();
    EXPECT_NEAR(ye - x->yg, -slide, 1e-12);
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

} // namespace
