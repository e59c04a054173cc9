// The plot module's pieces on their own: round ticks, the first harmonic, and
// a series broken where its values are missing.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "plot/chart.h"
#include "plot/page.h"
#include "plot/ticks.h"

namespace
{

constexpr double EXACT = 1e-12;        // round numbers are exact up to rounding (unitless)
constexpr double ON_TICK = 1e-9;       // steps: a value this near a tick counts as on it
constexpr double DECADE_NUDGE = 1e-12; // decades: log10 of a power of ten may round below it

// The step's mantissa: 1, 2 or 5.
double mantissa(double step)
{
    return step / std::pow(10.0, std::floor(std::log10(step) + DECADE_NUDGE));
}

bool on_step(double v, double step)
{
    return std::fabs(v / step - std::round(v / step)) < ON_TICK;
}

struct tick_case {
    const char* name;
    std::vector<double> values;
    int max_ticks;
    double lo, hi; // the finite range the ticks must cover
};

class PlotTickCover : public testing::TestWithParam<tick_case>
{
};
void PrintTo(const tick_case& c, std::ostream* os)
{
    *os << c.name;
}

TEST_P(PlotTickCover, RoundStepsCoverTheFiniteValues)
{
    const tick_case& c = GetParam();
    const tick_set t = nice_ticks(c.values.data(), static_cast<int>(c.values.size()), c.max_ticks);
    const double m = mantissa(t.step);
    EXPECT_TRUE(std::fabs(m - 1) < EXACT || std::fabs(m - 2) < EXACT || std::fabs(m - 5) < EXACT)
        << "step " << t.step;
    // a value within a billionth of a step of a tick counts as on it
    EXPECT_LE(t.lo, c.lo + t.step * ON_TICK);
    EXPECT_GE(t.hi, c.hi - t.step * ON_TICK);
    EXPECT_LT(t.lo, t.hi);
    EXPECT_TRUE(on_step(t.lo, t.step)) << t.lo;
    EXPECT_TRUE(on_step(t.hi, t.step)) << t.hi;
    EXPECT_NEAR((t.hi - t.lo) / t.step + 1, t.count, ON_TICK);
    EXPECT_LE(t.count, c.max_ticks);
    // the next smaller round step would need more ticks than allowed
    const double smaller = m == 1 ? t.step / 2 : m == 2 ? t.step / 2 : t.step * 2 / 5;
    const double n_smaller =
        std::ceil(c.hi / smaller - ON_TICK) - std::floor(c.lo / smaller + ON_TICK) + 1;
    EXPECT_GT(n_smaller, c.max_ticks) << "step " << t.step << " is not the smallest";
}

const double inf = INFINITY;
INSTANTIATE_TEST_SUITE_P(
    Ranges, PlotTickCover,
    testing::Values(tick_case{"Piston", {-320, 320}, 11, -320, 320},
                    tick_case{"Small", {0.013, 0.0171}, 6, 0.013, 0.0171},
                    tick_case{"Lead", {3.918, 3.981}, 6, 3.918, 3.981},
                    tick_case{"Negative", {-1234, -17}, 8, -1234, -17},
                    tick_case{"NanAndInfLeftOut", {NAN, 5, -inf, 12.5, inf, NAN}, 9, 5, 12.5}),
    [](const testing::TestParamInfo<tick_case>& i) { return i.param.name; });

// One value (min == max) gets round room on both sides, not a zero-width axis.
TEST(PlotTicks, OneValueIsInsideAWidenedRange)
{
    for (double one : {7.0, 0.0, -1e6, 3.95}) {
        const double v[] = {one, one, NAN};
        const tick_set t = nice_ticks(v, 3, 6);
        EXPECT_LT(t.lo, one);
        EXPECT_GT(t.hi, one);
        EXPECT_TRUE(on_step(t.lo, t.step) && on_step(t.hi, t.step)) << one;
        EXPECT_LE(t.count, 6);
        const double m = mantissa(t.step);
        EXPECT_TRUE(std::fabs(m - 1) < EXACT || std::fabs(m - 2) < EXACT ||
                    std::fabs(m - 5) < EXACT);
    }
}

// Nothing finite: a unit axis rather than NaN ends.
TEST(PlotTicks, NoFiniteValueGivesTheUnitRange)
{
    const double v[] = {NAN, inf, -inf};
    const tick_set t = nice_ticks(v, 3, 6);
    EXPECT_EQ(t.lo, 0);
    EXPECT_EQ(t.hi, 1);
}

// A series with a NaN in the middle is drawn as two strokes of one path.
TEST(PlotSeries, NaNBreaksTheLine)
{
    const std::string path = testing::TempDir() + "plot_series_test.svg";
    std::string err;
    {
        plot_page pg;
        ASSERT_TRUE(pg.open(path, plot_format::svg, 400, 300, &err)) << err;
        chart c{pg.cr, {50, 50, 300, 200}, {0, 4, 1, ""}, {0, 4, 1, ""}};
        const double x[] = {0, 1, 2, 3, 4}, y[] = {1, 2, NAN, 3, 1};
        chart_series(c, x, y, 5, {SERIES_COLOUR[0], 2, 0});
        ASSERT_TRUE(pg.close(&err)) << err;
    }
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string svg = ss.str();
    // the one stroked path of the series, and its move-to commands
    const std::size_t at = svg.find("stroke:rgb(0%,44.7%,69.8%)");
    ASSERT_NE(at, std::string::npos);
    const std::size_t d = svg.find(" d=\"", at), end = svg.find('"', d + 4);
    const std::string cmds = svg.substr(d + 4, end - d - 4);
    int moves = 0, lines = 0;
    for (char ch : cmds) {
        moves += ch == 'M';
        lines += ch == 'L';
    }
    EXPECT_EQ(moves, 2) << cmds;
    EXPECT_EQ(lines, 2) << cmds;
    std::remove(path.c_str());
}

} // namespace
