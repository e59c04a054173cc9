// The study core: converged positions that keep every member's length, agree
// with the program's solver to its own accuracy, report failures as values
// with the program's words, and share nothing between two studies.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "geometry/gear.h"
#include "geometry/numeric.h"
#include "geometry/revolution.h"
#include "model/crank.h"
#include "model/loco.h"
#include "model/record.h"
#include "platform/headless.h"
#include "study/core.h"
#include "study/notch.h"
#include "tests/support/locos.h"
#include "tests/support/members.h"

namespace
{

constexpr double LENGTH_TOL = 1e-9; // length units: every member of a converged position
constexpr double AGREE_TOL = 1e-5;  // length units: converged against the program's 0.001 secant

// Every member of the study's last position, to convergence.
void expect_members(const study_gear& sg, double xg, const std::string& where)
{
    const gear_frame f{sg.g.xp, sg.g.yp, sg.g.xq, sg.g.yq, sg.g.zr};
    expect_members(sg.g.loco, f, sg.g.pt, xg, LENGTH_TOL, LENGTH_TOL, where);
}

TEST(StudyCore, EveryMemberKeepsItsLengthToConvergence)
{
    for (const loco_variant& v : LOCO_VARIANTS) {
        locodata r = builtin_loco();
        v.change(r);
        auto sg = std::make_unique<study_gear>();
        ASSERT_TRUE(study_open(*sg, r, 1)) << v.what;
        for (double w : {0.0, 12.5, 25.0, -15.0, -30.0})
            for (double theta : {0.0, 37.0, 90.25, 179.999, 180.0, 271.3, 359.5}) {
                double xg;
                ASSERT_TRUE(study_position(*sg, w, theta, NAN, &xg));
                const std::string where = std::string(v.what) + " w " + std::to_string(w) +
                                          " theta " + std::to_string(theta);
                expect_members(*sg, xg, where);
                // The answer lies within the accuracy of a sign change of the mismatch.
                gear_model probe = sg->g;
                const double lo = gear_mismatch(probe, xg - LENGTH_TOL, nullptr);
                const double hi = gear_mismatch(probe, xg + LENGTH_TOL, nullptr);
                EXPECT_LE(lo * hi, 0) << where;
            }
    }
}

TEST(StudyCore, RevolutionAgreesWithTheProgramsSolver)
{
    headless_start();
    for (const loco_variant& v : LOCO_VARIANTS) {
        locodata& rec = use_default_loco();
        v.change(rec);
        backset();
        incline();
        double maxdie = 0;
        const double mean = mean_valve_position(&maxdie);
        auto sg = std::make_unique<study_gear>();
        ASSERT_TRUE(study_open(*sg, rec, 1));
        EXPECT_EQ(sg->g.b, b) << v.what;
        EXPECT_EQ(sg->g.zr, zr) << v.what;
        EXPECT_EQ(sg->g.wmid, wmid) << v.what;
        EXPECT_NEAR(sg->mean_valve, mean, AGREE_TOL) << v.what;
        auto rev = std::make_unique<revolution>();
        for (double w : {-30.0, -15.0, 0.0, 10.0, 25.0, 40.0}) {
            sweep(1, w, mean, &maxdie);
            ASSERT_TRUE(study_revolution(*sg, w, *rev)) << v.what << " " << w;
            double worst = 0, worst_die = 0;
            for (int k = 0; k < REV_N; k++) {
                worst = std::fmax(worst, std::fabs(rev->v[k] - valtrav[k]));
                EXPECT_EQ(rev->p[k], posn_d[k]);
                worst_die = std::fmax(worst_die, rev->die[k]);
            }
            EXPECT_LE(worst, AGREE_TOL) << v.what << " w " << w;
            EXPECT_NEAR(worst_die, maxdie, AGREE_TOL) << v.what << " w " << w;
        }
    }
}

// A record the program cannot set, and the words its fatal path prints.
struct bad_setting {
    const char* what;
    void (*change)(locodata&);
    const char* reason;
};

const bad_setting bad_settings[] = {
    {"eccentric rod shorter than the return crank", [](locodata& r) { r.ro = 50; },
     "gear cannot be assembled: eccentric rod ro not longer than return crank ao in BACKSET\n"},
    {"lever shorter than the crank", [](locodata& r) { r.es = 300; },
     "gear cannot be assembled: crank ab longer than combination lever es in BACKSET\n"},
    {"link tail out of reach", [](locodata& r) { r.pr = 5; },
     "set points too far apart in SEEKER\n"},
};

TEST(StudyCore, SettingFailuresAreValuesWithTheProgramsWords)
{
    for (const bad_setting& c : bad_settings) {
        locodata r = builtin_loco();
        c.change(r);
        auto sg = std::make_unique<study_gear>();
        EXPECT_FALSE(study_open(*sg, r, 1)) << c.what;
        EXPECT_STREQ(sg->g.fault.reason, c.reason) << c.what;
        EXPECT_FALSE(sg->g.fault.solving) << c.what;
    }
}

TEST(StudyCore, PositionFailureNamesCrankAndArmAndTheStudyGoesOn)
{
    auto sg = std::make_unique<study_gear>();
    ASSERT_TRUE(study_open(*sg, builtin_loco(), 1));
    auto rev = std::make_unique<revolution>();
    ASSERT_FALSE(study_revolution(*sg, -35, *rev));
    EXPECT_STREQ(sg->g.fault.reason, SEEKER_MESSAGE);
    EXPECT_TRUE(sg->g.fault.solving);
    EXPECT_EQ(sg->g.fault.w, -35);
    EXPECT_LT(sg->g.fault.crank, 0); // the crank turns backwards for backward gear
    char text[STATUS_LEN];
    study_fault_text(sg->g.fault, text, sizeof text);
    EXPECT_EQ(std::string(text), "set points too far apart in SEEKER at crank angle " +
                                     std::to_string(static_cast<int>(sg->g.fault.crank)));
    // The same gear solves the next angle as if nothing had happened.
    ASSERT_TRUE(study_revolution(*sg, 20, *rev));
    auto fresh = std::make_unique<study_gear>();
    auto rev2 = std::make_unique<revolution>();
    ASSERT_TRUE(study_open(*fresh, builtin_loco(), 1));
    ASSERT_TRUE(study_revolution(*fresh, 20, *rev2));
    EXPECT_EQ(std::memcmp(rev->xg, rev2->xg, sizeof rev->xg), 0);
}

TEST(StudyCore, ComputedRodLengthTakesTheCriterionAsAParameter)
{
    headless_start();
    for (int criterion : {1, 2}) {
        locodata& rec = use_default_loco();
        rec.ro = 0;
        headless_push_key(criterion == 1 ? '1' : '2');
        headless_push_key(' ');
        backset();
        locodata r = builtin_loco();
        r.ro = 0;
        auto sg = std::make_unique<study_gear>();
        ASSERT_TRUE(study_open(*sg, r, criterion));
        EXPECT_EQ(sg->g.loco.ro, rec.ro) << "criterion " << criterion;
        EXPECT_EQ(sg->g.b, b) << "criterion " << criterion;
    }
}

bool same_event(const valve_event& a, const valve_event& b)
{
    return a.found == b.found && (!a.found || (a.deg == b.deg && a.pct == b.pct));
}

// Bit for bit the same numbers.
bool same_result(const notch_result& a, const notch_result& b)
{
    bool same = a.w == b.w && a.solved == b.solved && a.maxdie == b.maxdie &&
                a.die_slip == b.die_slip && std::strcmp(a.status, b.status) == 0;
    for (int e = 0; e < 2; e++) {
        const end_events &x1 = a.end[e], &x2 = b.end[e];
        same = same && x1.lead == x2.lead && x1.port == x2.port &&
               same_event(x1.admission, x2.admission) && same_event(x1.cutoff, x2.cutoff) &&
               same_event(x1.release, x2.release) && same_event(x1.compression, x2.compression);
    }
    return same;
}

TEST(StudyCore, TwoStudiesOnTwoThreadsShareNothing)
{
    const double angles[2] = {-20, 30};
    notch_result alone[2], together[2];
    for (int i = 0; i < 2; i++) {
        auto sg = std::make_unique<study_gear>();
        auto rev = std::make_unique<revolution>();
        locodata r = builtin_loco();
        if (i == 1)
            r.dd1 = 60;
        ASSERT_TRUE(study_open(*sg, r, 1));
        notch_at(*sg, angles[i], 0, *rev, alone[i]);
        ASSERT_TRUE(alone[i].solved);
    }
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; i++)
        threads.emplace_back([i, &angles, &together] {
            auto sg = std::make_unique<study_gear>();
            auto rev = std::make_unique<revolution>();
            locodata r = builtin_loco();
            if (i == 1)
                r.dd1 = 60;
            study_open(*sg, r, 1);
            for (int k = 0; k < 20; k++) // long enough for the two to overlap
                notch_at(*sg, angles[i], 0, *rev, together[i]);
        });
    for (std::thread& t : threads)
        t.join();
    for (int i = 0; i < 2; i++)
        EXPECT_TRUE(same_result(alone[i], together[i])) << "study " << i;
}

// The ro criterion is checked where the setting starts, whether or not the
// record needs ro computed: a stray value would otherwise pass unnoticed until
// a record with ro = 0 met it.
TEST(StudyCoreDeathTest, CriterionOtherThanOneOrTwoAsserts)
{
#ifdef NDEBUG
    GTEST_SKIP() << "assert() is compiled out of this build";
#endif
    locodata with_ro = builtin_loco();
    ASSERT_NE(with_ro.ro, 0);
    locodata without_ro = with_ro;
    without_ro.ro = 0;
    for (const locodata& r : {with_ro, without_ro})
        for (int criterion : {0, 3})
            EXPECT_DEATH(
                {
                    auto sg = std::make_unique<study_gear>();
                    study_open(*sg, r, criterion);
                },
                "criterion is 1 or 2")
                << "criterion " << criterion << ", ro " << r.ro;
}

} // namespace

// A gear opened again keeps its crank table only when the crank side is the
// same: after a change of any dimension, or of the valve's lengths that the
// solution divides by, the reused gear answers exactly as a fresh one.
TEST(StudyCore, AReopenedGearAnswersAsAFreshOne)
{
    const locodata base = builtin_loco();
    auto reused = std::make_unique<study_gear>();
    auto fresh = std::make_unique<study_gear>();
    auto rev = std::make_unique<revolution>();
    ASSERT_TRUE(study_open(*reused, base, 1));
    for (int i = 0; i < DIMENSIONS; i++) {
        double locodata::*m = dimension_at(i).member;
        SCOPED_TRACE(dimension_at(i).name);
        locodata changed = base;
        changed.*m = base.*m * 1.01 + 0.5;
        const bool a = study_open(*reused, changed, 1);
        ASSERT_EQ(a, study_open(*fresh, changed, 1));
        if (!a) {
            EXPECT_STREQ(reused->g.fault.reason, fresh->g.fault.reason);
            continue;
        }
        for (double w : {-20.0, 15.0}) {
            notch_result x{}, y{};
            notch_at(*reused, w, 0, *rev, x);
            notch_at(*fresh, w, 0, *rev, y);
            ASSERT_EQ(x.solved, y.solved);
            EXPECT_EQ(0, std::memcmp(&x.end, &y.end, sizeof x.end)) << "at " << w;
        }
        ASSERT_TRUE(study_open(*reused, base, 1)); // back to the table of the base
    }
    // a combination lever of no length from g to s fails though the crank side is kept
    locodata flat = base;
    flat.eg = flat.es * flat.piston;
    EXPECT_FALSE(study_open(*reused, flat, 1));
    EXPECT_FALSE(study_open(*fresh, flat, 1));
    EXPECT_STREQ(reused->g.fault.reason, fresh->g.fault.reason);
}
