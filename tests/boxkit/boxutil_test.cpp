// Box toolkit drawing: the mapping from box to pixels, boxes and borders,
// axes and their ticks, incremental graphs and the formatted text routines.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "boxkit/boxutil.h"
#include "platform/graphics.h"
#include "tests/support/screen_counts.h"

namespace
{

using rows = std::vector<int>;

// The box of the toolkit's examples: a quarter of the screen right of centre, above the middle.
BOX part_box()
{
    BOX b;
    drawbox(&b, 0.25, 0.5, 0.5, 0.25, BLUE, LIGHTGRAY);
    return b;
}

TEST(BoxkitMap, FullScreenBoxCornersAreScreenCorners)
{
    headless_graphics();
    BOX b;
    drawbox(&b, 0, 0, 1, 1, BLUE, LIGHTGRAY);
    EXPECT_EQ(max_x, 639);
    EXPECT_EQ(max_y, 479);
    EXPECT_EQ(box_px(&b, 0), 0);
    EXPECT_EQ(box_py(&b, 0), 479);
    EXPECT_EQ(box_px(&b, 1), 639);
    EXPECT_EQ(box_py(&b, 1), 0);
    bmov(&b, 1, 1);
    EXPECT_EQ(getx(), 639);
    EXPECT_EQ(gety(), 0);
}

TEST(BoxkitMap, DrawboxStoresFillsAndOutlines)
{
    headless_graphics();
    BOX b = part_box();
    EXPECT_EQ(b.ox, 0.25);
    EXPECT_EQ(b.oy, 0.5);
    EXPECT_EQ(b.w, 0.5);
    EXPECT_EQ(b.h, 0.25);
    EXPECT_EQ(b.fgcol, BLUE);
    EXPECT_EQ(b.bgcol, LIGHTGRAY);
    // left 159.75 -> 159, right 479.25 -> 479, top 119.75 -> 119, bottom 239.5 -> 239
    EXPECT_EQ(screen_pixel(300, 180), LIGHTGRAY);
    EXPECT_EQ(screen_pixel(159, 180), BLUE);
    EXPECT_EQ(screen_pixel(479, 180), BLUE);
    EXPECT_EQ(screen_pixel(300, 119), BLUE);
    EXPECT_EQ(screen_pixel(300, 239), BLUE);
    EXPECT_EQ(screen_pixel(158, 180), BLACK);
    EXPECT_EQ(screen_pixel(480, 180), BLACK);
    EXPECT_EQ(screen_pixel(300, 118), BLACK);
    EXPECT_EQ(screen_pixel(300, 240), BLACK);
}

TEST(BoxkitMap, BorderOfFullScreenBox)
{
    headless_graphics();
    BOX b;
    drawbox(&b, 0, 0, 1, 1, BLUE, LIGHTGRAY);
    boxborder(&b, RED);
    // 639 * 0.01 = 6.39, 639 * 0.99 = 632.61, 479 * 0.99 = 474.21, 479 * 0.01 = 4.79
    EXPECT_EQ(rows_with(300, RED), (rows{4, 474}));
    EXPECT_EQ(cols_with(200, RED), (rows{6, 632}));
}

TEST(BoxkitMap, BarSpansBothCornersWithoutOutline)
{
    headless_graphics();
    BOX b;
    drawbox(&b, 0, 0, 1, 1, BLUE, BLACK);
    bbar(&b, 0.25, 0.25, 0.5, 0.5, RED);
    // columns 159.75 -> 159 to 479.25 -> 479, rows 359.25 -> 359 up to 119.75 -> 119
    EXPECT_EQ(count_colour(0, 0, 639, 479, RED), (479 - 159 + 1) * (359 - 119 + 1));
    EXPECT_EQ(screen_pixel(159, 119), RED);
    EXPECT_EQ(screen_pixel(479, 359), RED);
}

TEST(BoxkitMap, CircleRadiusInBoxWidths)
{
    headless_graphics();
    BOX b;
    drawbox(&b, 0, 0, 0.5, 1, BLUE, BLACK);
    setcolor(RED);
    // Centre (159.75 -> 159, 239.5 -> 239); radius 639 * 0.5 * 0.2 = 63.9 -> 63.
    bcircle(&b, 0.5, 0.5, 0.2);
    EXPECT_EQ(cols_with(239, RED), (rows{159 - 63, 159 + 63}));
}

// Arcs and sectors share the circle's centre and radius; the arc's angles are
// cut to whole degrees, so 90.9 still stops at the top of the circle.
TEST(BoxkitMap, ArcAndPiesliceAboutABoxPoint)
{
    headless_graphics();
    BOX b;
    drawbox(&b, 0, 0, 0.5, 1, BLUE, BLACK);
    setcolor(RED);
    barc(&b, 0.5, 0.5, 0.0, 90.9, 0.2); // centre (159, 239), radius 63
    EXPECT_EQ(screen_pixel(159 + 63, 239), RED);
    EXPECT_EQ(screen_pixel(159, 239 - 63), RED);
    EXPECT_NE(screen_pixel(159 - 63, 239), RED);
    EXPECT_NE(screen_pixel(159, 239 + 63), RED);
    EXPECT_EQ(count_colour(0, 0, 158, 479, RED), 0) << "nothing left of the centre column";

    setfillstyle(1, GREEN);
    bpieslice(&b, 0.5, 0.5, 180, 270, 0.2); // lower-left quadrant
    EXPECT_EQ(screen_pixel(159 - 20, 239 + 20), GREEN);
    EXPECT_NE(screen_pixel(159 + 20, 239 + 20), GREEN);
    EXPECT_NE(screen_pixel(159 - 20, 239 - 20), GREEN);
}

struct axis_case {
    const char* name;
    double x_min, x_max, y_min, y_max;
    int yaxis_col; // pixel column of the y-axis in a full-screen box
    int xaxis_row; // pixel row of the x-axis
};

// Names the case in failure messages.
std::ostream& operator<<(std::ostream& os, const axis_case& c)
{
    return os << c.name;
}

class BoxkitAxes : public ::testing::TestWithParam<axis_case>
{
};

TEST_P(BoxkitAxes, AxesPassThroughTheOtherZero)
{
    const axis_case& c = GetParam();
    headless_graphics();
    BOX b;
    drawbox(&b, 0, 0, 1, 1, BLUE, BLACK);
    setcolor(RED);
    AXIS ax;
    axes(&b, &ax, c.x_min, c.x_max, 0, "", c.y_min, c.y_max, 0, "");
    EXPECT_EQ(ax.x_min, c.x_min);
    EXPECT_EQ(ax.x_max, c.x_max);
    EXPECT_EQ(ax.y_min, c.y_min);
    EXPECT_EQ(ax.y_max, c.y_max);
    // The x-axis runs from 639 * 0.05 = 31.95 to 639 * 0.95 = 607.05; the y-axis
    // from row 479 * 0.95 = 455.05 up to 479 * 0.05 = 23.95.
    std::vector<int> row = cols_with(c.xaxis_row, RED);
    EXPECT_EQ(row.front(), 31);
    EXPECT_EQ(row.back(), 607);
    std::vector<int> col = rows_with(c.yaxis_col, RED);
    EXPECT_EQ(col.front(), 23);
    EXPECT_EQ(col.back(), 455);
    // Nothing else: one horizontal and one vertical line.
    EXPECT_EQ(count_colour(0, 0, 639, 479, RED), (607 - 31 + 1) + (455 - 23 + 1) - 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BoxkitAxes,
    ::testing::Values(
        // zero at the middle: 0.5 -> 639 * 0.5 = 319.5; 479 * 0.5 = 239.5
        axis_case{"Symmetric", -1, 1, -2, 2, 319, 239},
        // zero at the low end: both axes at 0.05 of the box (left and bottom)
        axis_case{"FromZero", 0, 10, 0, 5, 31, 455},
        // zero at the high end: 0.95 -> 607.05 and 479 * 0.05 = 23.95
        axis_case{"ToZero", -4, 0, -3, 0, 607, 23},
        // -(-3) / 4 * 0.9 + 0.05 = 0.725 -> 463.275; -(-1) / 4 * 0.9 + 0.05 = 0.275 -> 347.275
        axis_case{"Quarter", -3, 1, -1, 3, 463, 347},
        // a range of no extent puts its axis at the middle of the box
        axis_case{"DegenerateX", 2, 2, 0, 5, 319, 455},
        axis_case{"DegenerateY", 0, 10, -1, -1, 31, 239}),
    [](const ::testing::TestParamInfo<axis_case>& i) { return std::string(i.param.name); });

TEST(BoxkitAxes, TicksHangBelowTheXAxisEvenlySpread)
{
    struct {
        int ticks;
        std::vector<int> cols; // tick columns seen in a row just under the axis
    } const cases[] = {
        {0, {}},
        {1, {31}}, // a single tick at the start of the span, no division by zero
        {3, {31, 319, 607}},
        {5, {31, 175, 319, 463, 607}}, // 0.05 + 0.225 k: 175.7, 463.3
    };
    for (const auto& c : cases) {
        headless_graphics();
        BOX b;
        drawbox(&b, 0, 0, 1, 1, BLUE, BLACK);
        setcolor(RED);
        AXIS ax;
        // x-axis at row 455; ticks reach down to 479 * 0.975 = 467.025 -> 467.
        axes(&b, &ax, 0, 1, c.ticks, "", 0, 1, 0, "");
        EXPECT_EQ(cols_with(466, RED), c.cols) << c.ticks << " ticks";
        EXPECT_EQ(rows_with(175, RED).back(), c.ticks == 5 ? 467 : 455) << c.ticks << " ticks";
    }
}

TEST(BoxkitAxes, TicksPointLeftOfTheYAxis)
{
    headless_graphics();
    BOX b;
    drawbox(&b, 0, 0, 1, 1, BLUE, BLACK);
    setcolor(RED);
    AXIS ax;
    // y-axis at column 31; ticks from 639 * 0.025 = 15.975 -> 15, at rows 455, 239, 23.
    axes(&b, &ax, 0, 1, 0, "", 0, 1, 3, "");
    EXPECT_EQ(rows_with(20, RED), (rows{23, 239, 455}));
    EXPECT_EQ(cols_with(239, RED).front(), 15);
}

TEST(BoxkitAxes, LegendIsDrawnLiterally)
{
    headless_graphics();
    BOX b;
    drawbox(&b, 0, 0, 1, 1, BLUE, BLACK);
    setcolor(RED);
    AXIS ax;
    // x legend at box x 0.7 -> 447.3 and 12 pixels above the x-axis: 479 * (0.95 - 12 / 479)
    // = 443.05 -> 443. A format directive in it must not reach a formatter.
    axes(&b, &ax, 0, 1, 0, "50%s %d 100%%", 0, 1, 0, "y %n");
    EXPECT_TRUE(text_at(447, 443, "50%s %d 100%", RED));
}

TEST(BoxkitGraph, FirstPointStartsTheCurveSecondDrawsIt)
{
    headless_graphics();
    BOX b;
    drawbox(&b, 0, 0, 1, 1, BLUE, BLACK);
    AXIS ax;
    axes(&b, &ax, 0, 10, 0, "", 0, 10, 0, "");
    setcolor(RED);
    GRAPH g{1, 0, 0};
    graph(&b, &ax, &g, 5, 5);
    EXPECT_EQ(g.first_time, 0);
    EXPECT_EQ(count_colour(0, 0, 639, 479, RED), 0);
    // (5, 5) -> box 0.5 -> (319, 239); (5, 9) -> box 0.86 -> row 479 * 0.14 = 67.06 -> 67
    graph(&b, &ax, &g, 5, 9);
    EXPECT_EQ(rows_with(319, RED).front(), 67);
    EXPECT_EQ(rows_with(319, RED).back(), 239);
    EXPECT_EQ(count_colour(0, 0, 639, 479, RED), 239 - 67 + 1);
    EXPECT_DOUBLE_EQ(g.old_yy, 0.86);
}

TEST(BoxkitGraph, DegenerateRangeAndBadPointDrawNothingWrong)
{
    headless_graphics();
    BOX b;
    drawbox(&b, 0, 0, 1, 1, BLUE, BLACK);
    AXIS ax;
    axes(&b, &ax, 2, 2, 0, "", 0, 10, 0, "");
    setcolor(RED);
    GRAPH g{1, 0, 0};
    graph(&b, &ax, &g, 2, 0);
    graph(&b, &ax, &g, 2, 10);
    // Every x of a range of no extent stands on the y-axis, at the middle.
    EXPECT_EQ(rows_with(319, RED).size(), 455u - 23u + 1u);
    EXPECT_EQ(cols_with(239, RED), (rows{319}));
    // A point with no place (NaN) breaks the curve instead of drawing to a corner.
    graph(&b, &ax, &g, 2, std::nan(""));
    EXPECT_EQ(g.first_time, 1);
    EXPECT_EQ(count_colour(0, 0, 639, 479, RED), 455 - 23 + 1);
}

TEST(BoxkitText, GprintfStepsTenPixelsDown)
{
    headless_graphics();
    setcolor(RED);
    int x = 10, y = 400;
    EXPECT_EQ(gprintf(&x, &y, "one %d", 1), 5);
    EXPECT_EQ(gprintf(&x, &y, "two"), 3);
    EXPECT_EQ(y, 380);
    EXPECT_TRUE(text_at(10, 79, "one 1", RED));
    EXPECT_TRUE(text_at(10, 89, "two", RED));
}

TEST(BoxkitText, RprintfMovesToTheNextLineFraction)
{
    headless_graphics();
    setcolor(RED);
    double x = 0.5, y = 0.5;
    rprintf(&x, &y, "%s", "abc");
    // 639 * 0.5 = 319.5, 479 * 0.5 = 239.5; the next line 10 pixels lower
    EXPECT_TRUE(text_at(319, 239, "abc", RED));
    EXPECT_DOUBLE_EQ(y, 1 - 249.0 / 479);
}

TEST(BoxkitText, BoxAndScreenTextLandOnMappedPixels)
{
    headless_graphics();
    BOX b = part_box();
    setcolor(RED);
    // box (0.5, 0.5) of the part box: 639 * 0.5 = 319.5, 479 * (0.5 - 0.125) = 179.625
    EXPECT_EQ(bprintf(&b, 0.5, 0.5, "%d-%s", 7, "ab"), 4);
    EXPECT_TRUE(text_at(319, 179, "7-ab", RED));
    // screen (0.1, 0.9): 63.9 and 47.9
    EXPECT_EQ(aprintf(0.1, 0.9, "%.1f", 2.31), 3);
    EXPECT_TRUE(text_at(63, 47, "2.3", RED));
}

TEST(BoxkitText, LongTextIsCutAt139Characters)
{
    headless_graphics();
    BOX b;
    drawbox(&b, 0, 0, 1, 1, BLUE, BLACK);
    setcolor(RED);
    const std::string longtext(200, 'x');
    EXPECT_EQ(bprintf(&b, 0, 1, "%s", longtext.c_str()), 139);
    EXPECT_TRUE(text_at(0, 0, std::string(80, 'x').c_str(), RED));
    EXPECT_EQ(aprintf(0, 0.5, "%s%s", longtext.c_str(), longtext.c_str()), 139);
}

TEST(BoxkitText, WholeScreenLines)
{
    headless_graphics();
    setcolor(RED);
    amov(0.1, 0.5);
    adraw(0.9, 0.5);
    // 63.9 to 575.1 on row 239.5
    std::vector<int> row = cols_with(239, RED);
    ASSERT_FALSE(row.empty());
    EXPECT_EQ(row.front(), 63);
    EXPECT_EQ(row.back(), 575);
    EXPECT_EQ(row.size(), 575u - 63u + 1u);
}

} // namespace
