// The notch study against the program's events row.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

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

constexpr double LEAD_TOL = 1e-5;   // length units: converged against the 0.001 secant
constexpr double PORT_SLACK = 1e-6; // length units: the program's own solver error
constexpr double PORT_GAIN = 0.01;  // length units: true peak above the best whole degree
constexpr double CUT_TOL = 0.01;    // percent: straight-line interpolation against the root

TEST(StudyNotch, AgreesWithTheEventsRowAtEveryAngle)
{
    headless_start();
    locodata& rec = use_default_loco();
    backset();
    incline();
    double maxdie = 0;
    const double mean = mean_valve_position(&maxdie);
    auto sg = std::make_unique<study_gear>();
    auto rev = std::make_unique<revolution>();
    ASSERT_TRUE(study_open(*sg, rec, 1));
    // Up to the backward limit, where the opening peaks too sharply for whole degrees.
    for (double w = -30; w <= 40; w += 1) {
        sweep(1, w, mean, &maxdie);
        const valve_events ev = find_events(posn_d, valtrav, maxdie, rec.ab, rec.lap);
        notch_result res;
        notch_at(*sg, w, 0, *rev, res);
        ASSERT_TRUE(res.solved) << w << ": " << res.status;
        EXPECT_NEAR(res.maxdie, ev.maxdie, LEAD_TOL) << w;
        for (int k = 0; k < 2; k++) {
            SCOPED_TRACE("angle " + std::to_string(w) + (k ? " back" : " front"));
            const end_events& e = res.end[k];
            EXPECT_NEAR(e.lead, ev.lead[k], LEAD_TOL);
            ASSERT_TRUE(ev.port_ok[k]);
            EXPECT_GE(e.port, ev.port[k] - PORT_SLACK);
            EXPECT_LE(e.port, ev.port[k] + PORT_GAIN);
            ASSERT_TRUE(ev.cut_ok[k]);
            ASSERT_TRUE(e.cutoff.found);
            EXPECT_NEAR(e.cutoff.pct, ev.cut[k], CUT_TOL);
            // Each event in the order the valve makes them.
            ASSERT_TRUE(e.admission.found && e.release.found && e.compression.found);
            EXPECT_LT(e.admission.deg, e.cutoff.deg);
            EXPECT_LT(e.cutoff.deg, e.release.deg);
            EXPECT_LT(e.release.deg, e.compression.deg);
        }
    }
}

struct imbalance_case {
    const char* what;
    bool front_cuts, back_cuts;
    end_imbalance want;
};

TEST(StudyNotch, ImbalanceIsFrontLessBackAndNoCutOffDifferenceWithoutBothCutOffs)
{
    const imbalance_case cases[] = {
        {"both ends cut off", true, true, {true, 7.5, 0.25, -0.5}},
        {"the back never cuts off", true, false, {false, 0, 0.25, -0.5}},
        {"neither end cuts off", false, false, {false, 0, 0.25, -0.5}},
    };
    for (const imbalance_case& c : cases) {
        SCOPED_TRACE(c.what);
        end_events e[2]{};
        e[0].lead = 1.5;
        e[1].lead = 1.25;
        e[0].port = 3;
        e[1].port = 3.5;
        e[0].cutoff = {c.front_cuts, 140, 30};
        e[1].cutoff = {c.back_cuts, 150, 22.5};
        const end_imbalance d = imbalance_of(e);
        EXPECT_EQ(d.has_cut, c.want.has_cut);
        EXPECT_EQ(d.cut, c.want.cut);
        EXPECT_EQ(d.lead, c.want.lead);
        EXPECT_EQ(d.port, c.want.port);
    }
}

} // namespace
