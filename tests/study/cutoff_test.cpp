// The cut-off search: the angle it finds gives the wanted mean cut-off when
// notch solves it again, each kind of missing angle comes back as a value with
// its reason, and the angles for signed percentages are those of the search.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "model/loco.h"
#include "study/core.h"
#include "study/cutoff.h"
#include "study/notch.h"

namespace
{

constexpr double MEAN_TOL = 2e-4;  // percentage points: the search's CUT_TOL, and notch again
constexpr double SAME_TOL = 1e-12; // percentage points or degrees: one computation twice

// A study of the built-in loco with its workspace.
struct built_in_study {
    std::unique_ptr<study_gear> sg = std::make_unique<study_gear>();
    std::unique_ptr<revolution> rev = std::make_unique<revolution>();
    built_in_study() { EXPECT_TRUE(study_open(*sg, builtin_loco(), 1)); }
};

// Front and back cut-off of notch at w; false when either is missing.
bool notch_cutoffs(built_in_study& s, double w, double* front, double* back)
{
    notch_result r;
    notch_at(*s.sg, w, 0, *s.rev, r);
    if (!r.solved || !r.end[0].cutoff.found || !r.end[1].cutoff.found)
        return false;
    *front = r.end[0].cutoff.pct;
    *back = r.end[1].cutoff.pct;
    return true;
}

TEST(StudyCutoff, AngleGivesTheWantedMeanCutoffThroughNotch)
{
    built_in_study s;
    const double want[] = {20, 50, 85};
    for (int dir : {1, -1}) {
        cut_point pts[3];
        cutoff_search(*s.sg, dir, want, 3, 0, SCAN_LIMIT, *s.rev, pts);
        for (const cut_point& p : pts) {
            SCOPED_TRACE(std::to_string(p.percent) + (dir > 0 ? " forward" : " backward"));
            ASSERT_EQ(p.status, cut_status::ok) << p.text;
            EXPECT_STREQ(p.text, "ok");
            EXPECT_EQ(p.dir, dir);
            EXPECT_EQ(p.at.w > 0, dir > 0) << "the angle lies on the side of its direction";
            double front, back;
            ASSERT_TRUE(notch_cutoffs(s, p.at.w, &front, &back));
            EXPECT_NEAR((front + back) / 2, p.percent, MEAN_TOL);
            EXPECT_NEAR(p.at.end[0].cutoff.pct, front, SAME_TOL);
            EXPECT_NEAR(imbalance_of(p.at.end).cut, front - back, 2 * SAME_TOL);
        }
        // More cut-off needs more lift-arm angle.
        EXPECT_LT(std::fabs(pts[0].at.w), std::fabs(pts[1].at.w));
        EXPECT_LT(std::fabs(pts[1].at.w), std::fabs(pts[2].at.w));
    }
}

TEST(StudyCutoff, UnreachablePercentageGetsItsReasonAndTheOthersGoOn)
{
    // Forward full gear reaches about 94 %, backward about 93 % before the
    // linkage stops assembling near -31.4 degrees.
    built_in_study s;
    const double want[] = {99, 30};
    for (int dir : {1, -1}) {
        cut_point pts[2];
        cutoff_search(*s.sg, dir, want, 2, 0, SCAN_LIMIT, *s.rev, pts);
        SCOPED_TRACE(dir);
        EXPECT_EQ(pts[0].status, cut_status::beyond);
        EXPECT_NE(std::string(pts[0].text).find("beyond full gear: the largest cut-off is 9"),
                  std::string::npos)
            << pts[0].text;
        EXPECT_EQ(pts[1].status, cut_status::ok) << pts[1].text;
        // The largest cut-off named is what notch gives at the angle named.
        ASSERT_TRUE(std::isfinite(pts[0].reach_w));
        EXPECT_GT(pts[0].reach_pct, 90);
        EXPECT_LT(pts[0].reach_pct, 99);
        double front, back;
        ASSERT_TRUE(notch_cutoffs(s, pts[0].reach_w, &front, &back));
        EXPECT_NEAR((front + back) / 2, pts[0].reach_pct, SAME_TOL);
        if (dir < 0) {
            EXPECT_NE(std::string(pts[0].text).find("at lift-arm angle -31."), std::string::npos)
                << pts[0].text;
        }
    }
}

TEST(StudyCutoff, BelowMidGearAndWithinABoundAreValuesWithTheirReasons)
{
    built_in_study s;
    double front, back;
    ASSERT_TRUE(notch_cutoffs(s, MID_OFFSET, &front, &back));
    const double mid = (front + back) / 2;
    ASSERT_GT(mid, 1) << "the built-in loco cuts off even in mid gear";

    const double want[] = {mid / 2, 60};
    cut_point pts[2];
    cutoff_search(*s.sg, 1, want, 2, 0, 5, *s.rev, pts);
    EXPECT_EQ(pts[0].status, cut_status::below);
    EXPECT_NEAR(pts[0].reach_pct, mid, SAME_TOL);
    EXPECT_EQ(pts[0].reach_w, MID_OFFSET);
    EXPECT_NE(std::string(pts[0].text).find("below the"), std::string::npos) << pts[0].text;
    // 60 % needs far more than 5 degrees: the bound is reached, not full gear.
    EXPECT_EQ(pts[1].status, cut_status::beyond);
    EXPECT_LE(std::fabs(pts[1].reach_w), 5);
    EXPECT_NE(std::string(pts[1].text).find("beyond lift-arm angles up to 5"), std::string::npos)
        << pts[1].text;
}

// With negative lead the ports stay shut about mid gear: the search starts
// where both first open and finds every cut-off notch finds beyond it.
TEST(StudyCutoff, NegativeLeadSearchesFromWhereThePortsFirstOpen)
{
    locodata lapped = builtin_loco();
    lapped.lap = 31;
    auto gear = std::make_unique<study_gear>();
    study_gear& sg = *gear;
    auto rev = std::make_unique<revolution>();
    ASSERT_TRUE(study_open(sg, lapped, 1));
    notch_result mid;
    notch_at(sg, MID_OFFSET, 0, *rev, mid);
    ASSERT_TRUE(mid.solved) << mid.status;
    ASSERT_LT(mid.end[0].lead, 0) << "this lap gives negative lead";
    ASSERT_FALSE(mid.end[0].cutoff.found && mid.end[1].cutoff.found);

    const double want[] = {0.01, 15, 40, 99};
    for (int dir : {1, -1}) {
        SCOPED_TRACE(dir);
        cut_point pts[4];
        cutoff_search(sg, dir, want, 4, 0, SCAN_LIMIT, *rev, pts);
        // Below what the first opening gives: named, with where the ports open.
        EXPECT_EQ(pts[0].status, cut_status::below) << pts[0].text;
        EXPECT_GT(pts[0].reach_pct, want[0]);
        EXPECT_GT(std::fabs(pts[0].reach_w), MID_OFFSET);
        EXPECT_NE(std::string(pts[0].text).find("first open"), std::string::npos) << pts[0].text;
        for (int k = 1; k < 3; k++) {
            ASSERT_EQ(pts[k].status, cut_status::ok) << want[k] << ": " << pts[k].text;
            notch_result r;
            notch_at(sg, pts[k].at.w, 0, *rev, r);
            double mean;
            ASSERT_TRUE(mean_cutoff(r, &mean));
            EXPECT_NEAR(mean, want[k], MEAN_TOL);
        }
        // Beyond full gear still names the largest cut-off reached.
        EXPECT_EQ(pts[3].status, cut_status::beyond) << pts[3].text;
        EXPECT_NE(std::string(pts[3].text).find("the largest cut-off is"), std::string::npos)
            << pts[3].text;
        EXPECT_GT(pts[3].reach_pct, want[2]);
    }
}

TEST(StudyCutoff, SignedPercentagesGiveTheSearchsAngles)
{
    built_in_study s;
    std::vector<double> angles;
    cut_point missing{};
    ASSERT_TRUE(cutoff_angles(*s.sg, {25, -40}, 0, angles, &missing));
    ASSERT_EQ(angles.size(), 2u);
    const double fwd = 25, bwd = 40;
    cut_point p;
    cutoff_search(*s.sg, 1, &fwd, 1, 0, SCAN_LIMIT, *s.rev, &p);
    EXPECT_EQ(angles[0], p.at.w);
    cutoff_search(*s.sg, -1, &bwd, 1, 0, SCAN_LIMIT, *s.rev, &p);
    EXPECT_EQ(angles[1], p.at.w);
    EXPECT_LT(angles[1], 0);

    // The first percentage without an angle stops the list and is handed back.
    EXPECT_FALSE(cutoff_angles(*s.sg, {25, -99, 30}, 0, angles, &missing));
    EXPECT_EQ(angles.size(), 1u);
    EXPECT_EQ(missing.percent, 99);
    EXPECT_EQ(missing.dir, -1);
    EXPECT_EQ(missing.status, cut_status::beyond);
}

TEST(StudyCutoff, MeanNeedsBothEndsOfASolvedNotch)
{
    notch_result r{};
    r.solved = true;
    r.end[0].cutoff = {true, 100, 20};
    r.end[1].cutoff = {true, 110, 31};
    double mean = 0;
    ASSERT_TRUE(mean_cutoff(r, &mean));
    EXPECT_EQ(mean, 25.5);
    r.end[1].cutoff.found = false;
    EXPECT_FALSE(mean_cutoff(r, &mean));
    r.end[1].cutoff.found = true;
    r.solved = false;
    EXPECT_FALSE(mean_cutoff(r, &mean));
}

} // namespace
