// Valve events found on small hand-made revolutions, and the row drawn for them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "display/vglib.h"
#include "platform/graphics.h"
#include "tests/support/locos.h"
#include "tests/support/screen_counts.h"

namespace
{

constexpr double TOL = 1e-9; // length units and percent: hand-worked values are exact
constexpr double NONE = std::numeric_limits<double>::quiet_NaN(); // expected marker

// Exactly 361 samples each, so a read past index 360 is an overrun (ASan).
struct Sweep {
    std::vector<double> pis = std::vector<double>(361), val = std::vector<double>(361, 0.0);
};

// Piston position 3i - 100: a straight stroke from -100, easy to interpolate by hand.
Sweep linear_piston()
{
    Sweep s;
    for (int i = 0; i <= 360; ++i)
        s.pis[i] = 3.0 * i - 100;
    return s;
}

struct Case {
    const char* name;
    std::function<void(Sweep&)> fill;
    double os, lap;
    double lead[2], port[2], cut[2]; // NONE where a marker is expected
};

void expect_value(bool ok, double got, double want, const char* what, const char* name)
{
    if (std::isnan(want)) {
        EXPECT_FALSE(ok) << name << " " << what;
    } else {
        EXPECT_TRUE(ok) << name << " " << what;
        EXPECT_NEAR(got, want, TOL) << name << " " << what;
    }
}

TEST(DisplayEvents, TableOfRevolutions)
{
    const Case cases[] = {
        // |v[1]| <= |v[0]|: the peak is the dead centre, port = lead; the port
        // closes between 11 at p = -97 and 8 at p = -94: p = -96, 2 percent.
        {"peak at once",
         [](Sweep& s) { s.val[0] = 12, s.val[1] = 11, s.val[2] = 8; },
         100,
         10,
         {2, -10},
         {2, -10},
         {2, NONE}},
        // A sample equal to the lap ends the search; the position is that sample's.
        {"magnitude equal to lap",
         [](Sweep& s) { s.val[0] = 5, s.val[1] = 15, s.val[2] = 20, s.val[3] = 14, s.val[4] = 10; },
         100,
         10,
         {-5, -10},
         {10, -10},
         {6, NONE}},
        // Never uncovers: peak 6 at index 2, below the lap, so no cut-off (an
        // extrapolation through index 3 would put it at -3 % of the stroke).
        {"never opens",
         [](Sweep& s) { s.val[0] = 2, s.val[1] = 4, s.val[2] = 6, s.val[3] = 5; },
         100,
         10,
         {-8, -10},
         {-4, -10},
         {NONE, NONE}},
        // Still opening at index 360: no peak and no cut-off on the back stroke.
        {"peak search runs off the end",
         [](Sweep& s) {
             for (int i = 180; i <= 360; ++i)
                 s.val[i] = -(i - 170.0);
         },
         100,
         10,
         {-10, 0},
         {-10, NONE},
         {NONE, NONE}},
        // Without lap every sample stays above it: the cut-off search runs off the end.
        {"cut-off search runs off the end",
         [](Sweep& s) {
             for (int i = 0; i <= 360; ++i)
                 s.val[i] = 5;
         },
         100,
         0,
         {5, 5},
         {5, 5},
         {NONE, NONE}},
        // A valve at rest: both interpolations divide by zero.
        {"valve at rest", [](Sweep&) {}, 100, 10, {-10, -10}, {-10, -10}, {NONE, NONE}},
        // Zero half-stroke: the percentage divides by zero.
        {"zero stroke",
         [](Sweep& s) { s.val[0] = 12, s.val[1] = 11, s.val[2] = 8; },
         0,
         10,
         {2, -10},
         {2, -10},
         {NONE, NONE}},
        // A NaN sample is never shown as a number.
        {"NaN sample",
         [](Sweep& s) { s.val[0] = NONE; },
         100,
         10,
         {NONE, -10},
         {NONE, -10},
         {NONE, NONE}},
    };
    for (const Case& c : cases) {
        Sweep s = linear_piston();
        c.fill(s);
        valve_events ev = find_events(s.pis.data(), s.val.data(), 1.5, c.os, c.lap);
        for (int k = 0; k < 2; ++k) {
            expect_value(ev.lead_ok[k], ev.lead[k], c.lead[k], k ? "back lead" : "front lead",
                         c.name);
            expect_value(ev.port_ok[k], ev.port[k], c.port[k], k ? "back port" : "front port",
                         c.name);
            expect_value(ev.cut_ok[k], ev.cut[k], c.cut[k], k ? "back cut" : "front cut", c.name);
        }
        std::string row = events_row(ev);
        EXPECT_EQ(row.find("nan"), std::string::npos) << c.name;
        EXPECT_EQ(row.find("inf"), std::string::npos) << c.name;
        EXPECT_EQ(row.size(), 68u) << c.name << ": markers keep the columns";
    }
}

// Piston -90 .. +90 .. -90 over the revolution, cut-off at index 90 and 270,
// where the piston is at mid-stroke: 50.0 in both columns.
Sweep mid_stroke_cut()
{
    Sweep s;
    for (int i = 0; i <= 360; ++i)
        s.pis[i] = i <= 180 ? i - 90.0 : 270.0 - i;
    s.val[0] = 12, s.val[1] = 20, s.val[90] = 10;
    for (int i = 2; i < 90; ++i)
        s.val[i] = 15;
    s.val[180] = -12, s.val[181] = -20, s.val[270] = -10;
    for (int i = 182; i < 270; ++i)
        s.val[i] = -15;
    return s;
}

TEST(DisplayEvents, CutOffAtMidStrokeRow)
{
    Sweep s = mid_stroke_cut();
    valve_events ev = find_events(s.pis.data(), s.val.data(), 123.456, 90, 10);
    EXPECT_NEAR(ev.cut[0], 50.0, TOL);
    EXPECT_NEAR(ev.cut[1], 50.0, TOL);
    EXPECT_EQ(events_row(ev), "     "
                              "    2.000   10.000     50.0    2.000   10.000     50.0  123.456");
}

TEST(DisplayEvents, MarkersRightAlignedInTheirFields)
{
    Sweep s = linear_piston(); // valve at rest: both cut-offs unknown
    valve_events ev =
        find_events(s.pis.data(), s.val.data(), std::numeric_limits<double>::infinity(), 100, 10);
    EXPECT_EQ(events_row(ev), "     "
                              "  -10.000  -10.000        -  -10.000  -10.000        -        -");
    EXPECT_EQ(events_fields(ev), events_row(ev).substr(5));
}

// A value that rounds to nothing at its field's decimals shows as 0, never as
// "-0.000" or "-0.0".
TEST(DisplayEvents, NoNegativeZeroInTheRow)
{
    valve_events ev{};
    for (int k = 0; k < 2; ++k) {
        ev.lead[k] = -0.0004, ev.port[k] = -0.0, ev.cut[k] = -0.04;
        ev.lead_ok[k] = ev.port_ok[k] = ev.cut_ok[k] = true;
    }
    ev.maxdie = 0.0004, ev.maxdie_ok = true;
    EXPECT_EQ(events_row(ev), "     "
                              "    0.000    0.000      0.0    0.000    0.000      0.0    0.000");
    ev.lead[0] = -0.0005001; // rounds away from zero: the sign is the value's
    EXPECT_EQ(events_row(ev).substr(5, 9), "   -0.001");
}

TEST(DisplayEvents, HugeValueWidensTheRow)
{
    Sweep s = linear_piston();
    s.val[0] = 1e300;
    valve_events ev = find_events(s.pis.data(), s.val.data(), 1e300, 100, 10);
    std::string row = events_row(ev);
    const int wide = std::snprintf(nullptr, 0, "%.3f", 1e300); // 301 digits and ".000"
    EXPECT_EQ(wide, 305);
    // Front lead, front port and maxdie are wide; the four others keep 9 characters.
    EXPECT_EQ(row.size(), 5u + 3 * 305 + 4 * 9);
    EXPECT_EQ(row.substr(0, 6), "     1");
}

TEST(DisplaySummary, RowDrawnUnderItsAngle)
{
    headless_graphics();
    setcolor(BLUE);
    Sweep s = mid_stroke_cut();
    for (int run : {1, 5}) {
        summary(s.pis.data(), s.val.data(), 123.456, 90, 10, run);
        const std::string row =
            "         2.000   10.000     50.0    2.000   10.000     50.0  123.456";
        EXPECT_TRUE(text_at(50, 320 + 15 * run, row.c_str(), BLUE)) << run;
    }
    EXPECT_TRUE(text_at(50, 395, "         2.000", BLUE)) << "row 5 at y = 395";
}

} // namespace
