// The scan from mid gear that finds where the reverser stops assembling.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "study/reach.h"

namespace
{

// A gear that assembles between two lift-arm angles, and the angles it was asked about.
struct band {
    // The gear assembles on the closed interval from lo to hi, so both ends count as assembling.
    double lo, hi;
    // Every angle the scan tries, kept so the test can check that none lies past SCAN_LIMIT.
    std::vector<double> asked;
    bool operator()(double w)
    {
        asked.push_back(w);
        return w >= lo && w <= hi;
    }
};

TEST(StudyReach, EachDirectionStopsWhereTheGearDoes)
{
    struct row {
        const char* what;
        double lo, hi;
        int dir;
        arm_reach want;
    };
    const row rows[] = {
        {"a limit between two steps, forward", -31.3, 79.25, 1, {true, true, 79.25}},
        {"a limit between two steps, backward", -31.3, 79.25, -1, {true, true, -31.3}},
        {"a limit on a step", -12.0, 40, -1, {true, true, -12.0}},
        {"a limit just off mid gear", -0.4, 40, -1, {true, true, -0.4}},
        {"nothing fails before the bound", -200, 200, 1, {true, false, SCAN_LIMIT}},
        {"mid gear itself fails", 5, 40, 1, {false, true, 0}},
    };
    for (const row& r : rows) {
        // Passed through std::ref so that reach_of's calls add to this gear's asked list and not
        // to a copy's.
        band gear{r.lo, r.hi, {}};
        const arm_reach got = reach_of(r.dir, SCAN_LIMIT, std::ref(gear));
        EXPECT_EQ(got.any, r.want.any) << r.what;
        EXPECT_EQ(got.limited, r.want.limited) << r.what;
        EXPECT_NEAR(got.w, r.want.w, LIMIT_ACC) << r.what;
        // When a limit is found, the returned angle assembles and one two LIMIT_ACC further in the
        // scan direction fails: forward with hi 79.25, 79.25 holds and 79.25 + 2 LIMIT_ACC does
        // not.
        if (got.any && got.limited) {
            EXPECT_TRUE(gear(got.w)) << r.what << ": the angle given assembles";
            EXPECT_FALSE(gear(got.w + r.dir * 2 * LIMIT_ACC)) << r.what;
        }
        // These also include the two checking calls just above.
        for (double w : gear.asked)
            EXPECT_LE(std::fabs(w), SCAN_LIMIT) << r.what << ": nothing beyond the bound is tried";
    }
}

// In both calls the first argument is the end where the predicate holds, 0 and then 1, whichever
// is larger.
TEST(StudyReach, BisectionKeepsTheSideThatHolds)
{
    // Either end may be the larger; the answer always holds.
    const double below = bisect_edge(0.0, 1.0, [](double w) { return w < 0.3; });
    // The result stays on the holding side of 0.3 and within LIMIT_ACC of it.
    EXPECT_LT(below, 0.3);
    EXPECT_NEAR(below, 0.3, LIMIT_ACC);
    const double above = bisect_edge(1.0, 0.0, [](double w) { return w > 0.3; });
    EXPECT_GT(above, 0.3);
    EXPECT_NEAR(above, 0.3, LIMIT_ACC);
}

} // namespace
