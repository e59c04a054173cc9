// The built-in loco's reference values: the gear setting and the events row at
// mid gear and 15 degrees either way, as the program computed them before the
// study core was carved out of it. The program's solver must give them to the
// last digit; the converged study, to the program's own accuracy.
#include <gtest/gtest.h>

#include <memory>

#include "geometry/gear.h"
#include "geometry/revolution.h"
#include "model/crank.h"
#include "model/loco.h"
#include "platform/headless.h"
#include "study/notch.h"
#include "study/valve_events.h"
#include "tests/support/locos.h"

namespace
{

constexpr double STUDY_TOL = 1e-5; // length units: converged against the 0.001 secant
constexpr double CUT_TOL = 0.01;   // percent: the row interpolates between whole degrees

struct reference_row {
    double angle;
    double lead[2], port[2], cut[2]; // front, back
    double maxdie;
};

const reference_row rows[] = {
    {0,
     {3.9504932517623388, 3.9504932517623956},
     {3.9504932517623388, 3.9504932517623956},
     {5.8990185998074018, 6.6525617052492976},
     1.4395778420449292},
    {15,
     {3.9362756241584407, 3.9378617399636369},
     {26.644481079406319, 32.76693899711961},
     {72.875629454148012, 73.96927722527343},
     128.46929735463692},
    {-15,
     {3.9650833031594175, 3.9636605914442953},
     {29.659479004535854, 36.719108596338742},
     {77.040031156055079, 76.920781348468935},
     148.30615195140081},
};

TEST(StudyReference, BuiltInLocoSettingAndEvents)
{
    headless_start();
    locodata& rec = use_default_loco();
    backset();
    incline();
    EXPECT_EQ(b, -89.125284488532955);
    EXPECT_EQ(zr, 1414.1074689157022);
    EXPECT_EQ(incl, -0.012700611893814625);
    EXPECT_EQ(wmid, 1.5144093608279316);

    auto sg = std::make_unique<study_gear>();
    auto rev = std::make_unique<revolution>();
    ASSERT_TRUE(study_open(*sg, rec, 1));
    EXPECT_EQ(sg->g.b, b);
    EXPECT_EQ(sg->g.zr, zr);
    EXPECT_EQ(sg->g.incl, incl);
    EXPECT_EQ(sg->g.wmid, wmid);

    double maxdie = 0;
    const double mean = mean_valve_position(&maxdie);
    int run = 1;
    for (const reference_row& row : rows) {
        SCOPED_TRACE("angle " + std::to_string(row.angle));
        sweep(run++, row.angle, mean, &maxdie);
        const valve_events ev = find_events(posn_d, valtrav, maxdie, rec.ab, rec.lap);
        notch_result res;
        notch_at(*sg, row.angle, 0, *rev, res);
        ASSERT_TRUE(res.solved);
        EXPECT_EQ(ev.maxdie, row.maxdie);
        EXPECT_NEAR(res.maxdie, row.maxdie, STUDY_TOL);
        for (int k = 0; k < 2; k++) {
            EXPECT_EQ(ev.lead[k], row.lead[k]);
            EXPECT_EQ(ev.port[k], row.port[k]);
            EXPECT_EQ(ev.cut[k], row.cut[k]);
            EXPECT_NEAR(res.end[k].lead, row.lead[k], STUDY_TOL);
            EXPECT_NEAR(res.end[k].cutoff.pct, row.cut[k], CUT_TOL);
        }
    }
}

} // namespace
