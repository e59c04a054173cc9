// The trunnion, the one fixed pivot of the link: where the record puts it, the
// gear's fixed point, the mid-gear radius rod reaching it, and the die's
// distance from it.
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/linkage.h"
#include "model/loco.h"

namespace
{

constexpr double REACH_TOL = 1e-9; // length units: a member of a solved position

TEST(GeometryTrunnion, StandsPkInFrontOfTheAxleAndKaAboveTheStroke)
{
    locodata r = builtin_loco();
    r.db = 2000;
    r.pk = 1250;
    r.ka = -30;
    const frame_point p = trunnion_of(r);
    EXPECT_EQ(p.x, 750);
    EXPECT_EQ(p.y, -30);

    gear_model g = gear_new(r);
    gear_fix(g);
    EXPECT_EQ(g.xp, p.x);
    EXPECT_EQ(g.yp, p.y);
}

TEST(GeometryTrunnion, MidGearRadiusRodReachesItAndTheDieIsMeasuredFromIt)
{
    gear_model g = gear_new(builtin_loco());
    ASSERT_TRUE(gear_set(g, 1)) << g.fault.reason;
    // In mid gear the die sits at the trunnion, so e lies eh from it.
    const frame_point p = trunnion_of(g.loco);
    EXPECT_NEAR(std::hypot(g.xe_mid - p.x, g.ye_mid - p.y), g.loco.eh, REACH_TOL);

    g.pt.xh = p.x + 3;
    g.pt.yh = p.y - 4;
    EXPECT_DOUBLE_EQ(gear_die(g), 5);
}

} // namespace
