// Boxed oval diagram and valve-events row: frame lines at box fractions, the
// oval's ends on the frame, the row's place in a full-height box.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "base/angles.h"
#include "boxkit/bdiagram.h"
#include "platform/graphics.h"
#include "tests/support/screen_counts.h"

namespace
{

using cols = std::vector<int>;

// Full-screen box in blue on black; drawing in red from here on.
BOX full_box()
{
    BOX b;
    drawbox(&b, 0, 0, 1, 1, BLUE, BLACK);
    setcolor(RED);
    return b;
}

struct grid_case {
    const char* name;
    double lap, pw;
    std::vector<int> rows; // rows of the horizontal lines, seen between two verticals
};

// Names the case in failure messages.
std::ostream& operator<<(std::ostream& os, const grid_case& c)
{
    return os << c.name;
}

class BoxkitGrid : public ::testing::TestWithParam<grid_case>
{
};

TEST_P(BoxkitGrid, HorizontalLinesAtBoxFractions)
{
    const grid_case& c = GetParam();
    headless_graphics();
    BOX b = full_box();
    bgrid(&b, c.lap, c.pw);
    // Column 639 * 0.14 = 89.46 lies between the first two verticals (63 and 115).
    EXPECT_EQ(rows_with(89, RED), c.rows);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BoxkitGrid,
    ::testing::Values(
        // top 479 * 0.1 = 47.9, centre 239.5, bottom 479 * 0.9 = 431.1;
        // lap lines 0.5 +- 0.4 * 27 / 87: 479 * 0.37586 = 180.04 and 479 * 0.62414 = 298.96
        grid_case{"Normal", 27, 60, {47, 180, 239, 298, 431}},
        // no lap: both lap lines on the centre line
        grid_case{"LapZero", 0, 60, {47, 239, 431}},
        // no port width: lap lines on the top and bottom lines
        grid_case{"PortZero", 27, 0, {47, 239, 431}},
        // nothing to divide by: the lap lines fall on the centre line, as in the main diagram
        grid_case{"LapAndPortZero", 0, 0, {47, 239, 431}}),
    [](const ::testing::TestParamInfo<grid_case>& i) { return std::string(i.param.name); });

TEST(BoxkitGrid, ElevenVerticalsAtExactFractions)
{
    headless_graphics();
    BOX b = full_box();
    bgrid(&b, 0, 60);
    // Row 479 * 0.3 = 143.7 crosses only the verticals: 639 * (0.1 + 0.08 k), truncated.
    EXPECT_EQ(cols_with(143, RED), (cols{63, 115, 166, 217, 268, 319, 370, 421, 472, 523, 575}));
}

// Piston from -ab to +ab and back, valve a sine of amplitude lap + pw.
void sample_arrays(double ab, double amp, double* posn, double* valve)
{
    for (int i = 0; i <= 360; ++i) {
        posn[i] = -ab * std::cos(radians(i));
        valve[i] = amp * std::sin(radians(i));
    }
}

TEST(BoxkitPlot, DeadCentresOnTheFrameEnds)
{
    headless_graphics();
    BOX b = full_box();
    double posn[361], valve[361];
    sample_arrays(300, 87, posn, valve);
    bplot(&b, posn, valve, 300, 27, 60);
    // -ab at box x 0.1 -> 63.9, +ab at 0.9 -> 575.1; the valve spans 0.1 to 0.9 of the height
    EXPECT_EQ(screen_pixel(63, 239), RED);
    EXPECT_EQ(screen_pixel(575, 239), RED);
    EXPECT_TRUE(rows_with(62, RED).empty());
    EXPECT_TRUE(rows_with(576, RED).empty());
    EXPECT_EQ(rows_with(319, RED), (std::vector<int>{47, 431}));
}

TEST(BoxkitPlot, NoCrankRadiusDrawsAtMidStroke)
{
    headless_graphics();
    BOX b = full_box();
    double posn[361], valve[361];
    sample_arrays(300, 87, posn, valve);
    bplot(&b, posn, valve, 0, 27, 60);
    EXPECT_EQ(cols_with(239, RED), (cols{319}));
    EXPECT_EQ(count_colour(0, 0, 639, 479, RED), 431 - 47 + 1);
}

// Arrays with hand-worked events: lead 5, port 10, cut-off 1.2 % and 1.3 %.
void event_arrays(double* posn, double* valve)
{
    for (int i = 0; i <= 360; ++i)
        posn[i] = valve[i] = 0;
    const double front[4] = {15, 20, 20, -5};
    const double back[4] = {-15, -20, -20, -5};
    for (int k = 0; k < 4; ++k) {
        posn[k] = -100 + k;
        valve[k] = front[k];
        posn[180 + k] = 100 - k;
        valve[180 + k] = back[k];
    }
}

TEST(BoxkitSumry, RowStandsRunPlusThreeLinesBelowTheTop)
{
    // front: lead 15 - 10, peak at index 2: 20 - 10; the port closes between 2 and 3 at
    // -98 + 10 * 1 / 25 = -97.6, (2.4 / 100) / 2 * 100 = 1.2 %.
    // back: the samples keep their sign, so the divisor is 20 - 5: 98 + 10 * (-1) / 15 =
    // 97.333, 100 - (197.333 / 100) / 2 * 100 = 1.333 %.
    const char* row = "    5.000   10.000      1.2    5.000   10.000      1.3    3.500";
    struct {
        int run, y;
    } const cases[] = {
        // 479 * (1 - (0.95 - (run + 3) * 8 / 479)) = 23.95 + 8 (run + 3)
        {1, 55},
        {2, 63},
        {5, 87},
    };
    double posn[361], valve[361];
    event_arrays(posn, valve);
    for (const auto& c : cases) {
        headless_graphics();
        BOX b = full_box();
        bsumry(&b, posn, valve, 3.5, 100, 10, c.run);
        // x: 639 * 0.1 = 63.9
        EXPECT_TRUE(text_at(63, c.y, row, RED)) << "run " << c.run;
    }
}

TEST(BoxkitSumry, HalfHeightBoxSpacesByItsOwnHeight)
{
    headless_graphics();
    BOX b;
    drawbox(&b, 0, 0, 1, 0.5, BLUE, BLACK);
    setcolor(RED);
    double posn[361], valve[361];
    event_arrays(posn, valve);
    bsumry(&b, posn, valve, 3.5, 100, 10, 1);
    // linespace 8 / 239.5; y = 0.95 - 4 * 8 / 239.5; row 479 * (1 - 0.5 y) = 251.475 + 32
    EXPECT_TRUE(text_at(63, 283, "    5.000", RED));
}

} // namespace
