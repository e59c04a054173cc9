// One frame of the moving picture with the default loco: what it draws and
// that it takes everything but the port face away again.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "display/movie.h"
#include "geometry/gear.h"
#include "geometry/revolution.h"
#include "model/crank.h"
#include "model/loco.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "tests/support/locos.h"
#include "tests/support/screen_counts.h"

namespace
{

// The erase paints colour 7 over what the frame drew, while a cleared screen
// holds index 0: after a frame, index 7 marks exactly the pixels it touched.
constexpr int TOUCHED = LIGHTGRAY;

struct Frame {
    std::vector<double> v = std::vector<double>(361, 0.0); // valve displacement per index
    double xg = 0;
};

// Solver positions for the frame at `crank` (lift-arm angle 0), on a cleared screen.
Frame prepare(int crank)
{
    headless_graphics();
    use_default_loco();
    backset();
    incline();
    double maxdie = 0;
    mean_valve_position(&maxdie);
    Frame f;
    calculate(1, 0.0, 0, &maxdie);
    f.xg = calculate(1, 0.0, crank, &maxdie);
    setcolor(BLUE);
    setbkcolor(LIGHTGRAY);
    return f;
}

// True for the pixels of the port face: seat on row 403, port walls to row 420.
bool on_port_face(int px_, int py, bool piston)
{
    const int l = piston ? 80 : 140, r = piston ? 560 : 500;
    const int walls[4] = {l + 90, l + 120, r - 120, r - 90};
    if (py == 403)
        return px_ >= l && px_ <= r && !(px_ > walls[0] && px_ < walls[1]) &&
               !(px_ > walls[2] && px_ < walls[3]);
    if (py > 403 && py <= 420)
        return px_ == walls[0] || px_ == walls[1] || px_ == walls[2] || px_ == walls[3];
    return false;
}

TEST(DisplayMovie, SlideValveAtMidPositionAndPortFaceLeft)
{
    Frame f = prepare(0);
    movie(1, f.v.data(), f.xg, 0);
    // 320 - (3 * 60 + 27) * 0.5 = 216.5: the block's left edge at 216, rows 350..400.
    EXPECT_EQ(column_count(216, 350, 400, TOUCHED), 51);
    EXPECT_EQ(column_count(215, 300, 479, TOUCHED), 0);
    // 216 + 207 = 423 is the right edge; the cavity runs from 260 to 380, rows 380..400.
    EXPECT_EQ(column_count(423, 350, 400, TOUCHED), 51);
    EXPECT_EQ(column_count(424, 300, 479, TOUCHED), 0);
    EXPECT_EQ(row_count(380, 260, 380, TOUCHED), 121);
    EXPECT_EQ(screen_pixel(300, 399), 0) << "inside the cavity";
    // The erase redraws the valve last: its path ends at 217, one right of its start.
    EXPECT_EQ(getx(), 217);
    EXPECT_EQ(gety(), 400);
    EXPECT_EQ(getcolor(), BLUE);

    int port = 0;
    for (int yy = 0; yy < 480; ++yy)
        for (int xx = 0; xx < 640; ++xx) {
            const int c = screen_pixel(xx, yy);
            if (c != 0 && c != TOUCHED) {
                EXPECT_TRUE(on_port_face(xx, yy, false)) << xx << "," << yy;
                EXPECT_EQ(c, BLUE);
                ++port;
            }
        }
    // Seat 361 pixels less two openings of 29, walls 4 x 17.
    EXPECT_EQ(port, 361 - 2 * 29 + 4 * 17);
    // The gear panel was drawn: the line of stroke and the axle at row 200.
    EXPECT_GT(row_count(200, 20, 620, TOUCHED), 500);
}

TEST(DisplayMovie, PistonValveHeadsOverTheirPorts)
{
    Frame f = prepare(0);
    x->piston = 1;
    movie(1, f.v.data(), f.xg, 0);
    // Heads (60 + 27) * 0.5 wide, truncated to 43: columns 170..213 and 426..469, rows 340..400.
    for (int c : {170, 213, 426, 469})
        EXPECT_GE(column_count(c, 340, 400, TOUCHED), 20) << c;
    EXPECT_EQ(column_count(169, 300, 479, TOUCHED), 0);
    EXPECT_EQ(column_count(470, 300, 479, TOUCHED), 0);
    EXPECT_EQ(row_count(340, 170, 213, TOUCHED), 44);
    EXPECT_EQ(row_count(340, 214, 425, TOUCHED), 0);
    EXPECT_EQ(row_count(360, 213, 426, TOUCHED), 214) << "spindle top";
    EXPECT_EQ(getx(), 426);
    for (int yy = 403; yy <= 420; ++yy)
        for (int xx = 0; xx < 640; ++xx)
            EXPECT_EQ(screen_pixel(xx, yy) == BLUE, on_port_face(xx, yy, true)) << xx << "," << yy;
}

TEST(DisplayMovie, NegativeCrankReadsAbsoluteIndex)
{
    Frame f = prepare(0);
    movie(1, f.v.data(), f.xg, 0); // set-up
    double maxdie = 0;
    const double xg = calculate(1, 0.0, -2, &maxdie);
    f.v[2] = 20;
    cleardevice();
    movie(1, f.v.data(), xg, -2);
    // 320 - (20 + 207) * 0.5 = 206.5: start 206, end 206 + 207 - 43 - 120 - 43 = 207.
    EXPECT_EQ(column_count(206, 350, 400, TOUCHED), 51);
    EXPECT_EQ(column_count(205, 300, 479, TOUCHED), 0);
    EXPECT_EQ(getx(), 207);
}

TEST(DisplayMovie, SetUpOnlyOnTheFirstCallOfRunOne)
{
    Frame f = prepare(0);
    movie(1, f.v.data(), f.xg, 0);
    // A later run at crank 0 keeps run 1's scale2 even though the port width changed.
    x->pw = 120;
    cleardevice();
    movie(2, f.v.data(), f.xg, 0);
    // With the old scale 0.5 the block starts at 320 - (360 + 27) * 0.5 = 126.5.
    EXPECT_EQ(column_count(126, 350, 400, TOUCHED), 51);
}

TEST(DisplayMovie, LocoWithoutRealSetUpStillAnimates)
{
    Frame f = prepare(0);
    // No port width: no valve scale. Lap too small for the slot's half-angle.
    x->pw = 0;
    x->lap = 1;
    movie(1, f.v.data(), f.xg, 0);
    int valve = 0;
    for (int yy = 330; yy <= 402; ++yy)
        valve += row_count(yy, 0, 639, TOUCHED);
    EXPECT_EQ(valve, 0) << "no valve drawn without a scale";
    EXPECT_GT(row_count(200, 20, 620, TOUCHED), 500) << "the gear is still drawn";
    EXPECT_EQ(getcolor(), BLUE);
}

} // namespace
