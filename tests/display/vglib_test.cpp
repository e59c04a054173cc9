// Oval diagram frame, headings and curve placement on the 640 x 480 screen.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/angles.h"
#include "display/vglib.h"
#include "platform/graphics.h"
#include "tests/support/locos.h"
#include "tests/support/screen_counts.h"

namespace
{

const char* const HEAD1 = "slide    front    front    front     back     back     back     max";
const char* const HEAD2 = "angle     lead     port      cut     lead     port      cut   diedisp";

// Frame corners at 640 x 480: 0.1 and 0.9 of 639, 0.1 and 0.5 of 479, truncated.
constexpr int LEFT = 63, RIGHT = 575, TOP = 47, BOTTOM = 239, MEAN = 143;

// A dashed line still sets at least this share of its pixels.
constexpr double DASH_SHARE = 0.3;

TEST(DisplayGrid, ElevenVerticalLinesAtTruncatedTenths)
{
    headless_graphics();
    grid(27, 60);
    const int cols[] = {63, 114, 165, 216, 267, 318, 369, 420, 471, 522, 573};
    for (int c : cols)
        EXPECT_GE(column_count(c, TOP, BOTTOM, RED), DASH_SHARE * (BOTTOM - TOP)) << c;
    // Between the vertical lines, only the horizontal lines are red.
    for (int c = LEFT; c <= RIGHT; ++c) {
        bool is_line = false;
        for (int l : cols)
            is_line = is_line || l == c;
        if (!is_line) {
            EXPECT_EQ(column_count(c, TOP + 1, 112, RED), 0) << c;
            EXPECT_EQ(column_count(c, 174, BOTTOM - 1, RED), 0) << c;
        }
    }
    EXPECT_EQ(column_count(RIGHT, TOP + 1, 112, RED), 0) << "no line at the frame's right end";
}

TEST(DisplayGrid, FiveHorizontalLinesAtLapAndPortEdges)
{
    headless_graphics();
    grid(27, 60);
    // 479 * (0.3 -+ 0.2 * 27 / 87): 113.97 and 173.43.
    const int rows[] = {TOP, 113, MEAN, 173, BOTTOM};
    for (int r : rows) {
        EXPECT_GE(row_count(r, LEFT, RIGHT, RED), DASH_SHARE * (RIGHT - LEFT)) << r;
        EXPECT_EQ(row_count(r, 0, LEFT - 1, RED), 0) << r;
        EXPECT_EQ(row_count(r, RIGHT + 1, 639, RED), 0) << r;
    }
    for (int r : {112, 114, 142, 144, 172, 174})
        EXPECT_LT(row_count(r, LEFT, RIGHT, RED), 20) << "only vertical lines cross row " << r;
}

TEST(DisplayGrid, HeadingsInBlueAndStateLeftBehind)
{
    headless_graphics();
    grid(27, 60);
    EXPECT_TRUE(text_at(50, 300, HEAD1, BLUE));
    EXPECT_TRUE(text_at(50, 315, HEAD2, BLUE));
    EXPECT_EQ(getcolor(), BLUE);
    EXPECT_EQ(getbkcolor(), LIGHTGRAY);
}

TEST(DisplayGrid, DegenerateLapAndPortWidth)
{
    struct Case {
        double lap, pw;
        int lap_rows[2]; // rows where the two lap lines must fall
    };
    const Case cases[] = {
        {0, 60, {MEAN, MEAN}},  // no lap: lap lines on the mean line
        {27, 0, {TOP, BOTTOM}}, // no port: lap lines on the frame edges
        {0, 0, {MEAN, MEAN}},   // neither: no division, lap lines on the mean line
    };
    for (const Case& c : cases) {
        headless_graphics();
        grid(c.lap, c.pw);
        for (int r : c.lap_rows)
            EXPECT_GE(row_count(r, LEFT, RIGHT, RED), DASH_SHARE * (RIGHT - LEFT)) << c.lap;
        // With the lap lines moved, row 113 is crossed only by the eleven verticals.
        EXPECT_LE(row_count(113, LEFT, RIGHT, RED), 11) << c.lap << " " << c.pw;
    }
}

// An ellipse over the whole stroke, valve displacement +-lap at the quarter points.
struct Curve {
    std::vector<double> pis = std::vector<double>(361), val = std::vector<double>(361);
    Curve(double ab, double amp)
    {
        for (int i = 0; i <= 360; ++i) {
            pis[i] = -ab * std::cos(radians(i));
            val[i] = amp * std::sin(radians(i));
        }
        pis[0] = -ab;
        pis[180] = ab;
        val[0] = val[180] = 0;
    }
};

TEST(DisplayPlot, DeadCentresOnFrameEdges)
{
    headless_graphics();
    Curve c(320, 27);
    plot(c.pis.data(), c.val.data(), 320, 27, 60);
    EXPECT_EQ(screen_pixel(LEFT, MEAN), BLUE);
    EXPECT_EQ(screen_pixel(RIGHT, MEAN), BLUE);
    EXPECT_EQ(screen_pixel(LEFT - 1, MEAN), 0);
    EXPECT_EQ(screen_pixel(RIGHT + 1, MEAN), 0);
    // At crank 90 the piston is at 0 (column 319) and the valve at +lap (row 113).
    EXPECT_EQ(screen_pixel(319, 113), BLUE);
    EXPECT_EQ(column_count(319, 0, 479, BLUE), 2) << "the curve crosses mid-stroke twice";
}

TEST(DisplayPlot, ZeroCrankRadiusAndZeroSpanStayOnScreen)
{
    headless_graphics();
    Curve c(320, 27);
    plot(c.pis.data(), c.val.data(), 0, 27, 60);
    // Every point at the mid-stroke column 0.5 * 639.
    EXPECT_GT(column_count(319, 0, 479, BLUE), 0);
    int elsewhere = 0;
    for (int col = 0; col < 640; ++col)
        elsewhere += col == 319 ? 0 : column_count(col, 0, 479, BLUE);
    EXPECT_EQ(elsewhere, 0);

    headless_graphics();
    plot(c.pis.data(), c.val.data(), 320, 0, 0);
    // Every point on the mean line.
    EXPECT_EQ(row_count(MEAN, LEFT, RIGHT, BLUE), RIGHT - LEFT + 1);
    EXPECT_EQ(row_count(MEAN - 1, 0, 639, BLUE) + row_count(MEAN + 1, 0, 639, BLUE), 0);
}

TEST(DisplayScale, FractionsOfTheScreen)
{
    headless_graphics();
    EXPECT_DOUBLE_EQ(xscale(0, 320), 639 * 0.5);
    EXPECT_DOUBLE_EQ(xscale(320, 320), 639 * 0.9);
    EXPECT_DOUBLE_EQ(yscale(0, 27, 60), 479 * 0.3);
    EXPECT_DOUBLE_EQ(yscale(87, 27, 60), 479 * 0.1);
    EXPECT_TRUE(std::isfinite(xscale(5, 0)));
    EXPECT_TRUE(std::isfinite(yscale(5, 30, -30)));
}

} // namespace
