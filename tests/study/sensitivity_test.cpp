// The sensitivity study: derivatives that agree with a difference taken here by
// notch with another step, the lap's exact effects on lead and port, failures
// as values, and the ranking of the dimensions by the cut-off imbalance.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "model/loco.h"
#include "model/record.h"
#include "study/core.h"
#include "study/notch.h"
#include "study/sensitivity.h"

namespace
{

constexpr double LAP_STEP = 0.05;    // lap either side of the record's for the check (length)
constexpr double SLOPE_TOL = 0.01;   // relative agreement of the two derivatives
constexpr double SLOPE_FLOOR = 1e-3; // absolute agreement always allowed (event per length)
constexpr double EXACT_TOL = 1e-6;   // event per length: a derivative that is exactly -1 or 0

// The notch of the built-in loco with lap changed by dlap, at w.
notch_result notch_with_lap(double dlap, double w)
{
    locodata rec = builtin_loco();
    rec.lap += dlap;
    auto sg = std::make_unique<study_gear>();
    auto rev = std::make_unique<revolution>();
    EXPECT_TRUE(study_open(*sg, rec, 1));
    notch_result r;
    notch_at(*sg, w, 0, *rev, r);
    EXPECT_TRUE(r.solved) << r.status;
    return r;
}

TEST(StudySensitivity, LapMovesLeadByMinusOneAndAgreesWithTwoNotchRuns)
{
    const double angle = 15;
    std::vector<sens_angle> res;
    gear_fault fault{};
    ASSERT_TRUE(sensitivity_study(builtin_loco(), 1, {angle}, 0, res, &fault));
    ASSERT_EQ(res.size(), 1u);
    ASSERT_TRUE(res[0].solved) << res[0].status;
    const int lap = dimension_index("lap");
    ASSERT_GE(lap, 0);
    const sens_entry* d = res[0].d[lap];
    for (int e = 0; e < SENS_EVENTS; e++)
        ASSERT_EQ(d[e].state, sens_state::reliable) << e;

    // Lead and port are the valve's opening less the lap; the lap moves no
    // part of the linkage, so both ends move alike and the port imbalance not.
    for (int e : {SE_FRONT_LEAD, SE_BACK_LEAD, SE_FRONT_PORT, SE_BACK_PORT})
        EXPECT_NEAR(d[e].per_unit, -1.0, EXACT_TOL) << e;
    EXPECT_NEAR(d[SE_PORT_IMBALANCE].per_unit, 0, EXACT_TOL);

    // The same slopes from two notch runs with the lap moved either way, a
    // step 500 times the study's.
    const notch_result down = notch_with_lap(-LAP_STEP, angle),
                       up = notch_with_lap(LAP_STEP, angle);
    const double span = 2 * LAP_STEP;
    const double slope_lead = (up.end[0].lead - down.end[0].lead) / span;
    const double slope_cut = (up.end[0].cutoff.pct - down.end[0].cutoff.pct) / span;
    const double slope_imb = ((up.end[0].cutoff.pct - up.end[1].cutoff.pct) -
                              (down.end[0].cutoff.pct - down.end[1].cutoff.pct)) /
                             span;
    EXPECT_NEAR(slope_lead, d[SE_FRONT_LEAD].per_unit, SLOPE_FLOOR);
    EXPECT_LT(d[SE_FRONT_CUT].per_unit, 0) << "more lap cuts off earlier";
    EXPECT_NEAR(d[SE_FRONT_CUT].per_unit, slope_cut,
                SLOPE_TOL * std::fabs(slope_cut) + SLOPE_FLOOR);
    EXPECT_NEAR(d[SE_CUT_IMBALANCE].per_unit, slope_imb,
                SLOPE_TOL * std::fabs(slope_imb) + SLOPE_FLOOR);
    // The events as the record stands are notch's.
    const notch_result here = notch_with_lap(0, angle);
    EXPECT_EQ(res[0].base[SE_FRONT_CUT], here.end[0].cutoff.pct);
    EXPECT_EQ(res[0].base[SE_CUT_IMBALANCE], imbalance_of(here.end).cut);
}

TEST(StudySensitivity, AnAngleThatFailsIsAValueAndAGearThatCannotBeSetIsRefused)
{
    std::vector<sens_angle> res;
    gear_fault fault{};
    ASSERT_TRUE(sensitivity_study(builtin_loco(), 1, {-35, 10}, 0, res, &fault));
    ASSERT_EQ(res.size(), 2u);
    EXPECT_FALSE(res[0].solved);
    EXPECT_EQ(std::string(res[0].status).rfind("set points too far apart in SEEKER", 0), 0u)
        << res[0].status;
    EXPECT_NE(std::string(res[0].status).find("crank angle"), std::string::npos)
        << "the failure says where: " << res[0].status;
    for (int e = 0; e < SENS_EVENTS; e++)
        EXPECT_FALSE(res[0].has[e]) << e;
    EXPECT_TRUE(res[1].solved) << res[1].status;
    // The nominal failure is the angle's, said once: no derivative there claims
    // that a changed gear fails, and the angle that solves is studied.
    for (int i = 0; i < DIMENSIONS; i++)
        for (int e = 0; e < SENS_EVENTS; e++) {
            EXPECT_EQ(res[0].d[i][e].state, sens_state::unstudied) << i << " " << e;
            EXPECT_NE(res[1].d[i][e].state, sens_state::unstudied) << i << " " << e;
        }

    locodata rec = builtin_loco();
    rec.es = rec.ab / 2; // the combination lever cannot reach across the crank's throw
    EXPECT_FALSE(sensitivity_study(rec, 1, {10}, 0, res, &fault));
    EXPECT_TRUE(fault.failed);
    EXPECT_NE(std::string(fault.reason).find("crank ab longer than combination lever es"),
              std::string::npos)
        << fault.reason;
}

TEST(StudySensitivity, EventsOfANotchInTheStudysOrder)
{
    notch_result r{};
    r.solved = true;
    r.end[0] = end_events{1.5, 4, {}, {true, 120, 40}, {}, {}};
    r.end[1] = end_events{1.0, 3, {}, {false, 0, 0}, {}, {}};
    double ev[SENS_EVENTS];
    bool has[SENS_EVENTS];
    sens_events(r, ev, has);
    EXPECT_EQ(ev[SE_FRONT_CUT], 40);
    EXPECT_TRUE(has[SE_FRONT_CUT]);
    EXPECT_FALSE(has[SE_BACK_CUT]);
    EXPECT_FALSE(has[SE_CUT_IMBALANCE]) << "no imbalance without both cut-offs";
    EXPECT_EQ(ev[SE_BACK_LEAD], 1.0);
    EXPECT_EQ(ev[SE_PORT_IMBALANCE], 1);
    EXPECT_TRUE(has[SE_PORT_IMBALANCE]);

    r.end[1].cutoff = {true, 130, 30};
    sens_events(r, ev, has);
    EXPECT_TRUE(has[SE_CUT_IMBALANCE]);
    EXPECT_EQ(ev[SE_CUT_IMBALANCE], 10);

    r.solved = false;
    sens_events(r, ev, has);
    for (int e = 0; e < SENS_EVENTS; e++)
        EXPECT_FALSE(has[e]) << e;
}

TEST(StudySensitivity, RankingTakesReliableDerivativesLargestFirstTiesInRecordOrder)
{
    sens_angle s{};
    for (int i = 0; i < DIMENSIONS; i++)
        s.d[i][SE_CUT_IMBALANCE] = {sens_state::unreliable, NAN};
    s.d[3][SE_CUT_IMBALANCE] = {sens_state::reliable, -5};
    s.d[7][SE_CUT_IMBALANCE] = {sens_state::reliable, 2};
    s.d[0][SE_CUT_IMBALANCE] = {sens_state::reliable, -2};
    s.d[12][SE_CUT_IMBALANCE] = {sens_state::reliable, 0.5};
    s.d[1][SE_CUT_IMBALANCE] = {sens_state::fails, 100};
    s.d[2][SE_CUT_IMBALANCE] = {sens_state::unreliable, 50};
    s.d[5][SE_FRONT_CUT] = {sens_state::reliable, 80}; // another event: not ranked
    EXPECT_EQ(imbalance_ranking(s), (std::vector<int>{3, 0, 7, 12}));

    sens_angle none{};
    for (int i = 0; i < DIMENSIONS; i++)
        none.d[i][SE_CUT_IMBALANCE] = {sens_state::fails, NAN};
    EXPECT_TRUE(imbalance_ranking(none).empty());
}

} // namespace
