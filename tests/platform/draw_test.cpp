// Lines, viewport, clearing, circles, arcs, fills and the palette on the
// headless screen, checked pixel by pixel against hand-worked positions.
#include "screen_fixture.h"

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

namespace
{

using PlatformLine = RasterScreen;
using PlatformViewport = RasterScreen;
using PlatformCircle = RasterScreen;
using PlatformFill = RasterScreen;
using PlatformPalette = RasterScreen;
using PlatformHuge = RasterScreen;

struct octant_case {
    int dx, dy; // end relative to the start (200, 200)
};

// One line per octant; each midpoint falls on a whole pixel (dx/2, dy/2).
const octant_case OCTANTS[] = {
    {10, 4}, {4, 10}, {-4, 10}, {-10, 4}, {-10, -4}, {-4, -10}, {4, -10}, {10, -4},
    {12, 0}, {0, 12}, {-12, 0}, {0, -12}, {6, 6},    {-6, 6},   {-6, -6}, {6, -6},
};

// A line covers max(|dx|, |dy|) + 1 pixels, one for each step along its longer axis. For example,
// (10, 4) gives 11 pixels.
TEST_F(PlatformLine, EveryOctantDrawsBothEndsTheMiddleAndOnePixelPerStep)
{
    for (const octant_case& t : OCTANTS) {
        SCOPED_TRACE(testing::Message() << "to (" << t.dx << ", " << t.dy << ")");
        cleardevice();
        setcolor(BLUE);
        line(200, 200, 200 + t.dx, 200 + t.dy);
        EXPECT_EQ(screen_pixel(200, 200), BLUE);
        EXPECT_EQ(screen_pixel(200 + t.dx, 200 + t.dy), BLUE);
        EXPECT_EQ(screen_pixel(200 + t.dx / 2, 200 + t.dy / 2), BLUE);
        const int steps = std::max(std::abs(t.dx), std::abs(t.dy));
        // count_drawn falls back to 0 only if the reversed black line covers exactly the pixels of
        // the blue one.
        EXPECT_EQ(count_drawn(), steps + 1);
        // Drawn again backwards in colour 0 it is gone: both directions
        // cover the same pixels.
        setcolor(BLACK);
        line(200 + t.dx, 200 + t.dy, 200, 200);
        EXPECT_EQ(count_drawn(), 0);
    }
}

// line leaves the current position at (5, 6). lineto then draws from (5, 6) to (15, 6), which
// passes through (10, 6). linerel(0, 10) draws down to (15, 16), which includes (15, 12).
TEST_F(PlatformLine, LineKeepsTheCpLinetoAndLinerelMoveIt)
{
    moveto(5, 6);
    line(10, 10, 20, 20);
    EXPECT_EQ(getx(), 5);
    EXPECT_EQ(gety(), 6);
    lineto(15, 6);
    EXPECT_EQ(getx(), 15);
    EXPECT_EQ(screen_pixel(10, 6), WHITE);
    linerel(0, 10);
    EXPECT_EQ(getx(), 15);
    EXPECT_EQ(gety(), 16);
    EXPECT_EQ(screen_pixel(15, 12), WHITE);
    moverel(-15, -16);
    EXPECT_EQ(getx(), 0);
    EXPECT_EQ(gety(), 0);
    EXPECT_EQ(screen_pixel(0, 0), BLACK); // moving draws nothing
}

// Style 3 draws dashes. Over 160 pixels, the test expects more than half but not all of them lit,
// with at least one gap of 2 or more. Style 0 then lights all 160 pixels of its row.
TEST_F(PlatformLine, DashedLineHasGapsAndSolidHasNone)
{
    const int len = 160;
    setlinestyle(3, 1, 1);
    line(0, 10, len - 1, 10);
    int on = 0, longest_gap = 0, gap = 0;
    for (int x = 0; x < len; ++x) {
        if (screen_pixel(x, 10) != 0) {
            ++on;
            gap = 0;
        } else {
            longest_gap = std::max(longest_gap, ++gap);
        }
    }
    EXPECT_EQ(screen_pixel(0, 10), WHITE); // a dash starts at the first end
    EXPECT_GT(on, len / 2);
    EXPECT_LT(on, len);
    EXPECT_GE(longest_gap, 2);
    setlinestyle(0, 1, 1);
    line(0, 20, len - 1, 20);
    EXPECT_EQ(count_pixels([](int, int y, int c) { return y == 20 && c != 0; }), len);
}

// Step k from the start of the first line must match step k from the start of the reversed line.
// This holds only if the dash pattern is counted from each line's first end.
TEST_F(PlatformLine, DashPatternRunsFromTheFirstEndWhicheverWayTheLineGoes)
{
    setlinestyle(3, 1, 1);
    line(0, 10, 99, 10); // pattern starts at x = 0
    line(99, 20, 0, 20); // pattern starts at x = 99
    for (int k = 0; k < 100; ++k)
        EXPECT_EQ(screen_pixel(k, 10), screen_pixel(99 - k, 20)) << "step " << k;
}

// The viewport spans absolute (100, 100) to (199, 149) with clipping on. The diagonal puts
// relative (10, 10) at absolute (110, 110), and absolute (149, 149) is its last visible point, on
// the viewport's bottom row.
TEST_F(PlatformViewport, CoordinatesAreRelativeAndOutputIsClipped)
{
    setviewport(100, 100, 199, 149, 1);
    putpixel(0, 0, RED);
    EXPECT_EQ(screen_pixel(100, 100), RED);
    EXPECT_EQ(getpixel(0, 0), RED);
    line(-50, -50, 300, 300);
    circle(50, 25, 80);
    outtextxy(90, 20, "clipped text");
    EXPECT_EQ(screen_pixel(110, 110), WHITE); // relative (10, 10) on the diagonal
    EXPECT_EQ(screen_pixel(149, 149), WHITE);
    EXPECT_EQ(count_pixels([](int x, int y, int c) {
                  return c != 0 && (x < 100 || x > 199 || y < 100 || y > 149);
              }),
              0);
}

// With clipping off, relative x = 200 lands at absolute 300, outside the viewport. A line towards
// relative -200 stops only at the screen's left edge.
TEST_F(PlatformViewport, WithoutClippingOnlyTheScreenLimitsOutput)
{
    setviewport(100, 100, 199, 149, 0);
    line(0, 0, 200, 0);
    EXPECT_EQ(screen_pixel(300, 100), WHITE);
    line(0, 0, -200, 0); // runs off the left edge of the screen
    EXPECT_EQ(screen_pixel(0, 100), WHITE);
}

// The viewport covers columns 10..29 and rows 20..39, 20 × 20 = 400 pixels. Only these are
// cleared, and the current position goes back to relative (0, 0).
TEST_F(PlatformViewport, ClearViewportClearsOnlyItAndResetsTheCp)
{
    setfillstyle(1, MAGENTA);
    bar(0, 0, SCREEN_W - 1, SCREEN_H - 1);
    setviewport(10, 20, 29, 39, 1);
    moveto(5, 5);
    clearviewport();
    EXPECT_EQ(getx(), 0);
    EXPECT_EQ(gety(), 0);
    EXPECT_EQ(count_pixels([](int, int, int c) { return c == 0; }), 20 * 20);
    EXPECT_EQ(screen_pixel(10, 20), 0);
    EXPECT_EQ(screen_pixel(29, 39), 0);
    EXPECT_EQ(screen_pixel(9, 20), MAGENTA);
    EXPECT_EQ(screen_pixel(30, 39), MAGENTA);
    cleardevice();
    EXPECT_EQ(count_drawn(), 0);
}

// graphdefaults also restores the full-screen viewport and the solid line style. That is why a
// line across row 0 lights all 640 columns.
TEST_F(PlatformViewport, GraphdefaultsRestoresTheWholeScreenAndSolidWhite)
{
    setviewport(10, 20, 29, 39, 1);
    setcolor(RED);
    setlinestyle(3, 1, 1);
    graphdefaults();
    EXPECT_EQ(getcolor(), WHITE);
    EXPECT_EQ(getbkcolor(), BLACK);
    line(0, 0, 639, 0);
    EXPECT_EQ(count_drawn(), 640);
    EXPECT_EQ(getmaxx(), 639);
    EXPECT_EQ(getmaxy(), 479);
}

TEST_F(PlatformCircle, CircleHasItsFourExtremesAndStaysOnTheRadius)
{
    const int r = 50;
    circle(320, 240, r);
    EXPECT_EQ(screen_pixel(320 + r, 240), WHITE);
    EXPECT_EQ(screen_pixel(320 - r, 240), WHITE);
    EXPECT_EQ(screen_pixel(320, 240 - r), WHITE);
    EXPECT_EQ(screen_pixel(320, 240 + r), WHITE);
    EXPECT_EQ(screen_pixel(320, 240), 0);
    // Every pixel within one pixel of the true circle.
    EXPECT_EQ(count_pixels([&](int x, int y, int c) {
                  const double d = std::hypot(x - 320.0, y - 240.0);
                  return c != 0 && std::abs(d - r) > 1.0;
              }),
              0);
    // An unbroken outline crosses every row from top to bottom.
    for (int y = 240 - r; y <= 240 + r; ++y)
        EXPECT_GT(count_pixels([&](int, int yy, int c) { return yy == y && c != 0; }), 0);
}

struct arc_case {
    int a0, a1;
    bool right, top, left, bottom; // which extreme points are on the arc
};

// y grows downwards on screen, so 90 degrees is straight up.
const arc_case ARCS[] = {
    {0, 90, true, true, false, false},    {90, 180, false, true, true, false},
    {180, 270, false, false, true, true}, {-30, 30, true, false, false, false},
    {90, 0, true, true, true, true}, // ends before start: 90 .. 360
    {0, 360, true, true, true, true},
};

// Angles are in degrees, counted counter-clockwise from the right. {90, 0} runs on through 360,
// which lies on the right extreme, so all four extremes are drawn. {-30, 30} touches only the
// right extreme.
TEST_F(PlatformCircle, ArcRunsCounterClockwiseFromStartToEnd)
{
    const int r = 40, cx = 320, cy = 240;
    for (const arc_case& t : ARCS) {
        SCOPED_TRACE(testing::Message() << "arc " << t.a0 << " .. " << t.a1);
        cleardevice();
        arc(cx, cy, t.a0, t.a1, r);
        EXPECT_EQ(screen_pixel(cx + r, cy) != 0, t.right);
        EXPECT_EQ(screen_pixel(cx, cy - r) != 0, t.top);
        EXPECT_EQ(screen_pixel(cx - r, cy) != 0, t.left);
        EXPECT_EQ(screen_pixel(cx, cy + r) != 0, t.bottom);
    }
}

// The expected point sits at offset d = lround(40 / √2) = lround(28.28) = 28, near (348, 212), and
// the test allows one pixel of slack either way.
TEST_F(PlatformCircle, QuarterArcCoversTheUpperRightQuadrantOnly)
{
    const int r = 40, cx = 320, cy = 240;
    arc(cx, cy, 0, 90, r);
    EXPECT_EQ(count_pixels([&](int x, int y, int c) { return c != 0 && (x < cx || y > cy); }), 0);
    // A 45-degree point of the circle is on it.
    const int d = static_cast<int>(std::lround(r / std::sqrt(2.0)));
    EXPECT_GT(count_pixels([&](int x, int y, int c) {
                  return c != 0 && std::abs(x - (cx + d)) <= 1 && std::abs(y - (cy - d)) <= 1;
              }),
              0);
}

// The left edge runs from (100, 100) to (150, 180). At y = 150 it is at x = 100 + 50 × 50 / 80 ≈
// 131, so (101, 150) lies outside the triangle. The outline is drawn in the current colour and the
// inside in the fill colour.
TEST_F(PlatformFill, FillpolyFillsInsideOutlinesTheEdgeAndLeavesOutside)
{
    setcolor(BLUE);
    setfillstyle(1, GREEN);
    const int tri[] = {100, 100, 200, 100, 150, 180};
    fillpoly(3, tri);
    EXPECT_EQ(screen_pixel(150, 130), GREEN);
    EXPECT_EQ(screen_pixel(100, 100), BLUE);
    EXPECT_EQ(screen_pixel(150, 180), BLUE);
    EXPECT_EQ(screen_pixel(150, 100), BLUE); // top edge
    EXPECT_EQ(screen_pixel(101, 150), 0);    // left of the left edge
    EXPECT_EQ(screen_pixel(150, 181), 0);
    EXPECT_EQ(count_pixels([](int x, int y, int c) {
                  return c != 0 && (x < 100 || x > 200 || y < 100 || y > 180);
              }),
              0);
}

// (150, 120) lies in the notch above the notch floor at y = 150. (150, 175) lies in the solid
// bottom below that floor.
TEST_F(PlatformFill, FillpolyHandlesAConcaveShape)
{
    setcolor(BLUE);
    setfillstyle(1, GREEN);
    // A "U": the notch between x 120 and 180 above y 150 stays empty.
    const int u[] = {100, 100, 120, 100, 120, 150, 180, 150,
                     180, 100, 200, 100, 200, 200, 100, 200};
    fillpoly(8, u);
    EXPECT_EQ(screen_pixel(110, 120), GREEN);
    EXPECT_EQ(screen_pixel(190, 120), GREEN);
    EXPECT_EQ(screen_pixel(150, 175), GREEN);
    EXPECT_EQ(screen_pixel(150, 120), 0);
}

// Columns 10..20 and rows 10..15 give 11 × 6 = 66 cyan pixels. count_drawn matching that number
// shows that bar draws no red outline. The rectangle outline has two rows of 11 pixels plus two
// sides of 4 pixels each between them, 30 in all.
TEST_F(PlatformFill, BarFillsWithoutOutlineAndRectangleOutlinesOnly)
{
    setcolor(RED);
    setfillstyle(1, CYAN);
    bar(20, 15, 10, 10); // corners in either order
    EXPECT_EQ(count_pixels([](int x, int y, int c) {
                  return c == CYAN && x >= 10 && x <= 20 && y >= 10 && y <= 15;
              }),
              11 * 6);
    EXPECT_EQ(count_drawn(), 11 * 6);
    cleardevice();
    rectangle(10, 10, 20, 15);
    EXPECT_EQ(screen_pixel(10, 10), RED);
    EXPECT_EQ(screen_pixel(20, 15), RED);
    EXPECT_EQ(screen_pixel(15, 10), RED);
    EXPECT_EQ(screen_pixel(15, 12), 0);
    EXPECT_EQ(count_drawn(), 2 * 11 + 2 * 4);
}

// The centre is (100, 100) with radius 20. The arc ends are (120, 100) and (100, 80), and (110,
// 100) and (100, 90) lie on the two radii.
TEST_F(PlatformFill, PiesliceFillsItsSectorOnlyAndOutlinesIt)
{
    setcolor(BLUE);
    setfillstyle(1, YELLOW);
    pieslice(100, 100, 0, 90, 20);
    EXPECT_EQ(screen_pixel(108, 92), YELLOW); // inside the upper-right quarter
    EXPECT_EQ(screen_pixel(92, 108), 0);      // the opposite quarter
    EXPECT_EQ(screen_pixel(92, 92), 0);
    EXPECT_EQ(screen_pixel(120, 100), BLUE); // arc ends and radii
    EXPECT_EQ(screen_pixel(100, 80), BLUE);
    EXPECT_EQ(screen_pixel(110, 100), BLUE);
    EXPECT_EQ(screen_pixel(100, 90), BLUE);
}

// The framebuffer stores palette indices, and framebuffer_to_argb maps them through the palette
// with alpha FF. setbkcolor rewrites only the palette entry for index 0. Pixels already drawn in
// index 0 therefore change colour in the ARGB output while their stored index stays 0. argb[1] is
// the red pixel at (1, 0).
TEST_F(PlatformPalette, BackgroundColourShowsAtIndexZeroForPixelsAlreadyDrawn)
{
    putpixel(1, 0, RED);
    std::vector<std::uint32_t> argb(SCREEN_W * SCREEN_H);
    framebuffer_to_argb(argb.data());
    EXPECT_EQ(argb[0], 0xFF000000u);
    setbkcolor(LIGHTGRAY);
    EXPECT_EQ(getbkcolor(), LIGHTGRAY);
    EXPECT_EQ(palette_rgb(0), 0xAAAAAAu);
    EXPECT_EQ(palette_rgb(RED), 0xAA0000u);
    EXPECT_EQ(screen_pixel(0, 0), 0); // the index stays
    framebuffer_to_argb(argb.data());
    EXPECT_EQ(argb[0], 0xFFAAAAAAu);
    EXPECT_EQ(argb[1], 0xFFAA0000u);
    EXPECT_EQ(palette_rgb(WHITE), 0xFFFFFFu);
    EXPECT_EQ(palette_rgb(LIGHTBLUE), 0x5555FFu);
}

struct px_case {
    double v;
    int want;
};

// px truncates toward zero and maps NaN to 0. Infinite or huge values saturate to a magnitude
// between 1000000 and INT_MAX / 2, so adding two results cannot overflow an int.
TEST(PlatformPx, TruncatesTowardZeroAndSaturates)
{
    const double inf = std::numeric_limits<double>::infinity();
    const px_case cases[] = {
        {3.9, 3},  {-3.9, -3},    {0.0, 0},
        {-0.5, 0}, {639.99, 639}, {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const px_case& t : cases)
        EXPECT_EQ(px(t.v), t.want) << t.v;
    // Far off screen either way, and room left to add two of them.
    for (double v : {1e300, inf, 3e9}) {
        EXPECT_GE(px(v), 1000000) << v;
        EXPECT_LE(px(v), INT_MAX / 2) << v;
        EXPECT_LE(px(-v), -1000000) << v;
        EXPECT_GE(px(-v), INT_MIN / 2) << v;
    }
}

// The extreme diagonal crosses the screen from (0, 0) to (479, 479), 480 pixels, one for each row.
// The reversed horizontal line at y = 7 covers all 640 columns. px(NaN) is 0, so the last line
// runs from (0, 0) to (100, 0).
TEST_F(PlatformHuge, LinesWithExtremeEndsDrawTheirVisiblePart)
{
    line(INT_MIN, INT_MIN, INT_MAX, INT_MAX); // slope exactly 1 through the origin
    EXPECT_EQ(screen_pixel(0, 0), WHITE);
    EXPECT_EQ(screen_pixel(300, 300), WHITE);
    EXPECT_EQ(screen_pixel(479, 479), WHITE);
    EXPECT_EQ(count_drawn(), 480);
    cleardevice();
    line(INT_MAX, 7, INT_MIN, 7);
    EXPECT_EQ(count_drawn(), 640);
    EXPECT_EQ(count_pixels([](int, int y, int c) { return c != 0 && y == 7; }), 640);
    cleardevice();
    line(px(1e300), px(-1e300), px(-1e300), px(1e300)); // saturated ends
    line(INT_MIN, 5, INT_MIN, 400);                     // wholly off screen
    line(px(std::nan("")), 0, 100, 0);
    EXPECT_EQ(screen_pixel(0, 0), WHITE);
    EXPECT_EQ(screen_pixel(100, 0), WHITE);
}

// The circle's top point is at (320, 240). Even 320 pixels to either side, the curve drops only
// about 320² / (2 × 10⁹) ≈ 0.00005 pixel, so nothing should appear below row 241. The far triangle
// lies above the line y = x, which contains (600, 10).
TEST_F(PlatformHuge, HugeCirclesAndArcsDrawOnlyWhatShows)
{
    // Radius a billion, touching row 240 at x = 320 from below.
    const int r = 1000000000;
    circle(320, 240 + r, r);
    EXPECT_EQ(screen_pixel(320, 240), WHITE);
    EXPECT_EQ(screen_pixel(320, 239), 0);
    EXPECT_EQ(count_pixels([](int, int y, int c) { return c != 0 && y > 241; }), 0);
    circle(INT_MAX, INT_MAX, INT_MAX);
    circle(INT_MIN, INT_MIN, INT_MAX);
    arc(INT_MAX, 0, -INT_MAX, INT_MAX, INT_MAX);
    pieslice(INT_MIN, INT_MIN, 0, 90, 5);
    const int far_poly[] = {INT_MIN, INT_MIN, INT_MAX, INT_MIN, INT_MAX, INT_MAX};
    fillpoly(3, far_poly); // covers the screen's upper-right half
    EXPECT_NE(screen_pixel(600, 10), 0);
}

// No fixture is used here, so graphics stays off after headless_start. Shapes and pixels are then
// dropped, while outtextxy and outtext each write their text as a console line.
TEST(PlatformOff, DrawingWhileGraphicsIsOffIsIgnoredButTextBecomesAConsoleLine)
{
    headless_start();
    ASSERT_FALSE(graph_active());
    line(0, 0, 100, 100);
    circle(50, 50, 10);
    bar(0, 0, 10, 10);
    putpixel(3, 3, RED);
    outtextxy(10, 10, "first line");
    moveto(0, 0);
    outtext("second");
    EXPECT_EQ(headless_console(), "first line\nsecond\n");
    EXPECT_EQ(count_drawn(), 0);
}

} // namespace
