// Equalise: a short run never worsens its objective, keeps every varied
// dimension within its bounds and the others as they were, scores the record it
// returns by the objective recomputed here, and refuses an infeasible start
// with its reason; the default bounds scale with the value.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "model/loco.h"
#include "model/record.h"
#include "study/core.h"
#include "study/cutoff.h"
#include "study/equalise.h"

namespace
{

constexpr double SCORE_TOL = 1e-9; // objective units: the same sum taken twice
constexpr double FILE_UNIT = 1e6;  // the data file keeps six decimals

// The objective as the study states it, summed here from the cut-off points.
double objective_of(const locodata& rec, const eq_options& opt)
{
    auto sg = std::make_unique<study_gear>();
    auto rev = std::make_unique<revolution>();
    EXPECT_TRUE(study_open(*sg, rec, opt.criterion));
    const int n = static_cast<int>(opt.targets.size());
    std::vector<cut_point> pts(n);
    double sum = 0;
    for (int dir : {1, -1}) {
        cutoff_search(*sg, dir, opt.targets.data(), n, opt.exlap, opt.max_arm, *rev, pts.data());
        for (const cut_point& p : pts) {
            EXPECT_EQ(p.status, cut_status::ok) << p.text;
            const double dc = p.at.end[0].cutoff.pct - p.at.end[1].cutoff.pct;
            const double dl = p.at.end[0].lead - p.at.end[1].lead;
            sum += dc * dc + opt.lead_weight * dl * dl;
        }
    }
    return sum;
}

// Options for the built-in loco: es and tm varied, targets 25 and 50.
eq_options short_run(const locodata& rec)
{
    eq_options o{};
    eq_vary(o, rec, dimension_index("es"));
    eq_vary(o, rec, dimension_index("tm"));
    o.lower[0] = 760;
    o.upper[0] = 790;
    o.targets = {25, 50};
    o.lead_weight = 1;
    o.max_arm = INFINITY;
    o.max_evals = 12;
    o.criterion = 1;
    return o;
}

// The progress calls in order.
struct progress_log {
    std::vector<int> evals;
    std::vector<double> best;
};

void log_progress(void* ctx, int evals, double f, double best)
{
    auto& log = *static_cast<progress_log*>(ctx);
    log.evals.push_back(evals);
    log.best.push_back(best);
    EXPECT_LE(best, f);
}

TEST(StudyEqualise, SmallRunNeverWorsensKeepsBoundsAndScoresWhatItReturns)
{
    const locodata rec = builtin_loco();
    eq_options opt = short_run(rec);
    progress_log log;
    opt.progress = log_progress;
    opt.progress_ctx = &log;
    auto r = std::make_unique<eq_result>();
    equalise(rec, opt, *r);
    ASSERT_TRUE(r->feasible) << r->why;
    EXPECT_LE(r->f_after, r->f_before);
    EXPECT_LE(r->evals, 12);
    EXPECT_EQ(r->rows_before.size(), 4u);
    EXPECT_EQ(r->rows_after.size(), 4u);

    EXPECT_NEAR(r->f_before, objective_of(r->before, opt), SCORE_TOL);
    EXPECT_NEAR(r->f_after, objective_of(r->after, opt), SCORE_TOL);

    int changed = 0;
    for (int i = 0; i < DIMENSIONS; i++) {
        const record_dimension d = dimension_at(i);
        std::size_t k = 0;
        while (k < opt.vary.size() && opt.vary[k] != i)
            k++;
        if (k == opt.vary.size()) {
            EXPECT_EQ(r->after.*d.member, r->before.*d.member) << d.name << " is not varied";
            continue;
        }
        const double v = r->after.*d.member;
        EXPECT_GE(v, opt.lower[k]) << d.name;
        EXPECT_LE(v, opt.upper[k]) << d.name;
        if (v != r->before.*d.member) {
            changed++;
            EXPECT_EQ(std::round(v * FILE_UNIT) / FILE_UNIT, v) << d.name << " rounded as saved";
        }
    }
    EXPECT_GT(changed, 0) << "a run this short still moves something";

    // Progress after each evaluation of the search, its best never rising.
    ASSERT_FALSE(log.evals.empty());
    for (std::size_t i = 1; i < log.evals.size(); i++) {
        EXPECT_GT(log.evals[i], log.evals[i - 1]);
        EXPECT_LE(log.best[i], log.best[i - 1]);
    }
    EXPECT_LE(log.best.back(), r->f_before);
}

struct infeasible_case {
    std::vector<double> targets;
    double max_arm;
    const char* why; // part of the reason
};

TEST(StudyEqualise, InfeasibleStartIsAValueWithItsReason)
{
    const infeasible_case cases[] = {
        // backward running stops assembling before 93.5 % mean cut-off
        {{25, 93.5}, INFINITY, "93.5 % cut-off backward: beyond full gear"},
        {{15, 25, 40, 60, 75}, 5, "beyond lift-arm angles up to 5"},
    };
    const locodata rec = builtin_loco();
    for (const infeasible_case& c : cases) {
        SCOPED_TRACE(c.why);
        eq_options opt = short_run(rec);
        opt.targets = c.targets;
        opt.max_arm = c.max_arm;
        auto r = std::make_unique<eq_result>();
        equalise(rec, opt, *r);
        EXPECT_FALSE(r->feasible);
        EXPECT_NE(std::string(r->why).find(c.why), std::string::npos) << r->why;
    }
}

TEST(StudyEqualise, DefaultBoundsAreFivePercentOfTheValueEitherSide)
{
    const struct {
        double value, lower, upper;
    } cases[] = {{200, 190, 210}, {-400, -420, -380}, {0, 0, 0}};
    for (const auto& c : cases) {
        locodata rec = builtin_loco();
        rec.qt = c.value;
        eq_options opt{};
        eq_vary(opt, rec, dimension_index("qt"));
        ASSERT_EQ(opt.vary, std::vector<int>{dimension_index("qt")});
        EXPECT_DOUBLE_EQ(opt.lower[0], c.lower) << c.value;
        EXPECT_DOUBLE_EQ(opt.upper[0], c.upper) << c.value;
    }
}

} // namespace
